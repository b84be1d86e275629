// Turns a parsed old path into the host path it names, walking the mapped directory one
// name at a time so that nothing outside the drive can be reached.
#pragma once

#include <string>
#include <vector>

#include "dosname/dosname.h"
#include "platform/disk/drive_lookup.h"

struct ResolvedPath {
    int drive = -1;
    std::vector<std::string> names;       // old names from the root down, in capitals
    std::string hostPath;                 // for a missing last name: the name in capitals
    EntryKind kind = EntryKind::missing;  // of the last name; never hidden
};

// false when the drive is not mapped, a name is not 8.3, ".." stands at a root, a
// directory on the way is missing, the last name is hidden, or the old form would be
// longer than maxPathLength.
bool resolveOldPath(const OldPath& path, ResolvedPath& resolved);
// "C:\FILES\NEW", the root as "C:\".
std::string oldForm(int drive, const std::vector<std::string>& names);
