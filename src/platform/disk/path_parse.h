// Splits a path in the old syntax into its drive, whether it starts at the root, and its
// parts. Backslash and slash both separate; nothing is looked up here.
#pragma once

#include <string>
#include <vector>

struct OldPath {
    int drive = -1;                  // 0 = A; -1 when the text names none (the current drive)
    bool absolute = false;           // begins at the drive's root
    std::vector<std::string> parts;  // as typed; empty parts (doubled separators) dropped
};

// false for an empty text, one longer than maxPathLength, or a drive that is not a letter.
bool parseOldPath(const char* text, OldPath& path);
