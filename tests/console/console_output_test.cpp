// Console text output inside the current text window: wrap, scroll, control characters,
// rectangles to and from memory, and reports reaching standard output without a painter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/console_fixture.h"

namespace {
using ConsoleOutputTest = ConsoleTest;

// consoleWindow takes left, top, right, bottom, so here columns 11–15 of rows 10–12; rowText is
// 0-based, hence substr(10, 5) for those columns, while putText takes row first, then column.
TEST_F(ConsoleOutputTest, WrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
    putText(9, 1, 0x07, "above the window");
    putText(13, 30, 0x07, "below");
    putText(10, 1, 0x07, "LEFT");   // beside the window, must not scroll with it
    consoleWindow(11, 10, 15, 12);  // 5 columns, 3 rows
    consoleTextAttr(0x1F);
    // "abcdefgh" fills five places and wraps, so "fgh" starts the second window row; the newline
    // then returns to the window's first column on the third row for "1234".
    consoleWrite("abcdefgh\n1234");
    EXPECT_EQ(rowText(10).substr(10, 5), "abcde");
    EXPECT_EQ(rowText(11).substr(10, 5), "fgh  ");
    EXPECT_EQ(rowText(12).substr(10, 5), "1234 ");
    // The last place of the bottom line filled: the window scrolls at once.
    consoleWrite("5");
    EXPECT_EQ(rowText(10).substr(10, 5), "fgh  ");
    EXPECT_EQ(rowText(11).substr(10, 5), "12345");
    EXPECT_EQ(rowText(12).substr(10, 5), "     ");
    EXPECT_EQ(screenCell(12, 12).attribute, 0x1F);  // blank line in the text attribute
    consoleWrite("Z");
    EXPECT_EQ(rowText(12).substr(10, 5), "Z    ");
    // Window-relative: Z sits in window column 1 of window row 3, so the cursor stands at column
    // 2, row 3.
    EXPECT_EQ(consoleWhereX(), 2);
    EXPECT_EQ(consoleWhereY(), 3);
    EXPECT_EQ(rowText(9).substr(0, 16), "above the window");
    EXPECT_EQ(rowText(10).substr(0, 4), "LEFT");
    EXPECT_EQ(rowText(13).substr(29, 5), "below");
}

// No window is set after the reset, so the whole screen is the window and row 1 starts at column
// 1.
TEST_F(ConsoleOutputTest, ControlCharacters) {
    consoleWrite("abc\rX");
    EXPECT_EQ(rowText(1).substr(0, 3), "Xbc");
    consoleWrite("\b\bY");
    EXPECT_EQ(rowText(1).substr(0, 3), "Ybc");  // no further left than column 1
    consoleWrite("\tT");
    // After Y the cursor is at column 2; a tab moves it to column 9 and T leaves it at 10, then
    // two tabs go 10 → 17 → 25: stops fall every eight columns from 1.
    EXPECT_EQ(consoleWhereX(), 10);
    EXPECT_EQ(screenCell(1, 9).character, 'T');
    consoleWrite("\t\tU");
    EXPECT_EQ(screenCell(1, 25).character, 'U');
    // screenTakeBell reports the bell and clears it, so only the first call after "\a" is true.
    EXPECT_FALSE(screenTakeBell());
    consoleWrite("\a");
    EXPECT_TRUE(screenTakeBell());
    EXPECT_FALSE(screenTakeBell());
    EXPECT_EQ(consoleWhereX(), 26);  // the bell takes no place
    consoleWrite("\nnext");
    EXPECT_EQ(rowText(2).substr(0, 4), "next");
}

// Writing the screen's last cell scrolls the whole screen at once: "last line" moves up to row 24,
// row 25 turns blank, and the cursor stays on row 25.
TEST_F(ConsoleOutputTest, FullScreenScrollsAtTheBottomRight) {
    consoleGotoXY(1, 25);
    consoleWrite("last line");
    consoleGotoXY(80, 25);
    consoleWrite("!");
    EXPECT_EQ(rowText(24).substr(0, 9), "last line");
    EXPECT_EQ(rowText(24)[79], '!');
    EXPECT_EQ(rowText(25), std::string(80, ' '));
    EXPECT_EQ(consoleWhereY(), 25);
}

// Each refused call leaves the window and cursor as they were: a zero left edge, a right edge past
// 80, and a left edge beyond the right. In the 16-by-6 window, column 17 and row 7 are both out of
// range.
TEST_F(ConsoleOutputTest, WindowAndCursorOutsideTheScreenAreRefused) {
    consoleWindow(5, 5, 20, 10);
    consoleGotoXY(3, 3);
    consoleWindow(0, 1, 10, 10);
    consoleWindow(10, 1, 81, 10);
    consoleWindow(20, 5, 10, 10);
    TextInfo info;
    consoleGetTextInfo(&info);
    EXPECT_EQ(info.left, 5);
    EXPECT_EQ(info.right, 20);
    consoleGotoXY(17, 1);  // the window is 16 wide
    consoleGotoXY(1, 7);
    EXPECT_EQ(consoleWhereX(), 3);
    EXPECT_EQ(consoleWhereY(), 3);
}

TEST_F(ConsoleOutputTest, RectanglesToAndFromMemory) {
    putText(3, 4, 0x1E, "ab");
    putText(4, 4, 0x2F, "cd");
    uint8_t saved[8];
    // Column-first here: columns 4–5 of rows 3–4, stored row by row as character-then-attribute
    // pairs, 2 × 2 cells × 2 bytes = 8.
    consoleGetText(4, 3, 5, 4, saved);
    const uint8_t expected[8] = {'a', 0x1E, 'b', 0x1E, 'c', 0x2F, 'd', 0x2F};
    EXPECT_EQ(0, memcmp(saved, expected, 8));
    consolePutText(70, 20, 71, 21, saved);
    EXPECT_EQ(rowText(20).substr(69, 2), "ab");
    EXPECT_EQ(rowText(21).substr(69, 2), "cd");
    EXPECT_EQ(screenCell(21, 71).attribute, 0x2F);
}

// Only window rows 2–3 are cleared, filled with blanks in the current text attribute, and the
// cursor goes to the window's top-left corner.
TEST_F(ConsoleOutputTest, ClearScreenClearsTheWindowOnly) {
    putText(1, 1, 0x07, "keep");
    consoleWindow(1, 2, 80, 3);
    consoleTextAttr(0x17);
    consoleWrite("gone");
    consoleClearScreen();
    EXPECT_EQ(rowText(1).substr(0, 4), "keep");
    EXPECT_EQ(rowText(2).substr(0, 4), "    ");
    EXPECT_EQ(screenCell(2, 1).attribute, 0x17);
    EXPECT_EQ(consoleWhereX(), 1);
    EXPECT_EQ(consoleWhereY(), 1);
}

TEST_F(ConsoleOutputTest, ReportGoesToTheCellsAndToStandardOutputWithoutAPainter) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Flushed before the redirect so earlier buffered output does not land in the pipe, and again
    // afterwards so the report is in the pipe before stdout is restored.
    fflush(stdout);
    int savedStdout = dup(STDOUT_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    consoleReport("Config file error occurred\n%s %d\n", "line", 7);
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    close(pipeFds[1]);
    // Reading at most 127 bytes into a zeroed buffer leaves a terminator for EXPECT_STREQ; the
    // write end is closed first, so the read cannot block waiting for more.
    char got[128] = {};
    ssize_t count = read(pipeFds[0], got, sizeof got - 1);
    close(pipeFds[0]);
    ASSERT_GT(count, 0);
    EXPECT_STREQ(got, "Config file error occurred\nline 7\n");
    EXPECT_EQ(rowText(1).substr(0, 26), "Config file error occurred");
    EXPECT_EQ(rowText(2).substr(0, 6), "line 7");
}
}  // namespace
