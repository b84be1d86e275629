// The message editor's text entry: word wrap, backspace, the last line, bad input and
// the time-out, typed through the in-memory line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mail/mail.h"
#include "mail_line.h"
#include "platform/screen/keyboard.h"

namespace {

using ::testing::HasSubstr;

// One row for wrapLastWord: a full line, the part that stays on it, and the part moved to the next
// line.
struct WrapCase {
    const char* name;
    std::string line;   // a full line as typed
    std::string kept;   // what stays on it
    std::string moved;  // what starts the next line
};

void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << c.name;
}

// wrapLastWord works only on the two buffers, so no line fixture is needed.
class WrapLastWord : public ::testing::TestWithParam<WrapCase> {};

// The return value is the length of the moved text. For "world" after 64 a's and a space it is 5,
// and the line is cut to end at the space.
TEST_P(WrapLastWord, MovesThePartialWord) {
    const WrapCase& c = GetParam();
    // 80 bytes hold a 70-column line plus its terminator.
    char line[80] = {};
    char next[80] = {};
    std::strcpy(line, c.line.c_str());
    EXPECT_EQ(wrapLastWord(line, next), static_cast<int>(c.moved.size()));
    EXPECT_EQ(std::string(line), c.kept);
    EXPECT_EQ(std::string(next), c.moved);
}

// In NoBreakInTheLastTwenty, 49 a's, a space and 20 b's make 70 characters. The space is the 21st
// from the end, so nothing moves. BreakExactlyTwentyBack puts the space 20th from the end, and the
// 19 b's move. The hyphen and period cases show the break character stays on the kept line.
const std::string a49 = std::string(49, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, WrapLastWord,
    ::testing::Values(
        WrapCase{"WordAfterSpace", std::string(64, 'a') + " world", std::string(64, 'a') + " ",
                 "world"},
        WrapCase{"BreakCharacterLast", std::string(69, 'a') + " ", std::string(69, 'a') + " ", ""},
        WrapCase{"HyphenIsABreak", std::string(60, 'a') + " well-know",
                 std::string(60, 'a') + " well-", "know"},
        WrapCase{"PunctuationIsABreak", std::string(62, 'a') + ",etc.abc",
                 std::string(62, 'a') + ",etc.", "abc"},
        WrapCase{"ApostropheStaysInTheWord", std::string(64, 'a') + " won't",
                 std::string(64, 'a') + " ", "won't"},
        // Twenty letters back reach the space only because the apostrophe does not count.
        WrapCase{"ApostropheDoesNotCountTowardsTheLookBack", a49 + " " + "abcdefghi'jklmnopqr",
                 a49 + " ", "abcdefghi'jklmnopqr"},
        WrapCase{"NoBreakInTheLastTwenty", a49 + " " + std::string(20, 'b'),
                 a49 + " " + std::string(20, 'b'), ""},
        WrapCase{"BreakExactlyTwentyBack", std::string(50, 'a') + " " + std::string(19, 'b'),
                 std::string(50, 'a') + " ", std::string(19, 'b')},
        WrapCase{"NoBreakAtAll", std::string(70, 'x'), std::string(70, 'x'), ""},
        WrapCase{"ShortLineWithoutBreak", "abc", "abc", ""}),
    [](const ::testing::TestParamInfo<WrapCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

// One row for messageInput: the typed bytes, the returned index of the last line (-1 when the
// first line is empty), the expected lines and the expected echo.
struct InputCase {
    const char* name;
    std::string typed;
    int result;
    std::vector<std::string> lines;  // lines 0 to result
    std::string toCaller;            // "" when not compared
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageInput : public MailLine, public ::testing::WithParamInterface<InputCase> {};

TEST_P(MessageInput, TypesTheMessage) {
    const InputCase& c = GetParam();
    line->feed(c.typed);
    // The message width and a 60000 ms silence limit, the same in every test here.
    EXPECT_EQ(messageInput(messageWidth, 60000), c.result);
    for (size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(std::string(session.messageLines[i]), c.lines[i]) << "line " << i + 1;
    if (!c.toCaller.empty()) {
        EXPECT_EQ(sent(), c.toCaller);
    }
}

std::string lines(int count, const std::string& text) {
    std::string typed;
    for (int i = 0; i < count; ++i)
        typed += text + "\r";
    return typed;
}

// Backspace, space, backspace per character: the echo that erases one character on the caller's
// screen.
std::string rubOuts(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += "\b \b";
    return bytes;
}

const std::string b69 = std::string(69, 'b');
// "word " is repeated 1000 times, 5000 characters, far more than twenty lines hold. Fourteen
// repeats make one 70-column line, the two rows checked below.
const std::string words = [] {
    std::string text;
    while (text.size() < 5000)
        text += "word ";
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, MessageInput,
    ::testing::Values(
        InputCase{"TwoLines",
                  "Hello\rWorld\r\r",
                  1,
                  {"Hello", "World"},
                  " 1[Hello\r\n 2[World\r\n 3[\r\n"},
        InputCase{"EmptyFirstLineEndsAtOnce", "\r", -1, {}, " 1[\r\n"},
        InputCase{
            "WordCrossingColumnSeventyMovesWhole",
            std::string(64, 'a') + " world!\r\r",
            1,
            {std::string(64, 'a') + " ", "world!"},
            " 1[" + std::string(64, 'a') + " world" + rubOuts(5) + "\r\n 2[world!\r\n" + " 3[\r\n"},
        InputCase{"HyphenatedWordSplitsAfterTheHyphen",
                  std::string(60, 'a') + " well-known\r\r",
                  1,
                  {std::string(60, 'a') + " well-", "known"},
                  ""},
        InputCase{"NoBreakKeepsTheFullLine",
                  std::string(70, 'a') + "b\r\r",
                  1,
                  {std::string(70, 'a'), "b"},
                  " 1[" + std::string(70, 'a') + "\r\n 2[b\r\n 3[\r\n"},
        // Apostrophes do not count towards the look-back: the whole word moves, and the
        // caller's screen is rubbed out for every character of it.
        InputCase{"ApostrophesStretchTheWrap",
                  "a " + std::string(67, '\'') + "b\r\r",
                  1,
                  {"a ", std::string(67, '\'') + "b"},
                  " 1[a " + std::string(67, '\'') + "b" + rubOuts(68) + "\r\n 2[" +
                      std::string(67, '\'') + "b\r\n 3[\r\n"},
        InputCase{"BackspaceAtTheStartOfALine", "\bab\b\r\r", 0, {"a"}, " 1[ \bab\b \b\r\n 2[\r\n"},
        InputCase{"ControlBytesAndHighBytesIgnored",
                  std::string("a\x01\x1b\x7f\xff\x80"
                              "b\t\r\r"),
                  0,
                  {"ab"},
                  " 1[ab\r\n 2[\r\n"},
        InputCase{"TwentiethLineEndsTheInput", lines(20, "x") + "more\r", 19,
                  std::vector<std::string>(20, "x"), ""},
        // On line 20 the 70th column takes every further character; backspace there
        // removes it in place.
        InputCase{"LastColumnOfTheLastLine",
                  lines(19, "x") + b69 + "bc\bd\r",
                  19,
                  {"x", "x", "x", "x", "x", "x", "x", "x", "x", "x",
                   "x", "x", "x", "x", "x", "x", "x", "x", "x", b69 + "d"},
                  ""},
        InputCase{"ThousandsOfCharactersFillTwentyLines",
                  words + "\r",
                  19,
                  {"word word word word word word word word word word word word word word ",
                   "word word word word word word word word word word word word word word "},
                  ""}),
    [](const ::testing::TestParamInfo<InputCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

TEST_F(MailLine, LastColumnEchoReplacesAndRubsOut) {
    line->feed(lines(19, "x") + b69 + "bc\bd\r");
    ASSERT_EQ(messageInput(messageWidth, 60000), 19);
    std::string toCaller = sent();
    // "b" takes column 70. "c" replaces it, echoed as backspace and "c". The backspace rubs it
    // out, and "d" takes its place.
    EXPECT_THAT(toCaller, HasSubstr("20[" + b69 + "b\bc\b \bd\r\n")) << toCaller;
}

// The time-out ends the line as ENTER would have, with its line end, before giving up.
TEST_F(MailLine, SilenceEndsTheInputAfterAMinuteFromTheLastKey) {
    modem->step("", 30000, "abc");
    int64_t start = elapsedMs();
    EXPECT_EQ(messageInput(messageWidth, 60000), -1);
    // 90000 ms is the 30000 ms before "abc" arrives plus the full 60000 ms limit counted from that
    // last key; 5 ms is allowed either way.
    EXPECT_NEAR(static_cast<double>(elapsedMs() - start), 90000, 5);
    EXPECT_EQ(sent(), " 1[abc\r\n");
}

// The operator writes at the console: nothing goes to the line, and what arrives there
// (a caller's RING) is not the operator's typing.
TEST_F(MailLine, LocalModeNeitherSendsToNorReadsTheLine) {
    // In local mode the bytes fed to the line, including "RING", must not be taken as typing. Only
    // the injected keys make the message, and nothing is sent to the line.
    session.localMode = true;
    line->feed("\r\nRING\r\n");
    keyboardInject("Hi\r\r");
    EXPECT_EQ(messageInput(messageWidth, 60000), 0);
    EXPECT_STREQ(session.messageLines[0], "Hi");
    EXPECT_EQ(sent(), "");
}

}  // namespace
