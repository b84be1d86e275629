// U in whole calls: new files, overwrites at and below OVERWRITE: with and without a
// backup, and transfers that fail, never at the cost of the file being replaced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "files/transfer_fixture.h"
#include "platform/disk/disk_space.h"
#include "platform/platform.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What an XModem receiver keeps of data sent in blocks of blockLength: the last block's
// fill is part of the file.
std::string stored(const std::string& data, size_t blockLength) {
    std::string out = data;
    // Rounds the length up to a whole number of blocks and fills the rest with 0x1A. For example,
    // 1000 bytes in 128-byte blocks become (1000 + 127) / 128 = 8 blocks: 1024 bytes, 24 of them
    // fill. 1024 bytes in 1024-byte blocks stay as they are, and empty data stays empty.
    out.resize((data.size() + blockLength - 1) / blockLength * blockLength, '\x1A');
    return out;
}

// One upload of a file that is not yet in the area. name becomes the test's name, answer is typed
// at the protocol menu, size is how many bytes are sent, and ready is the text the host must show
// before the transfer.
struct NewFileCase {
    const char* name;
    const char* answer;
    int blockLength;  // what the caller's program sends
    size_t size;
    const char* ready;
};

class UploadNew : public TransferCall, public ::testing::WithParamInterface<NewFileCase> {};

// Logs on, uploads under a lower-case name, picks the protocol and sends. Afterwards the area must
// hold exactly NEW.BIN, with the sent data padded to whole blocks.
TEST_P(UploadNew, ReceivesTheFileUnderItsNameInCapitals) {
    const NewFileCase& c = GetParam();
    std::string data = awkwardBytes(c.size);
    logOn("Bob Smith pw");
    modem->step("Select : ", 0, "u new.bin\r");
    modem->step("Enter a number : ", 0, std::string(c.answer) + "\r");
    // After this text the caller's program starts sending data in blocks of c.blockLength,
    // whichever protocol the answer named.
    startSending("(CTRL-X to Abort)\r\n", data, c.blockLength);
    modem->step("Press <ENTER> to Continue...", 0, "\r");
    logOff();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(peer.finished);
    EXPECT_EQ(areaListing(), std::vector<std::string>{"NEW.BIN"});
    // The stored file keeps the last block's fill. In the third case 3000 bytes in 128-byte blocks
    // make 24 blocks, so 3072 bytes are expected.
    EXPECT_EQ(readArea("NEW.BIN"), stored(data, c.blockLength));
    EXPECT_THAT(modem->callerReceived, HasSubstr(c.ready));
    EXPECT_THAT(modem->callerReceived, HasSubstr("\tBegin your Upload... (CTRL-X to Abort)\r\n"));
    EXPECT_THAT(modem->callerReceived, HasSubstr("\r\n\x07\tUpload Complete\r\n\t\tPress <ENTER>"));
}

// Each case's name field names its test, so every name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AnswersAndSizes, UploadNew,
    ::testing::Values(NewFileCase{"XModem1000", "1", 128, 1000,
                                  "\n\n\tReady to receive NEW.BIN using XModem/Xmodem CRC\n"},
                      NewFileCase{"OneK1024", "2", 1024, 1024,
                                  "\n\n\tReady to receive NEW.BIN using 1K-XModem\n"},
                      // The receiver takes whatever blocks come; the answer only picks the texts.
                      NewFileCase{"OneKAnswerShortBlocks", "2", 128, 3000,
                                  "\n\n\tReady to receive NEW.BIN using 1K-XModem\n"}),
    [](const ::testing::TestParamInfo<NewFileCase>& paramInfo) { return paramInfo.param.name; });

// One upload over an existing file. logon and overwriteLevel go to logOn. answers holds none, one
// or two replies to the Y/N questions. replaced says whether the upload goes ahead, and backup
// names the file that must then hold the old contents.
struct OverwriteCase {
    const char* name;
    const char* logon;
    int overwriteLevel;
    const char* file;                  // the existing file the caller uploads over
    std::vector<std::string> answers;  // overwrite?, backup?
    bool replaced;
    const char* backup;  // "" when no backup is kept
};

class Overwrite : public TransferCall, public ::testing::WithParamInterface<OverwriteCase> {};

// Every case first sees the host report that the file exists. What follows depends on how many
// questions the host asks and how the caller answers them.
TEST_P(Overwrite, KeepsOrReplacesTheOldFile) {
    const OverwriteCase& c = GetParam();
    std::string file = c.file;
    writeArea(file, "old contents");
    // An older DATA.BAK is already there, so a backup named DATA.BAK must replace it and every
    // other case must leave it alone.
    writeArea("DATA.BAK", "older backup");
    std::string data = awkwardBytes(700);
    logOn(c.logon, c.overwriteLevel);
    modem->step("Select : ", 0, "U " + file + "\r");
    // No answers means the host asks nothing and goes straight to its Press ENTER prompt.
    if (c.answers.empty()) modem->step("Continue...", 0, "\r");
    if (c.answers.size() >= 1) modem->step("(Y/N) : ", 0, c.answers[0] + "\r");
    if (c.answers.size() >= 2) modem->step("(Y/N) : ", 0, c.answers[1] + "\r");
    // Only when the upload goes ahead is a protocol chosen and 700 bytes sent in 128-byte blocks.
    // The empty reply at Upload Complete only waits for that text before the Continue prompt.
    if (c.replaced) {
        modem->step("Enter a number : ", 0, "1\r");
        startSending("(CTRL-X to Abort)\r\n", data, 128);
        modem->step("Upload Complete", 0, "");
        modem->step("Continue...", 0, "\r");
    }
    logOff();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(receivedFrom("U " + file), HasSubstr("\r\n\t\tFile already exists!\r\n\r\n"));
    // A replaced file holds the sent data padded to whole blocks, 700 bytes becoming 6 blocks of
    // 768 bytes; otherwise the old contents must be untouched.
    EXPECT_EQ(readArea(file), c.replaced ? stored(data, 128) : "old contents");
    std::string backup = c.backup;
    if (!backup.empty()) {
        EXPECT_EQ(readArea(backup), "old contents");
    }
    if (backup != "DATA.BAK") {
        EXPECT_EQ(readArea("DATA.BAK"), "older backup");
    }
    // The expected listing is the two files written above plus a backup with a new name, sorted
    // for the comparison. For NOTES that is DATA.BAK, NOTES, NOTESBAK.
    std::vector<std::string> expected{"DATA.BAK", file};
    if (!backup.empty() && backup != "DATA.BAK") expected.push_back(backup);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(areaListing(), expected);  // nothing else, no hidden leftovers
}

// Bob is asked at level 2 but not at 3, and Mary at 5 but not at 11. Without a period, NOTES backs
// up to NOTESBAK but README to README.BAK, as the last two cases expect.
INSTANTIATE_TEST_SUITE_P(
    LevelsAndAnswers, Overwrite,
    ::testing::Values(
        OverwriteCase{
            "AtLevelWithBackup", "Bob Smith pw", 2, "DATA.TXT", {"y", "Y"}, true, "DATA.BAK"},
        OverwriteCase{"AtLevelWithoutBackup", "Bob Smith pw", 2, "DATA.TXT", {"Y", "n"}, true, ""},
        OverwriteCase{"BelowLevel", "Bob Smith pw", 3, "DATA.TXT", {}, false, ""},
        OverwriteCase{"NobodyAtEleven", "Mary Jones secret", 11, "DATA.TXT", {}, false, ""},
        OverwriteCase{"Declined", "Mary Jones secret", 5, "DATA.TXT", {"N"}, false, ""},
        OverwriteCase{
            "NameWithoutPeriod", "Mary Jones secret", 5, "NOTES", {"Y", "Y"}, true, "NOTESBAK"},
        OverwriteCase{"LongNameWithoutPeriod",
                      "Mary Jones secret",
                      5,
                      "README",
                      {"Y", "Y"},
                      true,
                      "README.BAK"}),
    [](const ::testing::TestParamInfo<OverwriteCase>& paramInfo) { return paramInfo.param.name; });

// One failed upload. existing chooses an overwrite with a backup rather than a new file, and
// keptBytes is checked only for a new file. roomFor stays -1 in the cases where the disk does not
// fill.
struct FailureCase {
    const char* name;
    bool existing;     // over an existing file, with a backup asked for
    int cancelAfter;   // the caller's CAN CAN after this many blocks, or -1
    int silentAfter;   // the caller's line goes quiet after this many blocks, or -1
    size_t keptBytes;  // of a new file: the blocks received
    int roomFor = -1;  // writes the disk's reserve allows, or -1 for plenty of room
};

class UploadFails : public TransferCall, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UploadFails, TheOldFileStaysAndANewOneKeepsItsBlocks) {
    const FailureCase& c = GetParam();
    if (c.existing) writeArea("DATA.TXT", "old contents");
    // Counts calls to the free-space function below, so the first roomFor calls report room and
    // later ones do not.
    int writes = 0;
    if (c.roomFor >= 0) {
        // The disk's free space: ample for that many writes, then a block short of the
        // reserve.
        platform().diskSpace.freeBytes = [&writes, &c](const std::string&) {
            // With roomFor 3, calls 0, 1 and 2 return the reserve plus 1 GiB, and every later call
            // returns the reserve plus only 100 bytes, less than one 128-byte block. With roomFor
            // 0 even the first call is short.
            return diskReserveBytes() + (writes++ < c.roomFor ? (int64_t{1} << 30) : 100);
        };
    }
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, "U DATA.TXT\r");
    // Over an existing file the caller agrees both to overwrite and to a backup, so the backup
    // must also be gone after the failure.
    if (c.existing) {
        modem->step("(Y/N) : ", 0, "Y\r");
        modem->step("(Y/N) : ", 0, "Y\r");
    }
    modem->step("Enter a number : ", 0, "1\r");
    // 2000 bytes make 16 blocks of 128, more than any case lets through before the caller cancels,
    // falls silent or the disk fills.
    startSending("(CTRL-X to Abort)\r\n", awkwardBytes(2000), 128, c.cancelAfter, c.silentAfter);
    // Every case must end in the FAILED line.
    modem->step("\tUpload -- FAILED!! --\r\n", 0, "");
    modem->step("Continue...", 0, "\r");
    logOff();
    EXPECT_EQ(run(), 0);
    if (c.existing) {
        EXPECT_EQ(readArea("DATA.TXT"), "old contents");
        EXPECT_EQ(areaListing(), std::vector<std::string>{"DATA.TXT"});
    } else {
        // A new file keeps exactly the first keptBytes of what was sent, with no fill, since every
        // kept block came whole from the 2000 bytes.
        std::string kept = readArea("DATA.TXT");
        EXPECT_EQ(kept.size(), c.keptBytes);
        EXPECT_TRUE(kept == awkwardBytes(2000).substr(0, c.keptBytes));
        EXPECT_EQ(areaListing(), std::vector<std::string>{"DATA.TXT"});
    }
}

// With CAN after 3 blocks the new file keeps 4, with silence after 5 it keeps 6, and with room for
// 3 writes it keeps 3. A disk already at its reserve leaves an empty DATA.TXT, and every overwrite
// leaves the old file alone.
INSTANTIATE_TEST_SUITE_P(
    Ways, UploadFails,
    ::testing::Values(FailureCase{"CancelledOverwrite", true, 3, -1, 0},
                      FailureCase{"DroppedOverwrite", true, -1, 4, 0},
                      // The block in flight when the caller stops arrives too.
                      FailureCase{"CancelledNewFile", false, 3, -1, 4 * 128},
                      FailureCase{"DroppedNewFile", false, -1, 5, 6 * 128},
                      // The disk reaches its reserve after three blocks.
                      FailureCase{"DiskReserveNewFile", false, -1, -1, 3 * 128, 3},
                      FailureCase{"DiskReserveOverwrite", true, -1, -1, 0, 3},
                      FailureCase{"DiskAtItsReserveAlready", false, -1, -1, 0, 0}),
    [](const ::testing::TestParamInfo<FailureCase>& paramInfo) { return paramInfo.param.name; });

// A directory named SUB stands where the upload would be created. Choosing protocol 2 then gives
// FAILED at once, and the directory stays the only entry.
TEST_F(TransferCall, UploadThatCannotBeCreatedFails) {
    // ASSERT stops the test if the directory cannot be made, since the rest would then check
    // nothing.
    ASSERT_EQ(mkdir((directory + "/FILES/SUB").c_str(), 0755), 0);
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, "U sub\r");
    modem->step("Enter a number : ", 0, "2\r");
    modem->step("Continue...", 0, "\r");
    logOff();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(receivedFrom("U sub"), HasSubstr("number : 2\r\n\r\n\x07\tUpload -- FAILED!! --\r\n"
                                                 "\t\tPress <ENTER> to Continue..."));
    EXPECT_EQ(areaListing(), std::vector<std::string>{"SUB"});
}

// Answers 9, 3 and x each return to the menu with no transfer, even though the overwrite was
// agreed and the backup declined first.
TEST_F(TransferCall, UploadAnswersOtherThanOneOrTwoReceiveNothing) {
    writeArea("DATA.TXT", "old contents");
    logOn("Mary Jones secret");
    for (const char* answer : {"9", "3", "x"}) {
        modem->step("Select : ", 0, "U DATA.TXT\r");
        modem->step("(Y/N) : ", 0, "Y\r");
        modem->step("(Y/N) : ", 0, "N\r");
        modem->step("Enter a number : ", 0, std::string(answer) + "\r");
        modem->step("Continue...", 0, "\r");
    }
    logOff();
    EXPECT_EQ(run(), 0);
    // Neither the ready text nor any Upload result line may appear for any of the three answers.
    EXPECT_THAT(modem->callerReceived, Not(HasSubstr("Ready to receive")));
    EXPECT_THAT(modem->callerReceived, Not(HasSubstr("\tUpload ")));
    EXPECT_EQ(readArea("DATA.TXT"), "old contents");
    EXPECT_EQ(areaListing(), std::vector<std::string>{"DATA.TXT"});
}

// With OVERWRITE:0 the caller is put in the home directory, beside the configuration and a
// caller's .QS file. Neither file may be downloaded or uploaded over.
TEST_F(TransferCall, HostFilesAreNeitherServedNorReplaced) {
    const std::string config = std::string(standardConfig) + "OVERWRITE:0\r\n";
    // The caller stands in the home directory, where the host's own files are.
    std::string home = config;
    // Replaces the 14 characters of START:C:\FILES with START:C:\. If that text were absent, find
    // would return npos and replace would throw std::out_of_range.
    home.replace(home.find("START:C:\\FILES"), 14, "START:C:\\");
    writeFile("QUAYSIDE.CFG", home);
    writeFile("MARYJONE.QS", "mail");
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->step("Select : ", 0, "D quayside.cfg\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "D MARYJONE.QS\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "U QUAYSIDE.CFG\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "U public.qs\r");
    modem->step("Continue...", 0, "\r");
    logOff();
    EXPECT_EQ(run(), 0);
    // A download is answered File not found whether the name is in lower or upper case.
    for (const char* name : {"quayside.cfg", "MARYJONE.QS"}) {
        EXPECT_THAT(receivedFrom(std::string("D ") + name),
                    HasSubstr("\r\n\r\n\t\tFile not found!\r\n\r\n\t\tPress <ENTER>"))
            << name;
    }
    // Each refused upload must begin with the echoed command, then the bell and Illegal
    // path/filename, compared as a prefix.
    for (const char* name : {"QUAYSIDE.CFG", "public.qs"}) {
        const std::string expected =
            std::string("U ") + name + "\r\n\r\n\x07\tIllegal path/filename!\r\n\r\n\t\tPress";
        EXPECT_EQ(receivedFrom(std::string("U ") + name).substr(0, expected.size()), expected);
    }
    // No refused upload reaches the protocol menu.
    EXPECT_THAT(modem->callerReceived, Not(HasSubstr("Select a File Transfer Protocol")));
    // Both host files keep their exact bytes.
    EXPECT_EQ(readFile("QUAYSIDE.CFG"), home);
    EXPECT_EQ(readFile("MARYJONE.QS"), "mail");
}

// FILES is removed while the host handles L, so the download and upload that follow find no
// directory. It is made again before the logoff.
TEST_F(TransferCall, DirectoryThatVanishedUnderTheCaller) {
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, "L\r", [this] { rmdir((directory + "/FILES").c_str()); });
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "D DATA.BIN\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "U DATA.BIN\r");
    modem->step("Enter a number : ", 0, "1\r");
    // Back before the logoff, which returns to the START: directory.
    modem->step("Continue...", 0, "\r", [this] { mkdir((directory + "/FILES").c_str(), 0755); });
    logOff();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(receivedFrom("D DATA.BIN"), HasSubstr("\t\tFile not found!"));
    EXPECT_THAT(receivedFrom("U DATA.BIN"), HasSubstr("\x07\tUpload -- FAILED!! --\r\n"));
    EXPECT_EQ(areaListing(), std::vector<std::string>{});  // no file, no hidden leftover
}

}  // namespace
