// The operator's line editors with injected keys: accepted characters, the last place of a
// full field, backspace, extended keys, and Alt+C opening the shell from localReadLine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/console.h"
#include "platform/screen/keyboard.h"

namespace {
// Builds an extended key in the form the keyboard injector takes: a NUL byte followed by the scan
// code, so ext(72) is the two bytes 0 and 72.
std::string ext(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
}
const std::string altC = ext(46);

// Set by fakeShell and cleared in SetUp, so each test counts only the shell runs it caused itself.
int shellRuns = 0;
std::string rowOneDuringShell;

// Stands in for the shell runner. It counts the call and copies row 1 as it is at that moment, so
// a test can check what was painted before the shell ran.
int fakeShell(const char*) {
    ++shellRuns;
    char text[81];
    screenRowText(1, text);
    rowOneDuringShell = text;
    return 0;
}

class LocalInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        consoleReset();
        setShellRunner(fakeShell);
        shellRuns = 0;
        rowOneDuringShell.clear();
    }
    void TearDown() override { consoleReset(); }

    // Returns the cells of row 5 from column 10 onwards (index 9 of the row text), which is where
    // every test puts the cursor before reading.
    static std::string inputCells(int length) {
        char text[81];
        screenRowText(5, text);
        return std::string(text).substr(9, length);
    }
};

// One editing scenario run through both editors. cursorX is a 1-based column, so three characters
// typed from column 10 leave the cursor at 13.
struct EditCase {
    const char* name;
    std::string keys;
    int maxLen;
    const char* text;    // the buffer afterwards
    const char* screen;  // the cells from the input's start
    int cursorX;         // where the cursor ends
};

// Each screen string is one cell longer than the text, so it proves the cell after the text is
// blank. For example, "ab  " after a backspace shows the erased 'c' was cleared on screen.
const EditCase editCases[] = {
    {"plain", "abc\r", 12, "abc", "abc ", 13},
    {"backspace", "abc\b\r", 12, "ab", "ab  ", 12},
    {"backspace at the start", "\b\bx\r", 12, "x", "x ", 11},
    {"backspace to empty", "a\b\b\r", 12, "", "  ", 10},
    {"typing past the end replaces the last", "abcdef\r", 3, "abf", "abf ", 12},
    {"full field clears its last in place", "abcd\b\r", 3, "ab", "ab  ", 12},
    {"then steps back", "abc\b\b\r", 3, "a", "a   ", 11},
    {"one-place answer", "yn\r", 1, "n", "n ", 10},
    {"tilde and controls ignored", "a~\x01\t\x1b\x7f}b\r", 12, "a}b", "a}b ", 13},
    {"high codes ignored",
     "a\xb0\xfe"
     "b\r",
     12, "ab", "ab ", 12},
    {"cursor and function keys ignored", ext(72) + "a" + ext(59) + ext(75) + "b\r", 12, "ab", "ab ",
     12},
};

// The loop replaces SetUp for every case, so the console and the shell runner are prepared again
// before each run.
TEST_F(LocalInputTest, ReadLineAndReadFieldEditTheSameWay) {
    for (bool field : {false, true}) {
        for (const EditCase& c : editCases) {
            consoleReset();
            setShellRunner(fakeShell);
            consoleGotoXY(10, 5);
            keyboardInject(c.keys);
            char buffer[64];
            std::fill(buffer, buffer + sizeof buffer, 'J');  // junk beyond the text shows
            if (field) {
                localReadField(c.maxLen, buffer);
            } else {
                localReadLine(c.maxLen, buffer);
            }
            EXPECT_STREQ(buffer, c.text) << c.name << (field ? " (field)" : " (line)");
            EXPECT_EQ(inputCells(static_cast<int>(std::string(c.screen).size())), c.screen)
                << c.name;
            EXPECT_EQ(consoleWhereX(), c.cursorX) << c.name;
            EXPECT_EQ(consoleWhereY(), 5) << c.name;
            // Every case ends with Enter as its last key, so a key still waiting means an editor
            // returned before reading all of its input.
            EXPECT_FALSE(keyWaiting()) << c.name << ": keys left over";
        }
    }
}

// Row 20 is written before the shell opens. After input returns, that row must still hold its text
// and no window may be left open (depth -1).
TEST_F(LocalInputTest, AltCOpensTheShellFromReadLineAndInputContinues) {
    putText(20, 1, 0x07, "the screen beneath");
    consoleGotoXY(10, 5);
    keyboardInject("ab" + altC + "c\r");
    char buffer[13];
    localReadLine(12, buffer);
    EXPECT_EQ(shellRuns, 1);
    // The prompt is checked from the copy fakeShell made while it ran, not from the screen after
    // input ends.
    EXPECT_EQ(rowOneDuringShell.substr(0, 36), "Type EXIT to return to program . . .");
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(inputCells(4), "abc ");
    EXPECT_EQ(console.windowDepth, -1);
    char row20[81];
    screenRowText(20, row20);
    EXPECT_EQ(std::string(row20).substr(0, 18), "the screen beneath");
}

// In a one-place field the Alt+C key is ignored like any other extended key. 'a' is then replaced
// by 'b', and the shell never runs.
TEST_F(LocalInputTest, AltCDoesNothingInReadField) {
    consoleGotoXY(10, 5);
    keyboardInject("a" + altC + "b\r");
    char buffer[2];
    localReadField(1, buffer);
    EXPECT_EQ(shellRuns, 0);
    EXPECT_STREQ(buffer, "b");
}
}  // namespace
