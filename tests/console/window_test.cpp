// Windows: what opening saves and closing restores (cells, text window, attribute, cursor),
// nesting, the 11th window and titles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "console/console_fixture.h"

namespace {
// Adds helpers to snapshot the whole screen, so a test can compare it byte for byte after windows
// close.
class WindowTest : public ConsoleTest {
  protected:
    // A screen where every cell differs, so any cell restored wrongly shows.
    static void paintPattern() {
        for (int row = 1; row <= screenRows; ++row) {
            for (int column = 1; column <= screenColumns; ++column) {
                // Both the attribute and the character change with row and column. Row 1 column 1
                // gets attribute 4 and 'C', and its right neighbour gets 5 and 'D'.
                putCell(row, column, (row * 3 + column) & 0xFF, 'A' + (row + column) % 26);
            }
        }
    }

    static void copyScreen(Cell* out) {
        // Copies all 25 by 80 cells from the memory that putCell writes into.
        std::memcpy(out, videoMemory(), sizeof(Cell) * screenRows * screenColumns);
    }

    static bool sameScreen(const Cell* expected) {
        return std::memcmp(expected, videoMemory(), sizeof(Cell) * screenRows * screenColumns) == 0;
    }
};

TEST_F(WindowTest, CloseRestoresCellsTextWindowAttributeAndCursor) {
    paintPattern();
    consoleTextAttr(0x1E);
    consoleGotoXY(33, 17);
    Cell before[screenRows * screenColumns];
    copyScreen(before);

    // The arguments are row, column, height and width, so the box covers rows 5 to 14 and columns
    // 10 to 69, as the text info below confirms.
    openWindow(5, 10, 10, 60, 0x07, 0x0F, 0);
    EXPECT_EQ(console.windowDepth, 0);
    TextInfo info;
    consoleGetTextInfo(&info);
    EXPECT_EQ(info.left, 10);
    EXPECT_EQ(info.top, 5);
    EXPECT_EQ(info.right, 69);
    EXPECT_EQ(info.bottom, 14);
    EXPECT_EQ(screenCell(5, 10).character, 0xC9);
    EXPECT_EQ(screenCell(14, 69).character, 0xBC);
    // Index 4 * 80 + 8 is row 5 column 9 in 0-based terms, the cell just left of the box.
    EXPECT_EQ(screenCell(5, 9).character, before[4 * 80 + 8].character);  // just outside

    // Text output now lives inside the box, relative to it.
    gotoRowCol(3, 4);
    consoleTextAttr(0x70);
    consoleWrite("inside");
    EXPECT_EQ(rowText(7).substr(12, 6), "inside");

    // Closing brings back every cell, the full-screen text window, the attribute 0x1E set before
    // opening, and the cursor at 33,17.
    closeWindow();
    EXPECT_EQ(console.windowDepth, -1);
    EXPECT_TRUE(sameScreen(before));
    consoleGetTextInfo(&info);
    EXPECT_EQ(info.left, 1);
    EXPECT_EQ(info.top, 1);
    EXPECT_EQ(info.right, 80);
    EXPECT_EQ(info.bottom, 25);
    EXPECT_EQ(info.attribute, 0x1E);
    EXPECT_EQ(consoleWhereX(), 33);
    EXPECT_EQ(consoleWhereY(), 17);
}

TEST_F(WindowTest, NestedWindowsRestoreInStackOrder) {
    paintPattern();
    Cell screen0[screenRows * screenColumns];
    copyScreen(screen0);
    openWindow(2, 2, 20, 70, 0x07, 0x07, 2);
    gotoRowCol(5, 6);
    consoleWrite("outer");
    Cell screen1[screenRows * screenColumns];
    copyScreen(screen1);
    int outerX = consoleWhereX(), outerY = consoleWhereY();

    // The inner window's stack entry keeps the outer window's state. Left 2 and right 71 come from
    // the outer box at column 2 with width 70.
    openWindow(4, 5, 5, 20, 0x17, 0x1F, 3);
    EXPECT_EQ(console.windowDepth, 1);
    // The inner window saved the outer window's rectangle and its cursor.
    EXPECT_EQ(console.windowStack[1].left, 2);
    EXPECT_EQ(console.windowStack[1].right, 71);
    EXPECT_EQ(console.windowStack[1].cursorX, outerX);
    EXPECT_EQ(console.windowStack[1].cursorY, outerY);
    EXPECT_EQ(console.windowStack[1].style, 3);
    EXPECT_EQ(console.windowStack[1].frameAttribute, 0x1F);

    closeWindow();
    EXPECT_TRUE(sameScreen(screen1));
    EXPECT_EQ(consoleWhereX(), outerX);
    EXPECT_EQ(consoleWhereY(), outerY);
    closeWindow();
    EXPECT_TRUE(sameScreen(screen0));
    EXPECT_EQ(console.windowDepth, -1);
}

TEST_F(WindowTest, EleventhWindowIsNotOpened) {
    // Each window is inset by one cell from the one before, and ten of them take the depth from 0
    // to 9.
    for (int i = 0; i < 10; ++i)
        openWindow(1 + i, 1 + i, 25 - 2 * i, 80 - 2 * i, 0x07, 0x07, 0);
    EXPECT_EQ(console.windowDepth, 9);
    Cell before[screenRows * screenColumns];
    copyScreen(before);
    TextInfo infoBefore, infoAfter;
    consoleGetTextInfo(&infoBefore);

    // An eleventh open changes neither the screen nor the text window, and the depth stays at 9.
    openWindow(12, 12, 3, 10, 0x70, 0x70, 4);
    EXPECT_EQ(console.windowDepth, 9);
    EXPECT_TRUE(sameScreen(before));
    consoleGetTextInfo(&infoAfter);
    EXPECT_EQ(infoAfter.left, infoBefore.left);
    EXPECT_EQ(infoAfter.top, infoBefore.top);

    // Its matching close closes the enclosing (10th) window.
    closeWindow();
    EXPECT_EQ(console.windowDepth, 8);
    // Closing every remaining window leaves row 1 blank again, as it was before the first window
    // opened.
    while (console.windowDepth >= 0)
        closeWindow();
    EXPECT_EQ(rowText(1), std::string(80, ' '));
}

TEST_F(WindowTest, CloseWithNoWindowOpenChangesNothing) {
    paintPattern();
    Cell before[screenRows * screenColumns];
    copyScreen(before);
    // With the depth at -1, a close changes neither the depth nor any cell.
    closeWindow();
    EXPECT_EQ(console.windowDepth, -1);
    EXPECT_TRUE(sameScreen(before));
}

TEST_F(WindowTest, TitlePositions) {
    openWindow(5, 10, 10, 60, 0x07, 0x07, 0);
    // The first argument chooses the place: 2 is centred, 0 is left and 1 is right. A last
    // argument of 0 puts the title on the top row (5), and 1 puts it on the bottom row (14).
    windowTitle(2, " Download ", 0x70, 0);
    // Centred between columns 10 and 69: 10 + (60 - 10) / 2 = 35.
    EXPECT_EQ(rowText(5).substr(34, 10), " Download ");
    EXPECT_EQ(screenCell(5, 35).attribute, 0x70);
    // The cell just before the title still holds the frame character of the top edge.
    EXPECT_EQ(screenCell(5, 34).character, 0xCD);

    windowTitle(0, "L", 0x07, 1);
    EXPECT_EQ(screenCell(14, 10).character, 'L');
    windowTitle(1, "R", 0x07, 1);
    EXPECT_EQ(screenCell(14, 69).character, 'R');

    Cell before[screenRows * screenColumns];
    copyScreen(before);
    // 3 is not one of the places, so nothing is drawn.
    windowTitle(3, "nothing", 0x07, 0);
    EXPECT_TRUE(sameScreen(before));
    closeWindow();
}

TEST_F(WindowTest, CursorVisibility) {
    // 0 hides the cursor and 1 shows it.
    setCursor(0);
    EXPECT_FALSE(consoleCursorShown());
    setCursor(1);
    EXPECT_TRUE(consoleCursorShown());
    setCursor(5);  // not a shape the host uses: no change
    EXPECT_TRUE(consoleCursorShown());
}
}  // namespace
