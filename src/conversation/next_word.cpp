// Splits a typed line into words of ASCII letters and digits; every other character
// separates them. Used by the logon (names and password typed ahead) and message entry.
#include <cstring>

#include "conversation/conversation.h"
#include "platform/text/bounded_copy.h"

namespace {
bool wordAt(const char* line, int position) {
    return isWordCharacter(static_cast<unsigned char>(line[position]));
}
}  // namespace

int nextWord(char* dest, int destSize, const char* line, int position) {
    int length = static_cast<int>(std::strlen(line));
    dest[0] = '\0';
    while (position < length && !wordAt(line, position))
        ++position;
    if (position >= length) return 0;
    int copied = 0;
    while (position < length && wordAt(line, position)) {
        if (copied < destSize - 1) dest[copied++] = line[position];
        ++position;
    }
    dest[copied] = '\0';
    if (position >= length) return 0;
    while (position < length && !wordAt(line, position))
        ++position;
    return position < length ? position : 0;
}
