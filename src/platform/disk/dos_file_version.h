// Which version of a file a caller was shown, so that a removal asked for later takes
// exactly that version or nothing: a file that grew or was replaced meanwhile (another
// node saved a message to the mailbox) stays.
#pragma once

#include <sys/types.h>

struct DosFileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
};

// The version of the file at the old path now; false when it is no file.
bool dosFileVersion(const char* path, DosFileVersion& out);
// Removes the file under its exclusive record lock if it is still the version seen: 0
// when removed, -1 when it changed (and stays) or cannot be removed.
int dosRemoveVersion(const char* path, const DosFileVersion& seen);
