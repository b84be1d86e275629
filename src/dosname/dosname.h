// Names and paths of the old file system, as text: which names are 8.3 names, how they are
// shown (capitals), how a search pattern with * and ? matches them, and how a path in the
// old syntax splits into its drive, its root and its names.
//
// This header is the module's whole surface. Nothing here looks at a disk: the drive layer
// maps drive letters to host directories and looks the names up; everything that is only a
// rule about the text of a name or a path is decided here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// ---- Limits ----

// The longest paths the old system allowed, in the old form with drive, colon and root:
// any path (a typed one, or one resolved against a current directory) and a directory
// that is made current (so that it always fits a 64-byte field with its terminator).
constexpr int maxPathLength = 79;
constexpr int maxDirectoryLength = 63;

// ---- 8.3 names and search patterns ----

// Letters, digits and the few punctuation marks the old system allowed in a name.
bool isDosNameChar(char c);
// A name of 1 to 8 characters, optionally a dot and 1 to 3 more; nothing else.
bool isDosName(std::string_view name);
// ASCII letters in capitals; every other byte unchanged.
std::string dosUpper(std::string_view name);
// A name as a caller types it: "readme.txt" and "README." are fine (a trailing dot
// means no extension). Gives the name in capitals, or false when it is not 8.3.
bool normaliseDosName(std::string_view typed, std::string& name);
// A search pattern: an 8.3 name in which * and ? may stand for characters.
bool isDosPattern(std::string_view pattern);
// The old rule: both sides are spread into eight name and three extension places
// (a * fills the rest of its part with ?), and a ? matches any place, a blank too.
bool dosPatternMatches(std::string_view pattern, std::string_view name);

// ---- Paths: drive, root and names; backslash and slash both separate ----

struct OldPath {
    int drive = -1;                  // 0 = A; -1 when the text names none (the current drive)
    bool absolute = false;           // begins at the drive's root
    std::vector<std::string> parts;  // as typed; empty parts (doubled separators) dropped
};

// false for an empty text, one longer than maxPathLength, or a drive that is not a letter.
bool parseOldPath(const char* text, OldPath& path);
