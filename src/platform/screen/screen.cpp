// The 80x25 cells that stand in for text video memory, and the console library over them:
// current text window, cursor, text attribute, text output with wrap and scroll, and
// copying rectangles to and from memory.
#include "platform/screen/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/screen/terminal_painter.h"

namespace {
constexpr uint8_t startAttribute = 0x07;  // light grey on black

VideoState& video() {
    return platform().video;
}
}  // namespace

// A blank screen in light grey on black, the window all of it, the cursor at its top left.
VideoState::VideoState() {
    for (Cell& cell : cells)
        cell = {' ', startAttribute};
    info.left = 1;
    info.top = 1;
    info.right = screenColumns;
    info.bottom = screenRows;
    info.attribute = startAttribute;
    info.normalAttribute = startAttribute;
    info.videoMode = 3;
    info.screenHeight = screenRows;
    info.screenWidth = screenColumns;
    info.cursorX = 1;
    info.cursorY = 1;
}

namespace {

Cell& cellAt(int row, int column) {
    return video().cells[(row - 1) * screenColumns + (column - 1)];
}

bool validRectangle(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= screenColumns && bottom <= screenRows &&
           left <= right && top <= bottom;
}

// Moves the window's rows up by one and blanks its bottom row in the text attribute.
void scrollWindowUp() {
    int width = video().info.right - video().info.left + 1;
    for (int row = video().info.top; row < video().info.bottom; ++row) {
        std::memmove(&cellAt(row, video().info.left), &cellAt(row + 1, video().info.left),
                     width * sizeof(Cell));
    }
    for (int column = video().info.left; column <= video().info.right; ++column) {
        cellAt(video().info.bottom, column) = {' ', static_cast<uint8_t>(video().info.attribute)};
    }
}

void newLine() {
    video().info.cursorX = 1;
    if (video().info.top + video().info.cursorY - 1 < video().info.bottom) {
        ++video().info.cursorY;
    } else {
        scrollWindowUp();
    }
}

// One visible character at the cursor; the cursor wraps to the next line at once when it
// passes the window's right edge, scrolling when that was the bottom line.
void putVisible(uint8_t character) {
    cellAt(video().info.top + video().info.cursorY - 1,
           video().info.left + video().info.cursorX - 1) = {
        character, static_cast<uint8_t>(video().info.attribute)};
    if (video().info.left + video().info.cursorX - 1 < video().info.right) {
        ++video().info.cursorX;
    } else {
        newLine();
    }
}
}  // namespace

Cell* videoMemory() {
    return video().cells;
}

Cell screenCell(int row, int column) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns) return {0, 0};
    return cellAt(row, column);
}

void screenRowText(int row, char* out81) {
    out81[0] = '\0';
    if (row < 1 || row > screenRows) return;
    for (int column = 1; column <= screenColumns; ++column) {
        out81[column - 1] = static_cast<char>(cellAt(row, column).character);
    }
    out81[screenColumns] = '\0';
}

void consoleGetTextInfo(TextInfo* info) {
    *info = video().info;
}

void consoleWindow(int left, int top, int right, int bottom) {
    // A window that does not fit the screen is refused and the old one stays.
    if (!validRectangle(left, top, right, bottom)) return;
    video().info.left = left;
    video().info.top = top;
    video().info.right = right;
    video().info.bottom = bottom;
    video().info.cursorX = 1;
    video().info.cursorY = 1;
}

void consoleGotoXY(int x, int y) {
    // A position outside the window is ignored, as the old console library did.
    if (x < 1 || y < 1 || x > video().info.right - video().info.left + 1 ||
        y > video().info.bottom - video().info.top + 1) {
        return;
    }
    video().info.cursorX = x;
    video().info.cursorY = y;
}

int consoleWhereX() {
    return video().info.cursorX;
}
int consoleWhereY() {
    return video().info.cursorY;
}

void consoleTextAttr(int attribute) {
    video().info.attribute = attribute & 0xFF;
}

void consoleClearScreen() {
    for (int row = video().info.top; row <= video().info.bottom; ++row) {
        for (int column = video().info.left; column <= video().info.right; ++column) {
            cellAt(row, column) = {' ', static_cast<uint8_t>(video().info.attribute)};
        }
    }
    video().info.cursorX = 1;
    video().info.cursorY = 1;
}

void consolePutChar(int character) {
    switch (character) {
        case '\n':
            newLine();
            return;
        case '\r':
            video().info.cursorX = 1;
            return;
        case '\b':
            if (video().info.cursorX > 1) --video().info.cursorX;
            return;
        case '\a':
            video().bellPending = true;
            return;
        case '\t': {
            // Blank up to the next tab stop so old text does not show through the gap.
            int startY = video().info.cursorY;
            do {
                putVisible(' ');
            } while ((video().info.cursorX - 1) % 8 != 0 && video().info.cursorY == startY);
            return;
        }
        default:
            putVisible(static_cast<uint8_t>(character));
    }
}

void consoleWrite(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        consolePutChar(static_cast<uint8_t>(*p));
}

void consoleGetText(int left, int top, int right, int bottom, uint8_t* destination) {
    if (!validRectangle(left, top, right, bottom)) return;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            *destination++ = cellAt(row, column).character;
            *destination++ = cellAt(row, column).attribute;
        }
    }
}

void consolePutText(int left, int top, int right, int bottom, const uint8_t* source) {
    if (!validRectangle(left, top, right, bottom)) return;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            cellAt(row, column).character = *source++;
            cellAt(row, column).attribute = *source++;
        }
    }
}

void consoleCursorVisible(bool visible) {
    video().cursorShown = visible;
}
bool consoleCursorShown() {
    return video().cursorShown;
}

void consoleReport(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    consoleWrite(text);
    // Without a painter nobody would see the cells: the report goes to standard output.
    if (!screenPainting()) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

void screenReset() {
    video() = VideoState{};
}

bool screenTakeBell() {
    bool rung = video().bellPending;
    video().bellPending = false;
    return rung;
}
