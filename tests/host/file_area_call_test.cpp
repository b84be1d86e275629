// A whole call in the file area through the scripted modem on the virtual clock: the
// caller lists the start directory, is refused a guarded one, types a long file and
// stops it, moves down a directory and lists it, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Bob's level is 2 and PRIVATE needs 5, so the caller used here is refused that directory; Mary's
// 10 would not be.
const char fileAreaConfig[] =
    "PORT:1\r\nBAUD:2400\r\nRINGBACK:N\r\nINIT:ATE0V1\r\nSTART:C:\\FILES\r\nBOOT:10\r\n"
    "CHDIR:1\r\nACCESS:C:\\FILES\\PRIVATE,5\r\n"
    "USER:Mary Jones secret 10\r\nUSER:Bob Smith pw 2\r\n";
// Each menu starts with these blank lines and the title, so `answerTo` cuts every answer at this
// text.
const std::string menuStart = "\r\n\r\n\r\n\r\n\r\n                           Quayside V2.30";
const std::string pressEnter = "\t\tPress <ENTER> to Continue...\r\n\r\n";

// What the caller saw after typing `command` (its echo included) until the next menu.
std::string answerTo(const std::string& all, const std::string& command, size_t& from) {
    // The search starts at `from`, so each call finds the echo after the previous answer, and the
    // case of the command tells "L" and "l" apart.
    size_t start = all.find(command + "\r\n", from);
    // A marker string instead of a throw makes the EXPECT_EQ failure name the missing command.
    if (start == std::string::npos) return "<" + command + " never echoed>";
    size_t end = all.find(menuStart, start);
    // If no menu follows, `end` is npos and `substr` takes the rest of the text.
    from = end;
    return all.substr(start, end - start);
}

class FileAreaCall : public HostRun {};

TEST_F(FileAreaCall, ListRefuseTypeMoveAndListAgain) {
    writeFile("QUAYSIDE.CFG", fileAreaConfig);
    ASSERT_EQ(mkdir((directory + "/FILES/NEW").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((directory + "/FILES/PRIVATE").c_str(), 0755), 0);
    std::string longText;
    for (int i = 1; i <= 30; ++i)
        longText += "line " + std::to_string(i) + "\r\n";
    writeFile("FILES/LONG.TXT", longText);
    writeFile("FILES/NEW/FRESH.TXT", "new\r\n");

    modem->ring();
    modem->logOn("Bob Smith pw");
    modem->step("Select : ", 0, "L\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "C PRIVATE\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "T long.txt\r");
    modem->step("({Y}/[N]) ", 0, "N\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "c new\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "l\r");
    modem->step("Continue...", 0, "\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    const std::string& all = modem->callerReceived;
    size_t at = 0;
    EXPECT_EQ(answerTo(all, "L", at),
              "L\r\n\r\n\r\n\r\n  Directory for C:\\FILES\r\n\n  Sub-Directories : \r\n"
              "\t.\t\t..\t\tNEW\t\tPRIVATE\t\t\r\n\n  Files : \r\n"
              "\tLONG.TXT      261\t\r\n" +
                  pressEnter);
    EXPECT_EQ(answerTo(all, "C PRIVATE", at),
              "C PRIVATE\r\n\r\n\r\n\x07\tSorry - insufficient security to access new path"
              "\r\n\r\n" +
                  pressEnter);
    std::string typed = answerTo(all, "T long.txt", at);
    EXPECT_THAT(typed,
                HasSubstr("line 21\n\r\t\tContinue? ({Y}/[N]) N\r\n\r\n\r\n\r\n" + pressEnter))
        << typed;
    EXPECT_THAT(typed, Not(HasSubstr("line 22")));
    // The directory is given in lower case, and "C PRIVATE" is answered in the same way.
    EXPECT_EQ(answerTo(all, "c new", at),
              "c new\r\n\r\n\r\n\r\n\t\tDirectory change successful\r\n\r\n" + pressEnter);
    // FRESH.TXT holds "new\r\n", so its listed size is 5.
    EXPECT_EQ(answerTo(all, "l", at),
              "l\r\n\r\n\r\n\r\n  Directory for C:\\FILES\\NEW\r\n\n  Sub-Directories : \r\n"
              "\t.\t\t..\t\t\r\n\n  Files : \r\n\tFRESH.TXT     5 \t\r\n" +
                  pressEnter);
}

}  // namespace
