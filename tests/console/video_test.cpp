// Direct video: the exact cells written by putText, putCentred, fillArea and drawBox.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/console_fixture.h"

namespace {
using VideoTest = ConsoleTest;

// The start column works out as left + (right - left + 1 - length) / 2, truncated. For 1..80 with
// 18 characters that is 1 + 62 / 2 = 32; with 19 characters it is 1 + 61 / 2 = 31; for 10..69 with
// 5 characters it is 10 + 55 / 2 = 37.
TEST_F(VideoTest, PutCentredStartColumnTruncatesTowardsZero) {
    struct Case {
        int left, right, length, startColumn;
    };
    const Case cases[] = {
        {1, 80, 18, 32}, {1, 80, 19, 31}, {1, 80, 80, 1}, {10, 69, 5, 37}, {10, 69, 60, 10},
    };
    for (const Case& c : cases) {
        consoleReset();
        std::string text(c.length, 'x');
        // The first character is marked 'A' so the column where the text starts can be found.
        text.front() = 'A';
        putCentred(10, c.left, c.right, 0x1E, text.c_str());
        EXPECT_EQ(screenCell(10, c.startColumn).character, 'A')
            << c.left << ".." << c.right << " length " << c.length;
        EXPECT_EQ(screenCell(10, c.startColumn).attribute, 0x1E);
        // The cell just left of the start must stay blank. Column 1 has no left neighbour, so that
        // check is skipped there.
        if (c.startColumn > 1) {
            EXPECT_EQ(screenCell(10, c.startColumn - 1).character, ' ');
        }
    }
}

TEST_F(VideoTest, OverLongCentredTextStartsAtTheTopLeftCorner) {
    // 82 characters between columns 1 and 80: start column 0 is off the screen.
    std::string text = "B" + std::string(80, '-') + "E";
    // The start column works out as 1 + (80 - 82) / 2 = 0. The text therefore begins at row 1
    // column 1, its last two characters run on into row 2, and row 12 stays blank.
    putCentred(12, 1, 80, 0x07, text.c_str());
    EXPECT_EQ(rowText(1), text.substr(0, 80));
    EXPECT_EQ(rowText(2).substr(0, 3), "-E ");
    EXPECT_EQ(rowText(12), std::string(80, ' '));
}

TEST_F(VideoTest, PutTextRunsOnIntoTheNextRowAndStopsAtTheScreenEnd) {
    // Starting at column 78, "ABC" fills columns 78 to 80 and "DE" continues at column 1 of the
    // next row, in the same attribute.
    putText(3, 78, 0x4F, "ABCDE");
    EXPECT_EQ(rowText(3).substr(77), "ABC");
    EXPECT_EQ(rowText(4).substr(0, 3), "DE ");
    EXPECT_EQ(screenCell(4, 2).attribute, 0x4F);

    // Past the last cell nothing more is written (and nothing beyond the screen).
    putText(25, 79, 0x07, "XYZ");
    // Row 25 from column 79 has room for two cells, so 'Z' is dropped rather than wrapped to row
    // 1.
    EXPECT_EQ(rowText(25).substr(78), "XY");
    EXPECT_EQ(rowText(1)[0], ' ');
}

TEST_F(VideoTest, DirectWritesNeverMoveTheCursor) {
    // The cursor is placed first, so any of the five direct writes that moved it would show in the
    // checks below.
    consoleGotoXY(7, 9);
    putCell(20, 20, 0x07, 'q');
    putText(2, 2, 0x07, "text");
    fillArea(5, 5, 3, 3, 0x07, '#');
    drawBox(10, 10, 4, 6, 0x07, 0x07, 2);
    EXPECT_EQ(consoleWhereX(), 7);
    EXPECT_EQ(consoleWhereY(), 9);
}

TEST_F(VideoTest, PositionOutsideTheScreenIsTheTopLeftCell) {
    // Each position is one step outside the 80 by 25 screen, on one of its four sides, and each
    // one lands on row 1 column 1.
    const int positions[][2] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}};  // column, row
    for (const auto& p : positions) {
        consoleReset();
        putCell(p[1], p[0], 0x70, '*');
        EXPECT_EQ(screenCell(1, 1).character, '*') << p[0] << "," << p[1];
        EXPECT_EQ(screenCell(1, 1).attribute, 0x70);
    }
}

TEST_F(VideoTest, FillAreaWritesItsRectangleOnly) {
    fillArea(4, 10, 2, 3, 0x2A, 0xB1);
    // The loop also checks a one-cell ring around the 2 by 3 rectangle at row 4 column 10, so a
    // write one place too far on any side fails. Cells outside keep the blank in attribute 0x07
    // that the reset screen holds.
    for (int row = 3; row <= 6; ++row) {
        for (int column = 9; column <= 13; ++column) {
            bool inside = row >= 4 && row <= 5 && column >= 10 && column <= 12;
            Cell cell = screenCell(row, column);
            EXPECT_EQ(cell.character, inside ? 0xB1 : ' ') << row << "," << column;
            EXPECT_EQ(cell.attribute, inside ? 0x2A : 0x07) << row << "," << column;
        }
    }
    char before[81], after[81];
    screenRowText(1, before);
    // A height of zero and a negative width each write nothing, so row 1 is unchanged.
    fillArea(1, 1, 0, 5, 0x70, 'x');
    fillArea(1, 1, 5, -1, 0x70, 'x');
    screenRowText(1, after);
    EXPECT_STREQ(before, after);
}

TEST_F(VideoTest, DoubleLineBoxCells) {
    // The frame cells take the second attribute, 0x4E, and the interior takes the first, 0x1F. The
    // columns on either side of the six-wide box stay blank.
    drawBox(5, 10, 4, 6, 0x1F, 0x4E, 0);
    const char* expected[] = {"\xC9\xCD\xCD\xCD\xCD\xBB", "\xBA    \xBA", "\xBA    \xBA",
                              "\xC8\xCD\xCD\xCD\xCD\xBC"};
    for (int line = 0; line < 4; ++line) {
        EXPECT_EQ(rowText(5 + line).substr(9, 6), expected[line]) << "line " << line;
        EXPECT_EQ(rowText(5 + line)[8], ' ');
        EXPECT_EQ(rowText(5 + line)[15], ' ');
    }
    EXPECT_EQ(screenCell(5, 10).attribute, 0x4E);  // frame
    EXPECT_EQ(screenCell(6, 15).attribute, 0x4E);
    EXPECT_EQ(screenCell(6, 11).attribute, 0x1F);  // interior
    EXPECT_EQ(screenCell(7, 14).attribute, 0x1F);
}

TEST_F(VideoTest, BoxStylesAndTheirEdges) {
    // Style 6 uses all eight codes differently enough to catch an edge drawn out of order.
    drawBox(2, 2, 3, 3, 0x07, 0x07, 6);
    EXPECT_EQ(rowText(2).substr(1, 3), "\xDB\xDF\xDB");
    EXPECT_EQ(rowText(3).substr(1, 3), "\xDD \xDE");
    EXPECT_EQ(rowText(4).substr(1, 3), "\xDB\xDC\xDB");

    // Out-of-range styles draw the double line.
    drawBox(10, 2, 3, 3, 0x07, 0x07, 12);
    drawBox(10, 10, 3, 3, 0x07, 0x07, -1);
    // Both out-of-range styles put the same top-left character as style 0 in the test above.
    EXPECT_EQ(screenCell(10, 2).character, 0xC9);
    EXPECT_EQ(screenCell(10, 10).character, 0xC9);
}

TEST_F(VideoTest, StyleElevenIsBlankInTheFillAttribute) {
    // Style 11 draws even its frame cells in the fill attribute, so the whole 5 by 10 rectangle is
    // blanks in 0x17.
    drawBox(3, 3, 5, 10, 0x17, 0x4F, 11);
    for (int row = 3; row <= 7; ++row) {
        for (int column = 3; column <= 12; ++column) {
            EXPECT_EQ(screenCell(row, column).character, ' ');
            EXPECT_EQ(screenCell(row, column).attribute, 0x17) << row << "," << column;
        }
    }
    // Style 1 is blank too, but its frame keeps the frame attribute.
    drawBox(10, 3, 3, 3, 0x17, 0x4F, 1);
    EXPECT_EQ(screenCell(10, 3).attribute, 0x4F);
    EXPECT_EQ(screenCell(11, 4).attribute, 0x17);
}

TEST_F(VideoTest, MakeAttrAndVideoInit) {
    // Background goes in the high four bits and foreground in the low four, so foreground 14 on
    // background 4 gives 0x4E.
    EXPECT_EQ(makeAttr(7, 0), 0x07);
    EXPECT_EQ(makeAttr(15, 1), 0x1F);
    EXPECT_EQ(makeAttr(14, 4), 0x4E);
    // videoInit leaves no window open, and points the video segment at the same buffer the tests
    // read through videoMemory.
    videoInit();
    EXPECT_EQ(console.videoMode, 3);
    EXPECT_EQ(console.windowDepth, -1);
    EXPECT_EQ(console.videoSegment, videoMemory());
}
}  // namespace
