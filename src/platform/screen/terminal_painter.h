// Shows the screen's cells on the terminal: alternate screen, colours, CP437 drawn as
// Unicode, repainting only the cells that changed. The terminal is restored on every way
// out: screenStopPainter(), exit, abort, and the signals that end the host.
#pragma once

#include <csignal>

#include "terminal/terminal.h"

// What the painter keeps between refreshes.
struct PainterState {
    int paintFd = -1;
    bool painting = false;
    bool suspended = false;
    bool shownValid = false;
    TerminalFrame shown{};
    // Read by the signal handlers: the terminal is in the painter's mode now.
    volatile sig_atomic_t terminalTaken = 0;
    volatile sig_atomic_t resized = 0;
    int refreshHook = 0;  // the painter's before-sleep hook in the event loop, 0 when none
};

// Starts painting on standard output if it is a terminal and headless is false.
// Returns true when painting.
bool screenStartPainter(bool headless);
// Tests: paints on the given descriptor (a pty or a pipe), whatever it is.
bool screenStartPainterOn(int fd);
bool screenPainting();
// Writes what changed since the last refresh (called from idle and before long waits).
void screenRefresh();
// Hands the terminal back (main screen, cursor, normal mode) and takes it again: the
// command shell runs in between.
void screenSuspend();
void screenResume();
void screenStopPainter();
