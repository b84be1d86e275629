// The C command: a new drive or directory of the file area, under CHDIR: and the
// ACCESS: rules. A refused change leaves every drive where it was.
#include <cstring>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/files.h"
#include "platform/disk/drives.h"
#include "session/session.h"

namespace {

constexpr int pathSize = 64;

const char* const changeErrors[] = {
    "",
    "\t\t\tInvalid Drive specification!",
    "\t\t\t\tUnable to access drive!",
    "\t\t\tUnable to access path!",
    "\t\tDirectory change failed - path not found!",
    "\tSorry - insufficient security to access new path",
};

char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// A drive named by the path: its letter checked, its rule consulted, then selected.
int enterDrive(const char* path) {
    char letter = upperCase(path[0]);
    if (letter < 'A' || letter > 'Z') return 1;
    if (driveAllowed(letter) == -1) return 5;
    if (selectDrive(letter - 'A') != 0 || currentDrive() != letter - 'A') return 2;
    // A bare drive ("D:", "D:SUB") lands in that drive's own current directory, which the
    // directory rules judge as well.
    if (!isSeparator(path[2])) return pathAllowed() == -1 ? 5 : 0;
    if (setCurrentDirectory(path) != 0) return 3;
    return pathAllowed() == -1 ? 5 : 0;
}

}  // namespace

int changeDirectory(const char* path) {
    // Every drive keeps its own current directory: a refused change puts them all back,
    // so no guarded directory is left waiting on a drive for a later bare "D:".
    DrivePositions before = saveDrivePositions();
    int error = 0;
    if (path[0] != '\0' && path[1] == ':') {
        error = enterDrive(path);
    } else if (setCurrentDirectory(path) != 0) {
        error = 4;
    } else if (pathAllowed() == -1) {
        error = 5;
    }
    if (error != 0) {
        restoreDrivePositions(before);
        newLines(2, Bell::ring);
        sendToCaller(changeErrors[error]);
        newLines(2, Bell::none);
        return -1;
    }
    std::memset(session.currentDir, 0, sizeof session.currentDir);
    getCurrentDirectory(-1, session.currentDir, pathSize);
    return 0;
}

void changeDirectoryCommand(CommandLine& line) {
    char path[pathSize] = {};
    char work[pathSize] = {};
    if (session.chdirLevel > 10) {
        newLines(4, Bell::ring);
        sendToCaller("\t\tChange Directory function not enabled by SysOp");
        newLines(2, Bell::none);
    } else if (session.currentUser < 0 ||
               session.userTable[session.currentUser]->level < session.chdirLevel) {
        newLines(4, Bell::ring);
        sendToCaller("\tSorry - You do not have permission to Change Directories");
        newLines(2, Bell::none);
    } else {
        if (std::strlen(line.text) > 2) {
            line.takeArgument(path, pathSize - 1);
        } else {
            newLines(3, Bell::none);
            sendToCaller(" Enter new path : ");
            if (session.localMode) {
                localReadField(pathSize - 1, path);
            } else if (readCallerLine(pathSize - 1, path, Echo::characters, 60000) == -1) {
                path[0] = '\0';
            }
        }
        if (path[0] == '\0') {
            newLines(1, Bell::none);
        } else {
            // The path ends at the first blank; whatever follows it is ignored.
            for (int i = 0; path[i] != '\0' && path[i] != ' '; ++i)
                work[i] = path[i];
            if (changeDirectory(work) == 0) {
                newLines(3, Bell::none);
                sendToCaller("\t\tDirectory change successful");
                newLines(2, Bell::none);
            }
        }
    }
    if (!session.expertMode) pressEnterToContinue(120000);
    line.text[0] = '\0';
}
