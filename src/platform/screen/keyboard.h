// The local keyboard with the old machine's key codes.
//
// Standard input in raw mode when it is a terminal. Keys arrive as printable ASCII, 13 for
// Enter, 8 for Backspace (DEL too), and extended keys as 0 followed by the scan code
// (Alt+C, which terminals send as ESC c, is 0 then 46; cursor and function keys likewise).
#pragma once

#include <string>

// Raw mode on a terminal standard input; restored by keyboardStop() and on every way out.
void keyboardStart();
void keyboardStop();
// The keyboard holds the terminal in raw mode now.
bool keyboardRaw();
// A key is waiting (does not block).
bool keyWaiting();
// The next key code, waiting (through idle) until there is one.
int readKey();
// Tests and the virtual clock: keys as if typed (already in the old codes).
void keyboardInject(const std::string& codes);
// Tests: forget every waiting key.
void keyboardReset();
