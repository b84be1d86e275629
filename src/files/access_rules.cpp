// The ACCESS: rules: a two-character path ("D:") guards a drive, any other path exactly
// the directory it names. The first rule that matches decides; no match admits anybody.
//
// A place is judged by the path that names it and, since a link may lead anywhere on the
// drives, by the real directory it leads to as well (every old form of it, one per drive
// that holds it): a link in FILES to a guarded directory opens nothing.
#include <cstdlib>
#include <cstring>
#include <string>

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

// The first directory rule that names the place decides; none admits.
bool directoryAdmitted(const char* place) {
    for (int i = 0; i <= session.accessCount; ++i) {
        const AccessEntry* rule = session.accessTable[i];
        if (equalsIgnoringCase(rule->path, place)) return callerLevel() >= rule->level;
    }
    return true;
}

// A real directory, by each of its old forms: its directory rule, and the drive rule of
// a drive other than the one the caller is on (that one was judged on the way there).
bool realDirectoryAdmitted(const std::string& real) {
    for (const std::string& form : oldFormsOf(real)) {
        if (form[0] - 'A' != currentDrive() && driveAllowed(form[0]) == -1) return false;
        if (!directoryAdmitted(form.c_str())) return false;
    }
    return true;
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
    std::string real;
    bool admitted =
        directoryAdmitted(here) && (!realHostPath(".", real) || realDirectoryAdmitted(real));
    if (admitted) return 1;
    returnToCurrentDir();
    return -1;
}

bool fileAllowed(const std::string& hostPath, const std::string& here) {
    char* real = realpath(hostPath.c_str(), nullptr);
    if (real == nullptr) return true;  // a name still to be created, where the caller stands
    std::string file = real;
    std::free(real);
    std::string directory = file.substr(0, file.rfind('/'));
    if (directory.empty()) directory = "/";
    // A file where the caller stands is as open as the place itself.
    return directory == here || realDirectoryAdmitted(directory);
}
