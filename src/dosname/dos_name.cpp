// Names of the old file system: 8.3 checks, capitals and wildcard matching.
#include <array>
#include <cstring>

#include "dosname/dosname.h"

// The terminator is refused on purpose, because strchr would find the string's own '\0' and return
// a match.
bool isDosNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

namespace {

// Splits at the only dot; false when there is more than one.
bool splitName(std::string_view name, std::string_view& base, std::string_view& ext) {
    // "README" gives an empty extension, "A." gives base "A" with an empty extension, and "A.B.C"
    // is refused.
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        base = name;
        ext = {};
        return true;
    }
    if (name.find('.', dot + 1) != std::string_view::npos) return false;
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
    return true;
}

// An empty part passes, so callers must check for empty parts themselves.
bool allNameChars(std::string_view part, bool wildcards) {
    for (char c : part) {
        if (isDosNameChar(c)) continue;
        if (wildcards && (c == '*' || c == '?')) continue;
        return false;
    }
    return true;
}

// One part (name or extension) spread over its places; a * fills the rest with ?.
void spreadPart(std::string_view part, char* places, size_t width) {
    size_t i = 0;
    for (char c : part) {
        if (i == width) break;
        if (c == '*') {
            while (i < width)
                places[i++] = '?';
            break;
        }
        places[i++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    while (i < width)
        places[i++] = ' ';
}

std::array<char, 11> spread(std::string_view name) {
    std::array<char, 11> places{};
    std::string_view base;
    std::string_view ext;
    // Without this, "." and ".." would split at their first dot.
    if (name == "." || name == "..") {
        base = name;  // the directory entries have no extension
    } else {
        splitName(name, base, ext);
    }
    spreadPart(base, places.data(), 8);
    spreadPart(ext, places.data() + 8, 3);
    return places;
}

}  // namespace

// "README.TXT" passes. "README." fails because the name is only one character longer than its
// base, and ".TXT" fails because its base is empty.
bool isDosName(std::string_view name) {
    std::string_view base;
    std::string_view ext;
    if (!splitName(name, base, ext)) return false;
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (name.size() == base.size() + 1) return false;  // "NAME." is not a stored name
    return allNameChars(base, false) && allNameChars(ext, false);
}

std::string dosUpper(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Only one trailing dot is removed: "README." becomes "README", but "A.." becomes "A.", which
// isDosName then refuses.
bool normaliseDosName(std::string_view typed, std::string& name) {
    if (!typed.empty() && typed.back() == '.' && typed != "." && typed != "..") {
        typed.remove_suffix(1);
    }
    if (!isDosName(typed)) return false;
    name = dosUpper(typed);
    return true;
}

// Unlike isDosName, this lets * and ? through and does not refuse a trailing dot such as "NAME.".
bool isDosPattern(std::string_view pattern) {
    std::string_view base;
    std::string_view ext;
    if (!splitName(pattern, base, ext)) return false;
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    return allNameChars(base, true) && allNameChars(ext, true);
}

bool dosPatternMatches(std::string_view pattern, std::string_view name) {
    std::array<char, 11> want = spread(pattern);
    std::array<char, 11> have = spread(name);
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != '?' && want[i] != have[i]) return false;
    }
    return true;
}
