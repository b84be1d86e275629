// The host's own text files (welcome, bulletin, goodbye, mail) from its home directory,
// shown 21 lines between pauses; in message mode a "." line ends each message.
#include <cstring>

#include "conversation/conversation.h"
#include "host/host.h"
#include "platform/dos_file.h"
#include "serial/serial.h"

namespace {
constexpr int hostFilePathSize = 40;
constexpr int linesPerPause = 21;
constexpr int displayLineSize = 80;  // 79 characters a line; longer lines come in pieces

// homeDir, a backslash unless it ends with one, and the name; false when the path does
// not fit in the 40 bytes of the old buffer (the file is then treated as missing).
bool buildHostFilePath(const char* name, char* path) {
    size_t home = std::strlen(homeDir);
    bool slash = home == 0 || homeDir[home - 1] != '\\';
    if (home + (slash ? 1 : 0) + std::strlen(name) > hostFilePathSize - 1) return false;
    std::strcpy(path, homeDir);
    if (slash) std::strcat(path, "\\");
    std::strcat(path, name);
    return true;
}

void readDisplayLine(DosFile* file) {
    std::memset(responseBuffer, 0, displayLineSize);
    dosGets(responseBuffer, displayLineSize, file);
}

// One plain line: line end replaced by CR LF, a pause after every 21.
void showLine(DosFile* file, int& count) {
    stripLineEnds(static_cast<int>(std::strlen(responseBuffer)), responseBuffer);
    std::strcat(responseBuffer, "\r\n");
    sendToCaller(responseBuffer);
    if (++count == linesPerPause) {
        pressEnterToContinue(120000);
        count = 0;
    }
    readDisplayLine(file);
}
}  // namespace

int displayTextFile(const char* name, int mode) {
    char path[hostFilePathSize];
    if (!buildHostFilePath(name, path)) return -1;
    DosFile* file = dosOpen(path, "r");
    if (file == nullptr) return -1;
    newLines(1, 0);
    readDisplayLine(file);
    int count = 0;
    if (mode == 0) {
        // A read that ran into the end ends the display: a last line without its line
        // end is not shown.
        while (!dosEof(file))
            showLine(file, count);
    } else {
        newLines(4, 0);
        bool stopped = false;
        while (!dosEof(file) && !stopped) {
            if (responseBuffer[0] != '.') {
                showLine(file, count);
                continue;
            }
            newLines(1, 0);
            readDisplayLine(file);
            if (dosEof(file)) break;
            stopped = askContinue() < 0;
            count = 0;
            newLines(4, 0);
        }
    }
    dosClose(file);
    responseBuffer[0] = '\0';
    return 0;
}
