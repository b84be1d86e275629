// Direct video: cells written straight into video memory at a write position, with the
// frame character sets of the boxes.
#include <cstring>

#include "console/console.h"

const uint8_t BoxStyle[boxStyleCount][8] = {
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // double line
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank, in the frame colour
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // single line
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // double across, single down
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // full block
    {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB},  // blocks, half blocks top and bottom
    {0xDB, 0xDF, 0xDB, 0xDD, 0xDE, 0xDB, 0xDC, 0xDB},  // half blocks on all four edges
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // dark shade
    {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A},  // asterisks
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank, in the fill colour
};

namespace {
constexpr int screenCells = screenRows * screenColumns;

// Writes one cell and moves on. The write position runs from one row into the next; past
// the last cell of the screen nothing more is written.
void writeCell(int attribute, int character) {
    if (console.writePosition >= screenCells) return;
    console.videoSegment[console.writePosition] = {static_cast<uint8_t>(character),
                                                   static_cast<uint8_t>(attribute)};
    ++console.writePosition;
}
}  // namespace

void videoInit() {
    console.windowDepth = -1;
    TextInfo info;
    consoleGetTextInfo(&info);
    console.videoMode = info.videoMode;
    // One colour video memory here; the monochrome adapter's segment has no stand-in.
    console.videoSegment = videoMemory();
    console.writePosition = 0;
}

void videoPosition(int column, int row) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns) {
        console.writePosition = 0;
        return;
    }
    console.writePosition = (row - 1) * screenColumns + (column - 1);
}

void putCell(int row, int column, int attribute, int character) {
    videoPosition(column, row);
    writeCell(attribute, character);
}

void putText(int row, int column, int attribute, const char* text) {
    videoPosition(column, row);
    for (const char* p = text; *p != '\0'; ++p)
        writeCell(attribute, static_cast<uint8_t>(*p));
}

void putCentred(int row, int left, int right, int attribute, const char* text) {
    int length = static_cast<int>(std::strlen(text));
    // Truncates towards zero: an over-long text starts left of the span (or off the screen).
    putText(row, left + (right - left + 1 - length) / 2, attribute, text);
}

void fillArea(int row, int column, int height, int width, int attribute, int character) {
    if (height <= 0 || width <= 0) return;
    for (int line = 0; line < height; ++line) {
        videoPosition(column, row + line);
        for (int i = 0; i < width; ++i)
            writeCell(attribute, character);
    }
}

void drawBox(int top, int left, int height, int width, int fillAttribute, int frameAttribute,
             int style) {
    // Nobody draws a box without an inside edge; such a box is not drawn at all.
    if (height < 2 || width < 2) return;
    if (style == 11) frameAttribute = fillAttribute;
    if (style < 0 || style >= boxStyleCount) style = 0;
    const uint8_t* codes = BoxStyle[style];
    int right = left + width - 1;
    int bottom = top + height - 1;
    putCell(top, left, frameAttribute, codes[0]);
    fillArea(top, left + 1, 1, width - 2, frameAttribute, codes[1]);
    putCell(top, right, frameAttribute, codes[2]);
    fillArea(top + 1, left, height - 2, 1, frameAttribute, codes[3]);
    fillArea(top + 1, right, height - 2, 1, frameAttribute, codes[4]);
    putCell(bottom, left, frameAttribute, codes[5]);
    fillArea(bottom, left + 1, 1, width - 2, frameAttribute, codes[6]);
    putCell(bottom, right, frameAttribute, codes[7]);
    fillArea(top + 1, left + 1, height - 2, width - 2, fillAttribute, ' ');
}

int makeAttr(int foreground, int background) {
    return foreground + 16 * background;
}
