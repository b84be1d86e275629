// Code page 437, the PC's character set, as Unicode: how the painter draws a cell.
#pragma once

#include <cstdint>

// The Unicode character that shows a CP437 code (NUL shows as a blank).
char32_t cp437ToUnicode(uint8_t code);
// The same character as UTF-8 into out (at least 4 bytes); returns the byte count.
int cp437ToUtf8(uint8_t code, char* out);
