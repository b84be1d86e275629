// The local console: text windows and direct video on the 80x25 screen, the operator's
// keyboard line input, and the command shell.
#pragma once

#include <cstdint>

#include "platform/screen/screen.h"

// Frame character sets, eight CP437 codes each: top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right.
constexpr int boxStyleCount = 12;
extern const uint8_t BoxStyle[boxStyleCount][8];

// What opening a window saves of the console's state, and its saved screen area.
struct WindowFrame {
    uint8_t left, top, right, bottom;  // the text window current before opening
    uint8_t textAttribute;
    uint8_t normalAttribute;
    uint8_t videoMode;
    uint8_t screenHeight, screenWidth;
    uint8_t cursorX, cursorY;  // relative to that text window
    uint8_t* savedScreen;      // the cells of that window's rectangle
    int style;
    int frameAttribute;
};

constexpr int maxWindows = 10;

// What runs the operator's shell: given the prompt setting ("PROMPT=..."), it returns when
// the shell has ended.
using ShellRunner = int (*)(const char* promptSetting);

// Run-wide state of the console, as one record: a new one is the state before start-up.
struct ConsoleState {
    int videoMode = 3;                   // 3: colour text
    Cell* videoSegment = videoMemory();  // the video memory direct writes go to
    int writePosition = 0;               // index of the next cell written there
    WindowFrame windowStack[maxWindows] = {};
    int windowDepth = -1;  // index of the innermost open window, -1 when none
    // The host's window colours (light grey on black), set at start-up; the features'
    // windows use them too.
    int normalAttr = 7, frameAttr = 7, titleAttr = 7;
    ShellRunner shellRunner = nullptr;  // the tests' stand-in for the shell; null: the real one
};
extern ConsoleState console;

// Direct video: screen positions, never moving the cursor, ignoring the text window.
void videoInit();
void videoPosition(int column, int row);
void putCell(int row, int column, int attribute, int character);
void putText(int row, int column, int attribute, const char* text);
void putCentred(int row, int left, int right, int attribute, const char* text);
void fillArea(int row, int column, int height, int width, int attribute, int character);
void drawBox(int top, int left, int height, int width, int fillAttribute, int frameAttribute,
             int style);
int makeAttr(int foreground, int background);

// Console state and windows.
void setCursor(int shape);  // 0 hides the cursor, 1 shows it as an underline
void gotoRowCol(int row, int column);
void openWindow(int top, int left, int height, int width, int fillAttribute, int frameAttribute,
                int style);
void closeWindow();
void windowTitle(int position, const char* text, int attribute, int bottom);

// Local keyboard input (no time limit, nothing to the serial line) and the shell.
void localReadLine(int maxLen, char* buffer);
void localReadField(int maxLen, char* buffer);
void dosShell();

// Tests replace what runs the operator's shell; null puts back the real child shell.
void setShellRunner(ShellRunner runner);

// Tests: close every window, clear the screen and the keyboard, back to the start-up state.
void consoleReset();
