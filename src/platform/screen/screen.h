// The 80x25 text screen: video memory of cells and the console library over it.
//
// Direct video writes go to the cells; the console library keeps a current text window,
// a cursor, a text attribute and writes text with wrap and scroll inside the window, as
// the old machine's console library did. A painter shows the cells on the terminal when
// standard output is one (see terminal_painter.h); without it the cells are only kept.
// All positions are 1-based: columns 1..80, rows 1..25.
//
// This folder owns the local console's hardware: this video memory, the painter, the
// terminal's restore on every way out, and the keyboard in raw mode. The cells, the frame
// diff and the key decoding are pure and live apart (terminal/terminal.h).
#pragma once

#include <cstdint>

#include "terminal/terminal.h"

// Video memory, row after row: the cell of (row, column) is [(row-1)*80 + column-1].
Cell* videoMemory();
Cell screenCell(int row, int column);
// The characters of one row as text (CP437 codes as bytes), for tests.
void screenRowText(int row, char* out81);

// Console state, as the console library keeps it.
struct TextInfo {
    int left, top, right, bottom;  // the current text window on the screen
    int attribute;                 // attribute of text output
    int normalAttribute;
    int videoMode;  // 3: colour text
    int screenHeight, screenWidth;
    int cursorX, cursorY;  // cursor, relative to the text window
};

// The video memory and the console library's state; a new one is the screen at start-up.
struct VideoState {
    VideoState();
    Cell cells[screenRows * screenColumns];
    TextInfo info{};
    bool cursorShown = true;
    bool bellPending = false;
};

void consoleGetTextInfo(TextInfo* info);
void consoleWindow(int left, int top, int right, int bottom);
void consoleGotoXY(int x, int y);  // relative to the text window
int consoleWhereX();
int consoleWhereY();
void consoleTextAttr(int attribute);
void consoleClearScreen();  // the current text window, cursor to its top left
// Text output at the cursor inside the window: wraps at the window's right edge and
// scrolls the window at its bottom. "\n" goes to the start of the next line, "\r" to the
// start of this one, "\b" one column back, "\a" rings the terminal's bell, "\t" to the
// next multiple of 8.
void consolePutChar(int character);
void consoleWrite(const char* text);
// Copy a rectangle of cells (screen coordinates) to and from memory (2 bytes a cell).
void consoleGetText(int left, int top, int right, int bottom, uint8_t* destination);
void consolePutText(int left, int top, int right, int bottom, const uint8_t* source);
// The hardware cursor: shown as an underline or hidden.
void consoleCursorVisible(bool visible);
bool consoleCursorShown();
// The host's own reports (debug lines, configuration errors): written like consoleWrite,
// and to standard output as well when no painter shows the screen.
void consoleReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tests: clear everything back to the state at start-up.
void screenReset();
// A bell was rung since the last call (the painter sends it to the terminal).
bool screenTakeBell();
