// Timed line input and the text files, through the in-memory line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "conversation/conversation.h"
#include "host/host.h"
#include "platform/screen/keyboard.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"
#include "serial/serial.h"
#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CallerIo : public HostRun {
  protected:
    void SetUp() override {
        HostRun::SetUp();
        hostState.comPort = 1;
        serial.modemPort = serialOpen(0x3F8, 0x0C);
        ASSERT_NE(serial.modemPort, nullptr);
        serialSetLine(serial.modemPort, 2400, 'N', 8, 1);
        modem->online = true;
        copyField(session.homeDir, "C:\\");
        startMs = clockMillis(now());
        // Every idle wait hands the modem the current elapsed time. That is how its timed steps
        // are released while the host waits for a key.
        idleSetHook([this] { modem->tick(elapsedMs()); });
    }
    // Lets the far end take what the host sent last.
    void flush() { modem->tick(elapsedMs()); }
    // Reads one line while the caller types `typed` a character a millisecond.
    int readLine(int maxLen, char* buffer, Echo echo, const std::string& typed,
                 int32_t timeoutMs = 60000) {
        // The whole typed text is queued on the line before the read starts.
        line->feed(typed);
        return readCallerLine(maxLen, buffer, echo, timeoutMs);
    }
};

// One editing case: the text the editor returns, and the exact bytes echoed back to the caller.
struct EditCase {
    const char* name;
    int maxLen;
    Echo echo;
    std::string typed;
    std::string result;
    std::string toCaller;
};

class LineEditing : public CallerIo, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditing, EditsOnBothSides) {
    const EditCase& c = GetParam();
    char buffer[128] = {};
    // 0 means the read ended with Enter rather than a time-out.
    EXPECT_EQ(readLine(c.maxLen, buffer, c.echo, c.typed), 0);
    EXPECT_EQ(std::string(buffer), c.result);
    // Pumps the line, so everything the host wrote has reached sent before the comparison.
    line->pump();
    EXPECT_EQ(line->sent, c.toCaller);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineEditing,
    ::testing::Values(
        EditCase{"Plain", 70, Echo::characters, "hello\r", "hello", "hello\r\n"},
        EditCase{"BackspaceRemovesACharacter", 70, Echo::characters, "helo\bp\r", "help",
                 "helo\b \bp\r\n"},
        EditCase{"BackspaceOnAnEmptyField", 70, Echo::characters, "\b\r", "",
                 " \b\r\n"},  // nothing to remove: blank and BS only
        EditCase{"AsterisksForEveryKey", 9, Echo::asterisks, "secret\r", "secret", "******\r\n"},
        EditCase{"OneKeyAnswerKeepsTheLastKey", 1, Echo::characters, "yn\r", "n",
                 "y\bn\r\n"},  // a one-key answer: the last key counts
        EditCase{"OneKeyWithoutEchoStillSendsTheBackspace", 1, Echo::none, "yn\r", "n",
                 "\b\r\n"},  // the BS goes out even without echo
        EditCase{"FullFieldBackspaceClearsInPlace", 3, Echo::characters, "abcd\b\r", "ab",
                 "abc\bd\b \b\r\n"},  // full: BS clears in place
        EditCase{"ControlsIgnored", 70, Echo::characters,
                 "a\x01\x1b\x7f\xff"
                 "b\r",
                 "ab", "ab\r\n"},  // controls ignored
        // A password typed ahead behind the names is never shown.
        EditCase{"MaskAfterTwoWords", 60, Echo::maskAfterTwoWords, "Mary Jones secret\r",
                 "Mary Jones secret", "Mary Jones ******\r\n"},
        EditCase{"MaskAfterTwoWordsWithCommas", 60, Echo::maskAfterTwoWords, "Mary,Jones,se\bx\r",
                 "Mary,Jones,sx", "Mary,Jones,**\b \b*\r\n"},
        EditCase{"MaskAfterOneWord", 60, Echo::maskAfterOneWord, "Jones pw\r", "Jones pw",
                 "Jones **\r\n"},
        // Three '+' in a row are followed by a NUL: the echo never forms the modem's escape.
        EditCase{"NoModemEscapeInTheEcho", 70, Echo::characters, "a+++b++++\r", "a+++b++++",
                 std::string("a+++\0b+++\0+\r\n", 13)}),
    [](const ::testing::TestParamInfo<EditCase>& paramInfo) {
        // Uses each case's own name as the test name, so a failing row is named in the output.
        return std::string(paramInfo.param.name);
    });

TEST_F(CallerIo, SeventyFirstCharacterReplacesTheSeventieth) {
    char buffer[71] = {};
    // With a limit of 70, 'b' lands in place 70 and 'c' then replaces it, leaving 69 'a' followed
    // by 'c'.
    std::string typed = std::string(69, 'a') + "bc\r";
    EXPECT_EQ(readLine(70, buffer, Echo::characters, typed), 0);
    EXPECT_EQ(std::string(buffer), std::string(69, 'a') + "c");
}

TEST_F(CallerIo, ThousandCharactersWithoutEnterStayInTheField) {
    char buffer[71] = {};
    std::memset(buffer, 0, sizeof buffer);
    // With no Enter the read times out and returns -1. The 71-byte buffer still holds 70
    // characters and the terminating zero.
    EXPECT_EQ(readLine(70, buffer, Echo::characters, std::string(1000, 'z'), 5000), -1);
    EXPECT_EQ(std::string(buffer), std::string(70, 'z'));
}

TEST_F(CallerIo, TimeOutCountsFromTheLastKeyAndKeepsTheText) {
    char buffer[71] = {};
    // The caller types "ab" 30 seconds in. The 60-second time-out then counts from that key, so
    // the read ends at about 90 seconds, within 5 ms.
    modem->step("", 30000, "ab");
    int64_t start = elapsedMs();
    EXPECT_EQ(readCallerLine(70, buffer, Echo::characters, 60000), -1);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_NEAR(static_cast<double>(elapsedMs() - start), 90000, 5);
}

// Only what the editor takes restarts the time-out: a trickle of ignored bytes cannot
// hold a prompt.
TEST_F(CallerIo, OnlyTakenKeysRestartTheTimeOut) {
    // Ignored bytes at 30 seconds leave the time-out at 60 seconds from the start. Keys, and even
    // a backspace on an empty field, restart it and give 90 seconds.
    struct {
        const char* name;
        std::string typedAt30s;
        int64_t timedOutAfter;
    } cases[] = {{"keys", "ab", 90000},
                 {"ignored bytes", std::string("\0\x1b\xff\x01", 4), 60000},
                 {"backspace", "\b", 90000}};
    for (const auto& c : cases) {
        char buffer[71] = {};
        // Drops the previous case's steps, so each case sees only its own input at 30 seconds.
        modem->clearSteps();
        modem->step("", 30000, c.typedAt30s);
        int64_t start = elapsedMs();
        EXPECT_EQ(readCallerLine(70, buffer, Echo::characters, 60000), -1) << c.name;
        EXPECT_NEAR(static_cast<double>(elapsedMs() - start), static_cast<double>(c.timedOutAfter),
                    5)
            << c.name;
    }
}

TEST_F(CallerIo, LocalKeyWinsOverTheLineInTheSamePoll) {
    char buffer[71] = {};
    // A local key and a line byte are both waiting. The local 'k' is taken, and the local Enter
    // ends the read before the line's 'x' is used.
    keyboardInject("k\r");
    line->feed("x");
    EXPECT_EQ(readCallerLine(70, buffer, Echo::characters, 60000), 0);
    EXPECT_STREQ(buffer, "k");
}

TEST_F(CallerIo, PressEnterWaitsForASecondOfQuietFirst) {
    modem->step("", 0, "zz");
    modem->step("Continue...", 0, "\r");
    int64_t start = elapsedMs();
    pressEnterToContinue(60000);
    // The call takes at least a second, even though the caller's "zz" is already there.
    EXPECT_GE(elapsedMs() - start, 1000);
    line->pump();
    // The caller's "zz" is not echoed; only the prompt and the blank lines after Enter are sent.
    EXPECT_EQ(line->sent, "\t\tPress <ENTER> to Continue...\r\n\r\n");
}

TEST_F(CallerIo, AskContinueAnswers) {
    struct {
        std::string typed;
        int result;
    } cases[] = {{"\r", 0}, {"y\r", 0}, {"N\r", -1}, {"n\r", -1}};
    for (const auto& c : cases) {
        modem->clearSteps();
        modem->step("({Y}/[N]) ", 0, c.typed);
        EXPECT_EQ(askContinue(), c.result) << c.typed;
    }
    modem->clearSteps();
    int64_t start = elapsedMs();
    EXPECT_EQ(askContinue(), -1);  // five minutes of silence stop the listing
    // The expected time is 1000 ms plus 300000 ms, within 10 ms.
    EXPECT_NEAR(static_cast<double>(elapsedMs() - start), 1000 + 300000, 10);
}

TEST_F(CallerIo, TextFilePausesEvery21LinesAndSkipsAnUnendedLastLine) {
    // 22 complete lines followed by a last line with no CR LF.
    std::string text;
    for (int i = 1; i <= 22; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    writeFile("QUAYSIDE.BUL", text + "no end");
    modem->step("Continue...", 0, "\r");
    EXPECT_EQ(displayTextFile("QUAYSIDE.BUL", TextMode::plain), 0);
    flush();
    const std::string& got = modem->callerReceived;
    EXPECT_THAT(got, HasSubstr("line 21\r\n\t\tPress <ENTER> to Continue...\r\n\r\nline 22\r\n"));
    EXPECT_THAT(got, Not(HasSubstr("no end")));
    // A missing file returns -1.
    EXPECT_EQ(displayTextFile("QUAYSIDE.NOT", TextMode::plain), -1);
}

TEST_F(CallerIo, LongLinesArriveInPiecesOf79AndCtrlZEndsTheFile) {
    // The 100 'w' arrive as pieces of 79 and 21. The Ctrl-Z byte ends the output, so "hidden" is
    // never sent.
    writeFile("QUAYSIDE.WEL", std::string(100, 'w') +
                                  "\r\nafter\r\n\x1a"
                                  "hidden\r\n");
    EXPECT_EQ(displayTextFile("QUAYSIDE.WEL", TextMode::plain), 0);
    flush();
    // A 79-character piece and its CR LF make one text longer than 79: the line gets
    // its own CR LF after the 79th character as well.
    EXPECT_EQ(modem->callerReceived,
              "\r\n" + std::string(79, 'w') + "\r\n\r\n" + std::string(21, 'w') + "\r\nafter\r\n");
}

TEST_F(CallerIo, MessageModeAsksBetweenMessagesNotAfterTheLast) {
    // Two messages, each ended by a line holding a single dot.
    writeFile("MAIL.QS", "first\r\n.\r\nsecond\r\n.\r\n");
    modem->step("({Y}/[N]) ", 0, "\r");
    EXPECT_EQ(displayTextFile("MAIL.QS", TextMode::messages), 0);
    flush();
    // The continue question follows the first message only. Each message is preceded by blank
    // lines and followed by one.
    EXPECT_EQ(modem->callerReceived,
              "\r\n\r\n\r\n\r\n\r\nfirst\r\n\r\n\t\tContinue? ({Y}/[N]) \r\n\r\n"
              "\r\n\r\n\r\n\r\nsecond\r\n\r\n");
}

TEST_F(CallerIo, HomeDirectoryTooLongForThePathMeansNoFile) {
    writeFile("QUAYSIDE.WEL", "hello\r\n");
    // The home directory joined with the file name is too long for the path, so the file is not
    // shown: the result is -1 and nothing reaches the caller.
    copyField(session.homeDir, "C:\\AVERYLONGDIRECTORYNAME\\THATDOESNOTFIT");
    EXPECT_EQ(displayTextFile("QUAYSIDE.WEL", TextMode::plain), -1);
    EXPECT_EQ(modem->callerReceived, "");
}

}  // namespace
