// Turns the bytes a terminal sends for keys into the old machine's key codes: printable
// ASCII, 13 for Enter, 8 for Backspace, and 0 followed by the scan code for extended keys.
// Pure: bytes and the time in, codes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
