// QUAYSIDE.CFG: the worked example, the error texts in their order, and the quirks of
// each kind of value.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/host.h"
#include "platform/disk/drives.h"
#include "support/host_fixture.h"
#include "support/stdout_capture.h"

namespace {

const std::string valid =
    "PORT:1\r\nBAUD:2400\r\nINIT:ATZ\r\nSTART:C:\\FILES\r\nUSER:Mary Jones secret 10\r\n";

class Config : public HostRun {
  protected:
    // Writes the text as QUAYSIDE.CFG in the test's directory and reads it; startUp 1 is the first
    // reading and 0 a reload. Stdout is captured into report, so a test can compare the exact
    // console text. The return is 0 on success and 1 on a config error, as the tests below expect.
    int read(const std::string& text, int startUp = 1) {
        writeFile("QUAYSIDE.CFG", text);
        // A first reading starts from empty tables. accessCount is the index of the last rule, not
        // a count, so -1 means no rules: one ACCESS: line gives 0. A reload leaves the tables
        // alone, so reload tests call allocateTables themselves first.
        if (startUp) {
            allocateTables();
            session.userCount = 0;
            session.accessCount = -1;
        }
        StdoutCapture capture;
        int result = readConfiguration(startUp);
        report = capture.take();
        return result;
    }
};

// Every key a first reading takes, each set away from its default, with a comment line and a
// trailing comment.
TEST_F(Config, WorkedExample) {
    ASSERT_EQ(read("# modem on the second port\r\n"
                   "PORT:2\r\n"
                   "BAUD:2400\r\n"
                   "RINGBACK:N\r\n"
                   "RESET:ATZ\r\n"
                   "INIT:ATE0V1S0=0  # no auto-answer\r\n"
                   "HANGUP:ATH0\r\n"
                   "BOOT:10\r\n"
                   "SYSOP:10\r\n"
                   "START:C:\\FILES\r\n"
                   "CHDIR:2\r\n"
                   "ACCESS:C:\\FILES\\PRIVATE,5\r\n"
                   "USER:Mary Jones secret 10\r\n"),
              0);
    EXPECT_EQ(hostState.comPort, 2);
    EXPECT_EQ(hostState.baudRate, 2400);
    EXPECT_FALSE(hostState.ringbackEnabled);
    EXPECT_STREQ(hostState.resetString, "ATZ\r");
    // The trailing comment and the blanks before it are dropped, and a CR is added so the string
    // can be sent to the modem as it stands.
    EXPECT_STREQ(hostState.initString, "ATE0V1S0=0\r");
    EXPECT_STREQ(hostState.hangupString, "ATH0\r");
    EXPECT_TRUE(hostState.hangupGiven);
    EXPECT_EQ(session.bootLevel, 10);
    EXPECT_EQ(session.sysopLevel, 10);
    EXPECT_STREQ(session.startDir, "C:\\FILES");
    // The current directory starts at START:.
    EXPECT_STREQ(session.currentDir, "C:\\FILES");
    EXPECT_EQ(session.chdirLevel, 2);
    ASSERT_EQ(session.accessCount, 0);
    EXPECT_STREQ(session.accessTable[0]->path, "C:\\FILES\\PRIVATE");
    EXPECT_EQ(session.accessTable[0]->level, 5);
    ASSERT_EQ(session.userCount, 1);
    EXPECT_STREQ(session.userTable[0]->firstName, "Mary");
    EXPECT_STREQ(session.userTable[0]->lastName, "Jones");
    EXPECT_STREQ(session.userTable[0]->password, "secret");
    EXPECT_EQ(session.userTable[0]->level, 10);
    // Made from "Mary" and the first four letters of "Jones", eight characters in all.
    EXPECT_STREQ(session.userTable[0]->mailName, "MaryJone");
    // No OVERWRITE: line gives 11, a level no user can hold (levels are clamped to 10), so nobody
    // may overwrite; no VIEW: line gives 0, so everybody may view.
    EXPECT_EQ(session.overwriteLevel, 11);
    EXPECT_EQ(session.viewLevel, 0);
    EXPECT_FALSE(session.debugMode);
}

// One faulty file: name becomes the test's name, text is the whole file, and error is both
// hostState.errorText and the line printed under the abort header.
struct ErrorCase {
    const char* name;
    const char* text;
    const char* error;
};

class ConfigErrors : public Config, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ConfigErrors, FirstFailingCheckIsReported) {
    // The report holds exactly the header and the error, so a test fails if the reader prints
    // anything more.
    EXPECT_EQ(read(GetParam().text), 1);
    EXPECT_STREQ(hostState.errorText, GetParam().error);
    EXPECT_EQ(report, std::string("Config file error occurred\n") + GetParam().error + "\n");
}

// The checks run in a fixed order, port, then baud, then init string. A bad value makes the
// reading stop where it is met, so keys after it are never seen and an earlier check can fail
// instead.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigErrors,
    ::testing::Values(
        ErrorCase{"NoPort", "BAUD:2400\r\nINIT:ATZ\r\nSTART:C:\\FILES\r\nUSER:A B c 1\r\n",
                  "Invalid COM Port"},
        ErrorCase{"PortFive", "PORT:5\r\nBAUD:2400\r\nINIT:ATZ\r\nSTART:C:\\\r\nUSER:A B c 1\r\n",
                  "Invalid COM Port"},
        // A bad BAUD: stops the reading before PORT: is seen.
        ErrorCase{"BadBaudBeforePort",
                  "BAUD:19200\r\nPORT:1\r\nINIT:ATZ\r\nSTART:C:\\\r\nUSER:A B c 1\r\n",
                  "Invalid COM Port"},
        ErrorCase{"BadBaud", "PORT:1\r\nBAUD:19200\r\nINIT:ATZ\r\nSTART:C:\\\r\nUSER:A B c 1\r\n",
                  "Invalid Baud Rate"},
        ErrorCase{"NoInit", "PORT:1\r\nBAUD:300\r\nSTART:C:\\\r\nUSER:A B c 1\r\n",
                  "Missing Modem Initialization string"},
        ErrorCase{"NoUsers", "PORT:1\r\nBAUD:300\r\nINIT:ATZ\r\nSTART:C:\\\r\n",
                  "No Users Defined"},
        ErrorCase{"StartWithoutDrive",
                  "PORT:1\r\nBAUD:300\r\nINIT:ATZ\r\nSTART:FILES\r\nUSER:A B c 1\r\n",
                  "No Start-Up directory assigned"},
        ErrorCase{"NoStart", "PORT:1\r\nBAUD:300\r\nINIT:ATZ\r\nUSER:A B c 1\r\n",
                  "No Start-Up directory assigned"}),
    [](const ::testing::TestParamInfo<ErrorCase>& paramInfo) {
        // The case's name, not its index, becomes the test's name.
        return std::string(paramInfo.param.name);
    });

// For a missing file, errorText keeps the fixed text, and abortDetail adds the path and the
// system's own reason on one line.
TEST_F(Config, MissingFile) {
    allocateTables();
    StdoutCapture capture;
    std::remove((directory + "/QUAYSIDE.CFG").c_str());
    EXPECT_EQ(readConfiguration(1), 1);
    report = capture.take();
    EXPECT_STREQ(hostState.errorText, "Unable to find QUAYSIDE.CFG");
    EXPECT_EQ(hostState.abortDetail, directory + "/QUAYSIDE.CFG: No such file or directory\n");
}

// The documented text stays; the line under the abort report names the file and the reason.
TEST_F(Config, UnreadableFileNamesThePathAndTheSystemsReason) {
    allocateTables();
    std::remove((directory + "/QUAYSIDE.CFG").c_str());
    // A directory of that name can be opened by path but not read as a file. The error text is
    // still the one for a missing file, while the detail gives the system's reason.
    ASSERT_EQ(mkdir((directory + "/QUAYSIDE.CFG").c_str(), 0755), 0);
    StdoutCapture capture;
    EXPECT_EQ(readConfiguration(1), 1);
    report = capture.take();
    EXPECT_STREQ(hostState.errorText, "Unable to find QUAYSIDE.CFG");
    EXPECT_EQ(hostState.abortDetail, directory + "/QUAYSIDE.CFG: Is a directory\n");
    // Removed so that the read below can write the file again.
    rmdir((directory + "/QUAYSIDE.CFG").c_str());

    // An empty file fails the first check, the port, and the detail says why.
    EXPECT_EQ(read(""), 1);
    EXPECT_STREQ(hostState.errorText, "Invalid COM Port");
    EXPECT_EQ(hostState.abortDetail, directory + "/QUAYSIDE.CFG: the file is empty\n");
    // A file that can be read but is faulty has only the documented text.
    EXPECT_EQ(read("PORT:9\r\n"), 1);
    EXPECT_EQ(hostState.abortDetail, "");
}

// Each appended line overrides or is ignored against valid's values, so every expectation below
// shows one quirk.
TEST_F(Config, KeysAndValueQuirks) {
    ASSERT_EQ(read(valid + "port:2\r\n"       // keys match in any case
                           " BAUD:9600\r\n"   // a key after a blank is ignored
                           "RINGBACK: Y\r\n"  // only the character right after the colon counts
                           "BOOT:\r\n"        // empty: everybody
                           "VIEW:12\r\n"      // out of range: nobody
                           "SYSOP:5 # nobody below 5\r\n"
                           "OVERWRITE:  7\r\n"  // numbers skip leading blanks
                           "DBUG on\r\n"),
              0);
    EXPECT_EQ(hostState.comPort, 2);
    // The 9600 line was ignored, so valid's BAUD:2400 stands.
    EXPECT_EQ(hostState.baudRate, 2400);
    // The character right after the colon is a blank, which is neither Y nor N, so ringback is
    // off.
    EXPECT_FALSE(hostState.ringbackEnabled);
    EXPECT_EQ(session.bootLevel, 0);
    // 12 is outside 0 to 10 and becomes 11, which no user level reaches.
    EXPECT_EQ(session.viewLevel, 11);
    EXPECT_EQ(session.sysopLevel, 5);
    EXPECT_EQ(session.overwriteLevel, 7);
    EXPECT_TRUE(session.debugMode);
    // No RINGBACK: line switches it on, no CHDIR: line lets everybody change directory.
    ASSERT_EQ(read(valid), 0);
    EXPECT_TRUE(hostState.ringbackEnabled);
    // -1 lets everybody change directory.
    EXPECT_EQ(session.chdirLevel, -1);
    ASSERT_EQ(read(valid + "CHDIR:15\r\n"), 0);
    // Like VIEW:, an out-of-range CHDIR: threshold becomes 11, so nobody may change directory.
    EXPECT_EQ(session.chdirLevel, 11);
}

TEST_F(Config, ModemStrings) {
    ASSERT_EQ(
        read(valid + "INIT: ATZ   \t# reset first\r\nRESET:   \r\nHANGUP:+++ATH0123456789\r\n"), 0);
    // A blank right after the colon is kept. The blanks, the tab and the comment after the value
    // are dropped, and a CR is added.
    EXPECT_STREQ(hostState.initString, " ATZ\r");
    // A value of blanks only leaves just the CR.
    EXPECT_STREQ(hostState.resetString, "\r");
    // Cut to the field's 13 characters, CR kept.
    EXPECT_STREQ(hostState.hangupString, "+++ATH0123456\r");
    ASSERT_EQ(read(valid + "INIT:" + std::string(70, 'X') + "\r\n"), 0);
    // INIT: holds 48 characters before its CR, so 70 X become 48 X plus CR.
    EXPECT_EQ(std::string(hostState.initString), std::string(48, 'X') + "\r");
}

TEST_F(Config, StartDirectoryLongerThanItsFieldIsCut) {
    ASSERT_EQ(read(valid + "START:C:\\" + std::string(80, 'D') + "\r\n"), 0);
    // The directory is cut to 63 characters: "C:\" and 60 D.
    EXPECT_EQ(std::string(session.startDir), "C:\\" + std::string(60, 'D'));
    EXPECT_STREQ(session.currentDir, session.startDir);
}

// Six ACCESS: lines, of which one has no comma and is ignored, so five rules are kept at indexes 0
// to 4.
TEST_F(Config, AccessRules) {
    std::string lines = valid +
                        "ACCESS:C:\\FILES\\,5\r\n"
                        "ACCESS:C:\\,3\r\n"
                        "ACCESS:C:\\FILES, 5\r\n"
                        "ACCESS:D:,12\r\n"
                        "ACCESS:C:\\NOCOMMA\r\n"
                        "ACCESS:C:\\" +
                        std::string(65, 'A') + ",4\r\n";
    ASSERT_EQ(read(lines), 0);
    ASSERT_EQ(session.accessCount, 4);  // the rule without a comma is ignored
    // A trailing backslash is dropped from a directory, but "C:\" keeps its backslash because it
    // is the root.
    EXPECT_STREQ(session.accessTable[0]->path, "C:\\FILES");
    EXPECT_EQ(session.accessTable[0]->level, 5);
    EXPECT_STREQ(session.accessTable[1]->path, "C:\\");
    // The blank before " 5" makes the level not a number, and the rule reads as 0, which admits
    // everybody.
    EXPECT_EQ(session.accessTable[2]->level, 0);
    EXPECT_STREQ(session.accessTable[3]->path, "D:");
    // A rule level above 10 is clamped to 10. Thresholds such as VIEW: become 11 instead.
    EXPECT_EQ(session.accessTable[3]->level, 10);
    // A path longer than its field is cut to the field's 62 characters.
    EXPECT_EQ(std::string(session.accessTable[4]->path), "C:\\" + std::string(59, 'A'));
    // A 26th rule is ignored and the reading goes on.
    std::string many = "PORT:1\r\nBAUD:2400\r\nINIT:ATZ\r\nUSER:A B c 1\r\n";
    for (int i = 0; i < 26; ++i)
        many += "ACCESS:C:\\D" + std::to_string(i) + ",1\r\n";
    ASSERT_EQ(read(many + "START:C:\\\r\n"), 0);
    // Index 24 is the 25th rule, D24; D25 was dropped.
    EXPECT_EQ(session.accessCount, 24);
    EXPECT_STREQ(session.accessTable[24]->path, "C:\\D24");
}

TEST_F(Config, UserFields) {
    // valid's own user is index 0, so the users added here are indexes 1 to 5.
    ASSERT_EQ(read(valid +
                   "USER: Bob Smith pw 3\r\n"       // a blank after the colon shifts
                   "USER:Al,Li,,-4\r\n"             // commas; an empty password
                   "USER:Alexandra Brown x 99\r\n"  // level clamped to 10
                   "USER:Charles Smith y\r\n"       // no level: 0
                   "USER:" +
                   std::string(16, 'F') + " " + std::string(31, 'L') + " " + std::string(9, 'p') +
                   " 1234\r\n"),
              0);
    ASSERT_EQ(session.userCount, 6);
    // The blank after USER: counts as an empty first field, so every field moves one place. Bob
    // becomes the last name and Smith the password.
    EXPECT_STREQ(session.userTable[1]->firstName, "");
    EXPECT_STREQ(session.userTable[1]->lastName, "Bob");
    EXPECT_STREQ(session.userTable[1]->password, "Smith");
    EXPECT_EQ(session.userTable[1]->level, 0);  // "pw" is not a number
    EXPECT_STREQ(session.userTable[2]->password, "");
    EXPECT_EQ(session.userTable[2]->level, 0);
    // Two commas in a row give an empty password, and "-4" is read as level 0.
    EXPECT_STREQ(session.userTable[2]->mailName, "AlLi");
    EXPECT_EQ(session.userTable[3]->level, 10);
    EXPECT_STREQ(session.userTable[3]->mailName, "Alexandr");
    EXPECT_EQ(session.userTable[4]->level, 0);
    // Charles Smith gives only "Charles", with no letter of Smith, unlike Mary Jones.
    EXPECT_STREQ(session.userTable[4]->mailName, "Charles");
    // Fields longer than their widths are cut to the field; a 4-digit level to 3 digits.
    EXPECT_EQ(std::string(session.userTable[5]->firstName), std::string(15, 'F'));
    EXPECT_EQ(std::string(session.userTable[5]->lastName), std::string(30, 'L'));
    EXPECT_EQ(std::string(session.userTable[5]->password), std::string(8, 'p'));
    // The level 1234 is cut to 123 and then clamped to 10.
    EXPECT_EQ(session.userTable[5]->level, 10);
}

// Unlike a 26th ACCESS: rule, a 26th USER: line ends the reading. START: after it is never read,
// and the start-up check fails.
TEST_F(Config, TwentySixthUserStopsTheReading) {
    std::string lines = "PORT:1\r\nBAUD:2400\r\nINIT:ATZ\r\n";
    for (int i = 0; i < 26; ++i)
        lines += "USER:U" + std::to_string(i) + " X p 1\r\n";
    EXPECT_EQ(read(lines + "START:C:\\FILES\r\n"), 1);
    EXPECT_STREQ(hostState.errorText, "No Start-Up directory assigned");
    // U0 to U24 are kept; U25 is not.
    EXPECT_EQ(session.userCount, 25);
}

TEST_F(Config, LongLinesAreReadInPiecesOf79) {
    // The rest of an over-long line is a line of its own: here it is a key.
    ASSERT_EQ(read(valid + "X" + std::string(78, ' ') + "VIEW:4\r\n"), 0);
    EXPECT_EQ(session.viewLevel, 4);
}

TEST_F(Config, ReloadTakesOnlyItsKeys) {
    ASSERT_EQ(read(valid + "VIEW:3\r\nUSER:Bob Smith pw 2\r\n"), 0);
    std::string homeBefore = session.homeDir;
    // A reload is tested with a home directory of "C:\".
    copyField(session.homeDir, "C:\\");
    allocateTables();
    // PORT:, BAUD: and INIT: are not reload keys, so the values read at start-up stay. VIEW:,
    // HANGUP:, USER: and ACCESS: are taken.
    ASSERT_EQ(read("PORT:3\r\nBAUD:300\r\nINIT:ATX\r\nVIEW:7\r\nHANGUP:ATH\r\n"
                   "USER:Carol King k 4\r\nACCESS:C:\\X,2\r\n",
                   0),
              0);
    EXPECT_EQ(hostState.comPort, 1);
    EXPECT_EQ(hostState.baudRate, 2400);
    EXPECT_STREQ(hostState.initString, "ATZ\r");
    EXPECT_EQ(session.viewLevel, 7);
    EXPECT_STREQ(hostState.hangupString, "ATH\r");
    // The reloaded USER: lines replace the user table. The start-up users, Mary Jones and Bob
    // Smith, are gone.
    ASSERT_EQ(session.userCount, 1);
    EXPECT_STREQ(session.userTable[0]->firstName, "Carol");
    EXPECT_EQ(session.accessCount, 0);
    EXPECT_EQ(findUser("bob", "smith"), -1);
}

// Three names give the same mail name RobertSm, and each of the three pairs is warned about, case
// or not. "Comments X" is warned about on its own because its mail file would be COMMENTS.QS.
TEST_F(Config, SharedMailNamesAreReportedAtStartUpAndReload) {
    const std::string users =
        "USER:Robert Smithers a 1\r\nUSER:Robert Smith b 1\r\n"
        "USER:Comments X d 1\r\nUSER:robert smithson e 1\r\n";
    const std::string expected =
        "Warning: Robert Smithers and Robert Smith share the mail file RobertSm.QS\n"
        "Warning: Robert Smithers and robert smithson share the mail file RobertSm.QS\n"
        "Warning: Robert Smith and robert smithson share the mail file RobertSm.QS\n"
        "Warning: the mail of Comments X goes to COMMENTS.QS, a board of its own\n";
    ASSERT_EQ(read(valid + users), 0);
    EXPECT_EQ(report, expected);
    // The warning does not change the mail names; the users go on sharing a file.
    EXPECT_STREQ(session.userTable[1]->mailName, "RobertSm");  // the names themselves stay
    EXPECT_STREQ(session.userTable[3]->mailName, "Comments");
    copyField(session.homeDir, "C:\\");
    allocateTables();
    // The reload warns the same way about the users it reads.
    ASSERT_EQ(read(users, 0), 0);
    EXPECT_EQ(report, expected);
    // With valid's single user there is nothing to warn about, and report is empty.
    ASSERT_EQ(read(valid), 0);
    EXPECT_EQ(report, "");
}

// A line the reader accepts but warns about. readAtReload is false for keys a reload does not
// read, where the reload prints nothing for that line.
struct SlipCase {
    const char* name;
    std::string line;
    std::string warning;       // on the console; the value is read as documented all the same
    bool readAtReload = true;  // the reload reads only its own keys
};

class ConfigSlips : public Config, public ::testing::WithParamInterface<SlipCase> {};

TEST_P(ConfigSlips, AreReportedOnTheConsoleAtStartUpAndReload) {
    // A slip never fails the reading: both readings return 0.
    ASSERT_EQ(read(valid + GetParam().line), 0);
    EXPECT_EQ(report, GetParam().warning);
    copyField(session.homeDir, "C:\\");
    allocateTables();
    ASSERT_EQ(read(valid + GetParam().line, 0), 0);
    // The reload reads only its own keys, but warns about a slip in any line.
    EXPECT_EQ(report, GetParam().readAtReload ? GetParam().warning : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigSlips,
    ::testing::Values(
        SlipCase{"UserWithoutPassword", "USER:Bob Smith\r\n",
                 "Warning: QUAYSIDE.CFG: user Bob Smith has no password\n"},
        SlipCase{"UserLevelNotANumber", "USER:Bob Smith pw high\r\n",
                 "Warning: QUAYSIDE.CFG: the level of user Bob Smith is not a number\n"},
        SlipCase{"ThresholdNotANumber", "VIEW:all\r\n",
                 "Warning: QUAYSIDE.CFG: the level in \"VIEW:all\" is not a number\n"},
        SlipCase{"LongerThanAKey", "BAUDRATE:9600\r\n",
                 "Warning: QUAYSIDE.CFG: BAUDRATE: is not a key (BAUD:?); the line is ignored\n"},
        SlipCase{"ShorterThanAKey", "HANG:ATH0\r\n",
                 "Warning: QUAYSIDE.CFG: HANG: is not a key (HANGUP:?); the line is ignored\n"},
        SlipCase{"EmptyThresholdIsDocumented", "BOOT:\r\n", ""},
        SlipCase{"CommentAfterAThreshold", "VIEW:5 # nobody below 5\r\n", ""},
        // ACCESS: rules that were meant to guard a directory and guard nothing, or admit
        // everybody.
        SlipCase{"RuleWithABlankForTheComma", "ACCESS:C:\\ 10\r\n",
                 "Warning: QUAYSIDE.CFG: \"ACCESS:C:\\ 10\" has no comma; the rule is ignored\n"},
        SlipCase{"RuleLevelAfterABlank", "ACCESS:C:\\FILES, 5\r\n",
                 "Warning: QUAYSIDE.CFG: the level in \"ACCESS:C:\\FILES, 5\" is not a number; "
                 "the rule admits everybody\n"},
        SlipCase{"RuleWithoutALevel", "ACCESS:D:,\r\n",
                 "Warning: QUAYSIDE.CFG: the level in \"ACCESS:D:,\" is not a number; the rule "
                 "admits everybody\n"},
        SlipCase{"RuleLevelWithMore", "ACCESS:D:,5x\r\n",
                 "Warning: QUAYSIDE.CFG: the level in \"ACCESS:D:,5x\" is not a number\n"},
        SlipCase{"RulePathWithABlank", "ACCESS:C:\\FILES ,5\r\n",
                 "Warning: QUAYSIDE.CFG: the path in \"ACCESS:C:\\FILES ,5\" is no drive (D:) or "
                 "full path (C:\\FILES); the rule guards nothing\n"},
        SlipCase{"RulePathWithoutItsDrive", "ACCESS:\\FILES,5\r\n",
                 "Warning: QUAYSIDE.CFG: the path in \"ACCESS:\\FILES,5\" is no drive (D:) or "
                 "full path (C:\\FILES); the rule guards nothing\n"},
        SlipCase{"RulePathCut", "ACCESS:C:\\" + std::string(60, 'A') + ",5\r\n",
                 "Warning: QUAYSIDE.CFG: the path in \"ACCESS:C:\\" + std::string(60, 'A') +
                     ",5\" is longer than 62 characters; the rule guards what is left of it\n"},
        SlipCase{"RulesAsDocumented",
                 "ACCESS:C:\\FILES\\,5\r\nACCESS:d:,12 # all of D:\r\nACCESS:C:\\,3\r\n", ""},
        // Other values the reader takes as documented but most likely not as meant.
        SlipCase{"UserLevelOutOfRange", "USER:Bob Smith pw 99\r\n",
                 "Warning: QUAYSIDE.CFG: the level of user Bob Smith is outside 0 to 10 and is "
                 "read as 10\n"},
        SlipCase{"UserWithABlankAfterTheColon", "USER: Bob Smith pw 3\r\n",
                 "Warning: QUAYSIDE.CFG: user  Bob has no first name (a blank after USER:?); "
                 "every field is read one place on\n"
                 "Warning: QUAYSIDE.CFG: the level of user  Bob is not a number\n"},
        SlipCase{"UserFieldCut", "USER:Bob Smith password9 1\r\n",
                 "Warning: QUAYSIDE.CFG: a name or the password of user Bob Smith is longer "
                 "than its field (15, 30, 8) and is cut\n"},
        SlipCase{"RingbackNeitherYNorN", "RINGBACK: Y\r\n",
                 "Warning: QUAYSIDE.CFG: the value in \"RINGBACK: Y\" is not Y or N; ringback is "
                 "off\n",
                 false},
        SlipCase{"StartDirectoryEndsAtABlank", "START:C:\\MY FILES\r\n",
                 "Warning: QUAYSIDE.CFG: the directory in \"START:C:\\MY FILES\" is read as "
                 "C:\\MY\n",
                 false},
        SlipCase{"StartDirectoryWithAComment", "START:C:\\FILES  # the root\r\n", "", false},
        SlipCase{"ModemStringCut", "RESET:ATZ0123456789ABC\r\n",
                 "Warning: QUAYSIDE.CFG: the modem string of RESET: is longer than 13 characters "
                 "and is cut\n",
                 false},
        SlipCase{"UnrelatedWordIsNoSlip", "NOTE: call the harbour master\r\n", ""}),
    [](const ::testing::TestParamInfo<SlipCase>& paramInfo) {
        // The case's name becomes the test's name.
        return std::string(paramInfo.param.name);
    });

// A file whose last line has no CRLF is still read, and a warning says the file may be cut short.
TEST_F(Config, CutLastLineIsReadAtStartUpWithAWarning) {
    // "USER:Sa" still adds a user, with an empty last name, hence the two blanks in the warning.
    ASSERT_EQ(read(valid + "USER:Sa"), 0);
    EXPECT_EQ(report,
              "Warning: QUAYSIDE.CFG: user Sa  has no password\n"
              "Warning: QUAYSIDE.CFG: the last line has no line end; the file may be cut short\n");
    EXPECT_EQ(session.userCount, 2);
    // After a stop too, the end of the file is looked at.
    std::string lines = valid;
    for (int i = 0; i < 25; ++i)
        lines += "USER:U" + std::to_string(i) + " X p 1\r\n";
    // valid's user and 25 more make 26, so the 26th USER: line (U24) stops the reading without an
    // error, since valid already gave START:. The unended last line is still warned about.
    ASSERT_EQ(read(lines + "# cut"), 0);
    EXPECT_EQ(report,
              "Warning: QUAYSIDE.CFG: more than 25 users; the 26th USER: line and every line "
              "after it are ignored\n"
              "Warning: QUAYSIDE.CFG: the last line has no line end; the file may be cut short\n");
    // A line end followed by a Ctrl-Z end-of-file mark raises no warning.
    ASSERT_EQ(read(valid + "# a comment ends the file\r\n\x1a"), 0);
    EXPECT_EQ(report, "");
}

// A reload must still find at least one USER: line; VIEW: alone fails the check for users.
TEST_F(Config, ReloadWithoutUsersFails) {
    copyField(session.homeDir, "C:\\");
    allocateTables();
    EXPECT_EQ(read("VIEW:3\r\n", 0), 1);
    EXPECT_STREQ(hostState.errorText, "No Users Defined");
}

// makeMailName works on the names alone. Two empty names give an empty mail name.
TEST(MailName, FromTheNames) {
    struct {
        const char* first;
        const char* last;
        const char* mail;
    } cases[] = {{"Mary", "Jones", "MaryJone"},      {"Charles", "Smith", "Charles"},
                 {"Alexandra", "Brown", "Alexandr"}, {"Al", "Li", "AlLi"},
                 {"Robert", "Smithers", "RobertSm"}, {"", "", ""}};
    for (const auto& c : cases) {
        // Value-initialised, so every field starts empty before copyField fills the names.
        UserEntry user{};
        copyField(user.firstName, c.first);
        copyField(user.lastName, c.last);
        makeMailName(&user);
        EXPECT_STREQ(user.mailName, c.mail) << c.first << " " << c.last;
    }
}

}  // namespace
