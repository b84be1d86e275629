// One frame of the local screen as the terminal shows it, and the bytes that turn one frame
// into the next: only the cells that changed are rewritten.
#pragma once

#include <string>

#include "platform/screen/screen.h"

struct TerminalFrame {
    Cell cells[screenRows * screenColumns];
    bool cursorShown;
    int cursorRow, cursorColumn;  // screen position, 1-based
};

// Appends to out the escape sequences and UTF-8 text that change a terminal showing shown
// into next. With full, every cell is written (the terminal's contents are unknown).
// Nothing is appended when the frames are equal.
void terminalFrameDiff(const TerminalFrame& shown, const TerminalFrame& next, bool full,
                       std::string& out);

// The SGR sequence that selects a PC attribute (16 foreground and 16 background colours).
std::string terminalAttributeSgr(uint8_t attribute);
