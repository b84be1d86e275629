// The ACCESS: rules: a two-character path ("D:") guards a drive, any other path exactly
// the directory it names. The first rule that matches decides; no match admits anybody.
#include <cstring>

#include "files/files.h"
#include "platform/disk/drives.h"
#include "session/session.h"

namespace {

int callerLevel() {
    return session.currentUser >= 0 && session.currentUser < session.userCount
               ? session.userTable[session.currentUser]->level
               : 0;
}

char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Back to the position last accepted, on its own drive.
void returnToCurrentDir() {
    if (session.currentDir[0] == '\0') return;
    selectDrive(upperCase(session.currentDir[0]) - 'A');
    setCurrentDirectory(session.currentDir);
}

}  // namespace

int driveAllowed(char letter) {
    for (int i = 0; i <= session.accessCount; ++i) {
        const AccessEntry* rule = session.accessTable[i];
        if (std::strlen(rule->path) != 2 || upperCase(rule->path[0]) != letter) continue;
        return callerLevel() >= rule->level ? 1 : -1;
    }
    return 1;
}

int pathAllowed() {
    char here[homeDirSize] = {};
    getCurrentDirectory(-1, here, homeDirSize);
    for (int i = 0; i <= session.accessCount; ++i) {
        const AccessEntry* rule = session.accessTable[i];
        if (!equalsIgnoringCase(rule->path, here)) continue;
        if (callerLevel() >= rule->level) return 1;
        returnToCurrentDir();
        return -1;
    }
    return 1;
}
