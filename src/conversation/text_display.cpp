// The host's own text files (welcome, bulletin, goodbye, mail) from its home directory,
// shown 21 lines between pauses; in message mode a "." line ends each message.
#include <cstring>

#include "conversation/conversation.h"
#include "platform/disk/dos_file.h"
#include "session/session.h"

namespace {
constexpr int hostFilePathSize = 40;
constexpr int linesPerPause = 21;
constexpr int displayLineSize = 80;  // 79 characters a line; longer lines come in pieces

// One line as read, with room for the CR LF that replaces its line end.
struct DisplayLine {
    char text[displayLineSize + 2];
};

// homeDir, a backslash unless it ends with one, and the name; false when the path does
// not fit in the 40 bytes of the old buffer (the file is then treated as missing).
bool buildHostFilePath(const char* name, char* path) {
    size_t home = std::strlen(session.homeDir);
    bool slash = home == 0 || session.homeDir[home - 1] != '\\';
    if (home + (slash ? 1 : 0) + std::strlen(name) > hostFilePathSize - 1) return false;
    std::strcpy(path, session.homeDir);
    if (slash) std::strcat(path, "\\");
    std::strcat(path, name);
    return true;
}

void readDisplayLine(DosFile* file, DisplayLine& line) {
    std::memset(line.text, 0, sizeof line.text);
    dosGets(line.text, displayLineSize, file);
}

// One plain line: line end replaced by CR LF, a pause after every 21.
void showLine(DosFile* file, DisplayLine& line, int& count) {
    stripLineEnds(static_cast<int>(std::strlen(line.text)), line.text);
    std::strcat(line.text, "\r\n");
    sendToCaller(line.text);
    if (++count == linesPerPause) {
        pressEnterToContinue(120000);
        count = 0;
    }
    readDisplayLine(file, line);
}
}  // namespace

int displayTextFile(const char* name, TextMode mode) {
    char path[hostFilePathSize];
    if (!buildHostFilePath(name, path)) return -1;
    // A mailbox is read whole under its shared lock first: a message another node is
    // saving is waited for, never shown in part.
    DosFile* file = mode == TextMode::messages ? dosOpenLockedCopy(path) : dosOpen(path, "r");
    if (file == nullptr) return -1;
    newLines(1, Bell::none);
    DisplayLine line;
    readDisplayLine(file, line);
    int count = 0;
    if (mode == TextMode::plain) {
        // A read that ran into the end ends the display: a last line without its line
        // end is not shown.
        while (!dosEof(file))
            showLine(file, line, count);
    } else {
        newLines(4, Bell::none);
        bool stopped = false;
        while (!dosEof(file) && !stopped) {
            if (line.text[0] != '.') {
                showLine(file, line, count);
                continue;
            }
            newLines(1, Bell::none);
            readDisplayLine(file, line);
            if (dosEof(file)) break;
            stopped = askContinue() < 0;
            count = 0;
            newLines(4, Bell::none);
        }
    }
    dosClose(file);
    return 0;
}
