// Directory listing lines: every append is bounded by the line buffer.
#include "files/listing_format.h"

#include <cstdio>
#include <cstring>

namespace {

// The old directory entry held the size in 32 bits; a larger host file shows the most
// it could hold, so three entries always fit the line.
constexpr long largestShownSize = 4294967295L;

void append(char* line, const char* text) {
    size_t used = std::strlen(line);
    if (used >= listingLineSize - 1) return;
    std::snprintf(line + used, listingLineSize - used, "%s", text);
}

}  // namespace

void startListingLine(char* line) {
    std::memset(line, 0, listingLineSize);
    line[0] = '\t';
}

void appendDirectoryName(char* line, const char* name, int position) {
    append(line, name);
    if (position >= directoriesPerLine - 1) return;
    append(line, "\t");
    if (std::strlen(name) < 8) append(line, "\t");
}

void appendFileEntry(char* line, const char* name, long size, int position) {
    append(line, name);
    size_t length = std::strlen(name);
    if (length < 8) {
        append(line, "\t    ");
    } else {
        for (; length < 12; ++length)
            append(line, " ");
    }
    char digits[24];
    long shown = size < 0 ? 0 : (size > largestShownSize ? largestShownSize : size);
    std::snprintf(digits, sizeof digits, "  %ld", shown);
    append(line, digits);
    if (shown < 10) append(line, " ");
    if (position < filesPerLine - 1) append(line, "\t");
}

void finishListingLine(char* line) {
    append(line, "\r\n");
}
