// The local terminal, as the old machine's screen and keyboard: what a terminal is sent to
// show the PC's text screen, and what the keys it sends mean.
//
// This header is the module's whole surface. It knows nothing of descriptors, terminals'
// modes or clocks: cells and frames go in and escape sequences come out; a terminal's key
// bytes and the time (milliseconds, handed in) go in and the old machine's key codes come
// out. The painter and the keyboard of the platform layer do the reads and writes.
//   Cell, TerminalFrame  one 80x25 screen of CP437 characters with PC attributes.
//   cp437ToUnicode       the PC's character set as Unicode, how a cell is drawn.
//   terminalFrameDiff    the bytes that turn one frame into the next, only what changed.
//   KeyDecoder           terminal key sequences into printable ASCII, 13 for Enter, 8 for
//                        Backspace and 0 followed by the scan code for extended keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- The screen's cells ----

constexpr int screenRows = 25;
constexpr int screenColumns = 80;

struct Cell {
    uint8_t character;  // code page 437
    uint8_t attribute;  // foreground bits 0-3, background bits 4-7
};

// ---- Code page 437, the PC's character set, as Unicode ----

// The Unicode character that shows a CP437 code (NUL shows as a blank).
char32_t cp437ToUnicode(uint8_t code);
// The same character as UTF-8 into out (at least 4 bytes); returns the byte count.
int cp437ToUtf8(uint8_t code, char* out);

// ---- Frames: one screen as the terminal shows it, and the bytes from one to the next ----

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

// ---- Keys: the bytes a terminal sends, as the old machine's key codes ----

// How long an ESC waits for the rest of a sequence before it counts as the Escape key.
constexpr int keyEscapeWaitMs = 50;

struct KeyDecoder {
    std::string pending;  // an escape sequence begun and not yet complete
    int64_t pendingSinceMs = 0;
};

// Decodes bytes from the terminal; complete keys are appended to out.
void keyDecoderFeed(KeyDecoder& decoder, const char* bytes, size_t length, int64_t nowMs,
                    std::string& out);
// An escape sequence left unfinished for keyEscapeWaitMs was the Escape key (27), with
// any bytes after it taken as typed.
void keyDecoderExpire(KeyDecoder& decoder, int64_t nowMs, std::string& out);
