// D in whole calls: the announcement, the bytes the caller's program receives, the result
// line, and the answers that end the command early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/transfer_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// answer is the caller's choice at the protocol menu, size is the length of the file served, and
// announced is a line that must appear in what the caller sees.
struct DownloadCase {
    const char* name;
    const char* answer;
    bool crc;  // the caller's program calls for CRC, else checksum
    size_t size;
    const char* announced;
};

class Download : public TransferCall, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(Download, CallerReceivesTheFileAndItsFillThenTheResult) {
    const DownloadCase& c = GetParam();
    std::string data = awkwardBytes(c.size);
    writeArea("DATA.BIN", data);
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, "d data.bin\r");
    modem->step("Enter a number : ", 0, std::string(c.answer) + "\r");
    startReceiving("(CTRL-X to Abort)", c.crc);
    modem->step("Download Complete.", 0, "");
    modem->step("Press <ENTER> to Continue...", 0, "\r");
    logOff();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(peer.finished);
    // The peer gets the file padded to whole blocks: 1024 bytes for choice 2, otherwise 128.
    EXPECT_EQ(peer.received, padded(data, c.answer[0] == '2' ? 1024 : 128));
    EXPECT_THAT(modem->callerReceived, HasSubstr(c.announced)) << c.announced;
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("\r\n\x07\tDownload Complete.\r\n\t\tPress <ENTER>"));
}

// Block counts round up: 1000 bytes make 8 blocks of 128 (7.8 rounded up), 1024 make exactly 8,
// 5000 make 5 of 1024, and an empty file makes none.
INSTANTIATE_TEST_SUITE_P(
    AnswersAndSizes, Download,
    ::testing::Values(DownloadCase{"XModemCrcEmpty", "1", true, 0,
                                   "\n\n\tReady to send DATA.BIN : 0 bytes; 0 XModem blocks\n"},
                      DownloadCase{"XModemChecksumOneByte", "1", false, 1,
                                   "\tReady to send DATA.BIN : 1 bytes; 1 XModem blocks\n"},
                      DownloadCase{"XModemCrc1000", "1", true, 1000,
                                   "\tReady to send DATA.BIN : 1000 bytes; 8 XModem blocks\n"},
                      DownloadCase{"XModemCrc1024", "1", true, 1024,
                                   "\tReady to send DATA.BIN : 1024 bytes; 8 XModem blocks\n"},
                      DownloadCase{"OneKEmpty", "2", true, 0,
                                   "\tReady to send DATA.BIN : 0 bytes; 0 1K-XModem blocks\n"},
                      DownloadCase{"OneK1000", "2", true, 1000,
                                   "\tReady to send DATA.BIN : 1000 bytes; 1 1K-XModem blocks\n"},
                      DownloadCase{"OneK1024", "2", true, 1024,
                                   "\tReady to send DATA.BIN : 1024 bytes; 1 1K-XModem blocks\n"},
                      DownloadCase{"OneKSeveralBlocks", "2", true, 5000,
                                   "\tReady to send DATA.BIN : 5000 bytes; 5 1K-XModem blocks\n"}),
    [](const ::testing::TestParamInfo<DownloadCase>& paramInfo) { return paramInfo.param.name; });

// With no name on the command line, D asks for one. The 7-byte file then makes one 1K block.
TEST_F(TransferCall, DownloadAsksForTheNameAndShowsTheMenuByteForByte) {
    writeArea("NOTES.TXT", "hello\r\n");
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, "D\r");
    modem->step("Download : ", 0, "notes.txt\r");
    modem->step("Enter a number : ", 0, "2\r");
    startReceiving("(CTRL-X to Abort)", true);
    modem->step("Press <ENTER> to Continue...", 0, "\r");
    logOff();
    EXPECT_EQ(run(), 0);
    const std::string expected =
        "D\r\n"
        "\r\n\r\n\t\tEnter Filename to Download : notes.txt\r\n\r\n"
        "                                                        \r\n"
        "                      Select a File Transfer Protocol : \r\n"
        "                                                        \r\n"
        "                          1) XModem / XModem CRC        \r\n"
        "                          2) 1K-XModem                  \r\n"
        "                                                        \r\n"
        "                          9) Abort Transfer             \r\n"
        "                                                        \r\n"
        "                      Enter a number : 2\r\n"
        "\r\n\r\n\n\n\tReady to send NOTES.TXT : 7 bytes; 1 1K-XModem blocks\n\r\n"
        "\tBegin your Download... (CTRL-X to Abort)";
    // Only the text up to the start prompt is fixed, so just that many characters after the
    // command's echo are compared.
    EXPECT_EQ(receivedFrom("D\r\n").substr(0, expected.size()), expected);
    EXPECT_EQ(peer.received, padded("hello\r\n", 1024));
}

// A row ending the command before any transfer: the command typed, the scripted exchange that
// follows, and the start of what the caller sees after the echo.
struct EarlyEndCase {
    const char* name;
    const char* command;
    std::vector<std::string> steps;  // alternately: text awaited, bytes typed
    const char* shown;               // what the caller sees after the command line
};

class DownloadEnds : public TransferCall, public ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(DownloadEnds, WithoutATransfer) {
    const EarlyEndCase& c = GetParam();
    writeArea("DATA.BIN", "data");
    writeFile("QUAYSIDE.CFG", standardConfig);  // in the home directory: not in sight here
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, c.command);
    // Steps are taken two at a time, so a last unpaired element would be skipped and an empty list
    // adds none.
    for (size_t i = 0; i + 1 < c.steps.size(); i += 2)
        modem->step(c.steps[i], 0, c.steps[i + 1]);
    logOff();
    EXPECT_EQ(run(), 0);
    std::string after = receivedFrom(c.command);
    // An empty shown checks nothing here, and only the two absences below judge the row.
    EXPECT_EQ(after.substr(0, std::string(c.shown).size()), c.shown);
    // Neither the announcement nor any result line beginning "\tDownload " may appear.
    EXPECT_THAT(after, Not(HasSubstr("Ready to send")));
    EXPECT_THAT(after, Not(HasSubstr("\tDownload ")));
}

// The protocol menu's last lines, used to find where the echo of the answer begins.
const char* const menuTail =
    "                          9) Abort Transfer             \r\n"
    "                                                        \r\n"
    "                      Enter a number : ";

// Answers 0, 3 and a letter end the command the same way 9 does. An empty reply sends nothing, so
// the prompt is left waiting with no answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadEnds,
    ::testing::Values(EarlyEndCase{"MissingFile",
                                   "D NOSUCH.BIN\r",
                                   {"Continue...", "\r"},
                                   "D NOSUCH.BIN\r\n\r\n\r\n\t\tFile not found!\r\n\r\n"
                                   "\t\tPress <ENTER> to Continue...\r\n\r\n"},
                      EarlyEndCase{"AnswerNine", "D DATA.BIN\r", {"number : ", "9\r"}, ""},
                      EarlyEndCase{"AnswerZero", "D DATA.BIN\r", {"number : ", "0\r"}, ""},
                      EarlyEndCase{"AnswerThree", "D DATA.BIN\r", {"number : ", "3\r"}, ""},
                      EarlyEndCase{"AnswerLetter", "D DATA.BIN\r", {"number : ", "x\r"}, ""},
                      EarlyEndCase{"SilenceAtTheMenu", "D DATA.BIN\r", {"number : ", ""}, ""},
                      EarlyEndCase{"SilenceAtTheName",
                                   "D\r",
                                   {},
                                   "D\r\n\r\n\r\n\t\tEnter Filename to Download : "}),
    [](const ::testing::TestParamInfo<EarlyEndCase>& paramInfo) { return paramInfo.param.name; });

// After 9 there is no "Press <ENTER>" prompt: the echo and blank lines lead straight to the main
// menu's banner.
TEST_F(TransferCall, AnswerNineGoesBackToTheMenuWithoutAPause) {
    writeArea("DATA.BIN", "data");
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, "D DATA.BIN\r");
    modem->step("Enter a number : ", 0, "9\r");
    logOff();
    EXPECT_EQ(run(), 0);
    // The echo, then straight to the menu.
    const std::string next = "9\r\n\r\n\r\n\r\n\r\n\r\n                           Quayside V2.30";
    // The comparison starts just past menuTail and spans next's length.
    EXPECT_EQ(receivedFrom(menuTail).substr(std::string(menuTail).size(), next.size()), next);
}

// The peer ends the transfer partway. The check below shows that a cancelled download leaves the
// file on disk byte for byte as written.
TEST_F(TransferCall, CallerCancelsADownloadWithCanCan) {
    writeArea("BIG.BIN", awkwardBytes(20000));
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, "D BIG.BIN\r");
    modem->step("Enter a number : ", 0, "1\r");
    startReceiving("(CTRL-X to Abort)", true, 3);
    modem->step("Download -- FAILED!! --", 0, "");
    modem->step("Continue...", 0, "\r");
    logOff();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(peer.cancelled);
    EXPECT_EQ(readArea("BIG.BIN"), awkwardBytes(20000));
}

}  // namespace
