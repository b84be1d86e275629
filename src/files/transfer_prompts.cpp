// What both transfer commands ask the caller: the file name and the protocol.
#include <cstring>

#include "conversation/conversation.h"
#include "files/files.h"

namespace {
// Rows sent in order by chooseProtocol; the last has no line ending, so the caller's one-character
// answer follows the prompt.
const char* const protocolMenu[] = {
    "                                                        \r\n",
    "                      Select a File Transfer Protocol : \r\n",
    "                                                        \r\n",
    "                          1) XModem / XModem CRC        \r\n",
    "                          2) 1K-XModem                  \r\n",
    "                                                        \r\n",
    "                          9) Abort Transfer             \r\n",
    "                                                        \r\n",
    "                      Enter a number : ",
};
}  // namespace

int askFileName(CommandLine& line, const char* prompt, char* name) {
    // More than two characters means the name came chained to the command letter; otherwise the
    // caller is asked, with at most 12 characters read.
    if (std::strlen(line.text) > 2) {
        line.takeArgument(name, fileNameSize - 1);
    } else {
        newLines(2, Bell::none);
        sendToCaller(prompt);
        if (readCallerLine(fileNameSize - 1, name, Echo::characters, 60000) == -1) return -1;
        newLines(1, Bell::none);
    }
    // A refused name also gives -1, with the refusal already sent by isIllegalPath.
    return isIllegalPath(name) != 0 ? -1 : 0;
}

void chooseProtocol() {
    for (const char* line : protocolMenu)
        sendToCaller(line);
}

int askProtocol() {
    char answer[2] = {};
    chooseProtocol();
    if (readCallerLine(1, answer, Echo::characters, 60000) == -1) return -1;
    // '2' gives 2 (protocolOneK); a letter such as 'X' gives 0, which uploadCommand treats as an
    // abort.
    return answer[0] >= '0' && answer[0] <= '9' ? answer[0] - '0' : 0;
}
