// The one way text goes into a fixed-width field: bounded, always terminated.
#include "platform/text/bounded_copy.h"

#include <cstring>

void copyBounded(char* field, size_t size, const char* source, size_t count) {
    if (size == 0) return;
    size_t length = 0;
    size_t limit = size - 1 < count ? size - 1 : count;
    while (length < limit && source[length] != '\0')
        ++length;
    std::memmove(field, source, length);
    field[length] = '\0';
}

bool isWordCharacter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
