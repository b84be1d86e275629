// The local keyboard with the old machine's key codes.
//
// Standard input in raw mode when it is a terminal. Keys arrive as printable ASCII, 13 for
// Enter, 8 for Backspace (DEL too), and extended keys as 0 followed by the scan code
// (Alt+C, which terminals send as ESC c, is 0 then 46; cursor and function keys likewise).
#pragma once

#include <termios.h>

#include <csignal>
#include <deque>
#include <string>

#include "terminal/terminal.h"

// The keys typed and not yet read, and the terminal's mode to put back.
struct KeyboardState {
    bool raw = false;
    termios savedMode{};
    volatile sig_atomic_t rawTaken = 0;  // read by the signal handlers
    std::deque<unsigned char> keys;
    KeyDecoder decoder;
    int source = 0;       // standard input in the event loop, 0 when not watched
    int escapeTimer = 0;  // an unfinished escape sequence's end, 0 when none
};

// Raw mode on a terminal standard input; restored by keyboardStop() and on every way out.
void keyboardStart();
void keyboardStop();
// The keyboard holds the terminal in raw mode now.
bool keyboardRaw();
// A key is waiting (does not block).
bool keyWaiting();
// The next key code, waiting (through idle) until there is one; Enter (13) at once when
// the host is asked to stop, so every local prompt ends.
int readKey();
// Tests and the virtual clock: keys as if typed (already in the old codes).
void keyboardInject(const std::string& codes);
// Tests: forget every waiting key.
void keyboardReset();
