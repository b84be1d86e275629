// The 80x25 cells that stand in for text video memory, and the console library over them:
// current text window, cursor, text attribute, text output with wrap and scroll, and
// copying rectangles to and from memory.
#include "platform/screen/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/screen/terminal_painter.h"

namespace {
constexpr uint8_t startAttribute = 0x07;  // light grey on black

Cell cells[screenRows * screenColumns];
TextInfo state;
bool cursorShown = true;
bool bellPending = false;

void resetState() {
    for (Cell& cell : cells)
        cell = {' ', startAttribute};
    state = {};
    state.left = 1;
    state.top = 1;
    state.right = screenColumns;
    state.bottom = screenRows;
    state.attribute = startAttribute;
    state.normalAttribute = startAttribute;
    state.videoMode = 3;
    state.screenHeight = screenRows;
    state.screenWidth = screenColumns;
    state.cursorX = 1;
    state.cursorY = 1;
    cursorShown = true;
    bellPending = false;
}

// Zero-initialised statics would leave an all-NUL black screen; set the start-up state
// before main runs.
struct StartUp {
    StartUp() { resetState(); }
} startUp;

Cell& cellAt(int row, int column) {
    return cells[(row - 1) * screenColumns + (column - 1)];
}

bool validRectangle(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= screenColumns && bottom <= screenRows &&
           left <= right && top <= bottom;
}

// Moves the window's rows up by one and blanks its bottom row in the text attribute.
void scrollWindowUp() {
    int width = state.right - state.left + 1;
    for (int row = state.top; row < state.bottom; ++row) {
        std::memmove(&cellAt(row, state.left), &cellAt(row + 1, state.left), width * sizeof(Cell));
    }
    for (int column = state.left; column <= state.right; ++column) {
        cellAt(state.bottom, column) = {' ', static_cast<uint8_t>(state.attribute)};
    }
}

void newLine() {
    state.cursorX = 1;
    if (state.top + state.cursorY - 1 < state.bottom) {
        ++state.cursorY;
    } else {
        scrollWindowUp();
    }
}

// One visible character at the cursor; the cursor wraps to the next line at once when it
// passes the window's right edge, scrolling when that was the bottom line.
void putVisible(uint8_t character) {
    cellAt(state.top + state.cursorY - 1, state.left + state.cursorX - 1) = {
        character, static_cast<uint8_t>(state.attribute)};
    if (state.left + state.cursorX - 1 < state.right) {
        ++state.cursorX;
    } else {
        newLine();
    }
}
}  // namespace

Cell* videoMemory() {
    return cells;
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
    *info = state;
}

void consoleWindow(int left, int top, int right, int bottom) {
    // A window that does not fit the screen is refused and the old one stays.
    if (!validRectangle(left, top, right, bottom)) return;
    state.left = left;
    state.top = top;
    state.right = right;
    state.bottom = bottom;
    state.cursorX = 1;
    state.cursorY = 1;
}

void consoleGotoXY(int x, int y) {
    // A position outside the window is ignored, as the old console library did.
    if (x < 1 || y < 1 || x > state.right - state.left + 1 || y > state.bottom - state.top + 1) {
        return;
    }
    state.cursorX = x;
    state.cursorY = y;
}

int consoleWhereX() {
    return state.cursorX;
}
int consoleWhereY() {
    return state.cursorY;
}

void consoleTextAttr(int attribute) {
    state.attribute = attribute & 0xFF;
}

void consoleClearScreen() {
    for (int row = state.top; row <= state.bottom; ++row) {
        for (int column = state.left; column <= state.right; ++column) {
            cellAt(row, column) = {' ', static_cast<uint8_t>(state.attribute)};
        }
    }
    state.cursorX = 1;
    state.cursorY = 1;
}

void consolePutChar(int character) {
    switch (character) {
        case '\n':
            newLine();
            return;
        case '\r':
            state.cursorX = 1;
            return;
        case '\b':
            if (state.cursorX > 1) --state.cursorX;
            return;
        case '\a':
            bellPending = true;
            return;
        case '\t': {
            // Blank up to the next tab stop so old text does not show through the gap.
            int startY = state.cursorY;
            do {
                putVisible(' ');
            } while ((state.cursorX - 1) % 8 != 0 && state.cursorY == startY);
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
    cursorShown = visible;
}
bool consoleCursorShown() {
    return cursorShown;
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
    resetState();
}

bool screenTakeBell() {
    bool rung = bellPending;
    bellPending = false;
    return rung;
}
