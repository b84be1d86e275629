// The T command: a text file of the current directory shown to the caller, paused by
// screenfuls of 80 columns with a Continue? that can stop it.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/files.h"
#include "platform/disk/dos_file.h"
#include "serial/serial.h"
#include "session/session.h"

namespace {

constexpr int nameSize = 41;
constexpr int firstLineSize = 256;  // the first line may be long, later ones come in 79s
constexpr int laterLineSize = 80;
constexpr int screenColumns = 80;
constexpr int pageLines = 20;

const char* const typeFileLines[] = {
    "\r\n\r\n",
    "       Enter the name of the file to be displayed. The output will be\r\n",
    "       paused every 21 lines. Attempting to view binary files (.EXE,\r\n",
    "       .COM, .ZIP, etc.) will produce VERY unpredictable results!\r\n\r\n",
};
const ScreenTable typeFileScreen = {4, typeFileLines};

// Screen lines a line takes on an 80-column terminal.
int screenLines(const char* line) {
    int length = static_cast<int>(std::strlen(line));
    return length <= screenColumns ? 1 : length / screenColumns + 1;
}

void showFile(DosFile* file) {
    char line[firstLineSize] = {};
    newLines(4, Bell::none);
    dosGets(line, firstLineSize, file);
    int lines = 0;
    while (!dosEof(file)) {
        sendToCaller(line);
        // The line ends in a line feed alone; the caller's terminal needs the return too.
        if (!session.localMode) modemSendString("\r", 1000);
        lines += screenLines(line);
        if (lines > pageLines) {
            if (askContinue() < 0) return;
            lines = 0;
        }
        std::memset(line, 0, laterLineSize);
        dosGets(line, laterLineSize, file);
    }
}

void reportMissing(const char* name) {
    char text[laterLineSize] = {};
    newLines(2, Bell::none);
    std::snprintf(text, sizeof text, "\t\t%cERROR!! %s%s", 7, name, " not found!!\r\n");
    sendToCaller(text);
}

}  // namespace

void typeFileCommand(CommandLine& line) {
    char name[nameSize] = {};
    if (std::strlen(line.text) > 2) {
        line.takeArgument(name, nameSize - 1);
    } else {
        if (session.expertMode) {
            newLines(1, Bell::none);
        } else {
            sendScreen(typeFileScreen);
        }
        sendToCaller("                Enter Filename : ");
        if (session.localMode) {
            localReadLine(12, name);
        } else if (readCallerLine(12, name, Echo::characters, 60000) == -1) {
            line.text[0] = '\0';
            return;
        }
    }
    if (isIllegalPath(name) != 0) {
        line.text[0] = '\0';
        return;
    }
    // The host's own files, and files kept out of reach, answer as if they were not there.
    DosFile* file = isOutOfReach(name) ? nullptr : dosOpen(name, "r");
    if (file != nullptr) {
        showFile(file);
        dosClose(file);
    } else {
        reportMissing(name);
    }
    newLines(2, Bell::none);
    if (!session.expertMode) pressEnterToContinue(120000);
    line.text[0] = '\0';
}
