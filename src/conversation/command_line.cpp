// Taking the chained argument off the caller's command line.
#include "conversation/command_line.h"

#include <cstring>

void CommandLine::takeArgument(char* destination, int count) {
    constexpr int argumentStart = 2;
    int length = static_cast<int>(std::strlen(text));
    // A line of two characters or fewer has no argument, so "D" or "D " leaves destination empty.
    int available = length > argumentStart ? length - argumentStart : 0;
    // For example, "D FILE.TXT" with count 5 gives available 8 and taken 5, so destination is
    // "FILE.".
    int taken = available < count ? available : count;
    if (taken > 0) std::memcpy(destination, text + argumentStart, static_cast<size_t>(taken));
    // A negative count makes taken negative, so the terminator goes at index 0.
    destination[taken < 0 ? 0 : taken] = '\0';
    std::memset(text, 0, sizeof text);
}
