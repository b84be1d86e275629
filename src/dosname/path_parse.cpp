// Splits a path in the old syntax into drive, root flag and parts.
#include <cstring>

#include "dosname/dosname.h"

bool parseOldPath(const char* text, OldPath& path) {
    path = OldPath{};
    if (text == nullptr) return false;
    // Measure no further than one past the limit: the caller's text may be anything.
    size_t length = strnlen(text, maxPathLength + 1);
    if (length == 0 || length > static_cast<size_t>(maxPathLength)) return false;
    size_t at = 0;
    if (length >= 2 && text[1] == ':') {
        char letter = text[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return false;
        path.drive = letter - 'A';
        at = 2;
    }
    if (at < length && (text[at] == '\\' || text[at] == '/')) path.absolute = true;
    std::string part;
    for (; at <= length; ++at) {
        char c = at < length ? text[at] : '\0';
        if (c == '\\' || c == '/' || c == '\0') {
            if (!part.empty()) path.parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return true;
}
