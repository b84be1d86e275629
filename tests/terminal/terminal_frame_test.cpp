// The frame diff and the CP437 table: cells in, the bytes a terminal is sent out.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal.h"

namespace {

std::string utf8(uint8_t code) {
    char out[4];
    return std::string(out, cp437ToUtf8(code, out));
}

TEST(Cp437, GlyphsAsUtf8) {
    struct Case {
        uint8_t code;
        const char* text;
    };
    const Case cases[] = {
        {0x00, " "},      {0x01, "\u263A"}, {'A', "A"},       {0x7F, "\u2302"}, {0x80, "\u00C7"},
        {0xB0, "\u2591"}, {0xB3, "\u2502"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDB, "\u2588"},
        {0xE1, "\u00DF"}, {0xF9, "\u2219"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(c.code), c.text) << int(c.code);
}

TEST(TerminalFrame, OnlyChangedCellsAreWritten) {
    TerminalFrame shown{};
    for (Cell& cell : shown.cells)
        cell = {' ', 0x07};
    shown.cursorShown = true;
    shown.cursorRow = shown.cursorColumn = 1;
    TerminalFrame next = shown;
    std::string out;
    terminalFrameDiff(shown, next, false, out);
    EXPECT_EQ(out, "");

    // A run of two changed cells needs one move; a cell elsewhere needs another, and the
    // colour is switched only when it changes.
    next.cells[4 * 80 + 9] = {'H', 0x1E};
    next.cells[4 * 80 + 10] = {0xC9, 0x1E};
    next.cells[24 * 80 + 79] = {'!', 0xCF};
    next.cursorRow = 5;
    next.cursorColumn = 12;
    terminalFrameDiff(shown, next, false, out);
    EXPECT_EQ(out,
              "\033[?25l"
              "\033[5;10H\033[0;93;44mH\u2554"
              "\033[25;80H\033[0;97;101m!"
              "\033[5;12H\033[?25h");

    // Only the cursor changes: it is moved or hidden, no cells.
    shown = next;
    next.cursorColumn = 13;
    out.clear();
    terminalFrameDiff(shown, next, false, out);
    EXPECT_EQ(out, "\033[5;13H\033[?25h");
    next.cursorShown = false;
    out.clear();
    terminalFrameDiff(shown, next, false, out);
    EXPECT_EQ(out, "\033[?25l");
}

TEST(TerminalFrame, PcColoursAsSgr) {
    EXPECT_EQ(terminalAttributeSgr(0x07), "\033[0;37;40m");
    EXPECT_EQ(terminalAttributeSgr(0x1F), "\033[0;97;44m");
    EXPECT_EQ(terminalAttributeSgr(0x4E), "\033[0;93;41m");
    EXPECT_EQ(terminalAttributeSgr(0x83), "\033[0;36;100m");
    EXPECT_EQ(terminalAttributeSgr(0x68), "\033[0;90;43m");
}

}  // namespace
