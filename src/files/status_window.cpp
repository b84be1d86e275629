// The status window a transfer shows on the local console, and what the engine writes
// into it.
#include <cstdio>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/files.h"
#include "session/session.h"

namespace {
struct WindowLabels {
    const char* blocks;
    const char* bytes;
};

// Rows 5 to 14 and columns 10 to 69 of the screen; the counts start in window column 18,
// the first screen column after the labels.
void openStatusWindow(const WindowLabels& labels) {
    openWindow(5, 10, 10, 60, console.normalAttr, console.frameAttr, 0);
    putText(7, 12, console.normalAttr, labels.blocks);
    putText(8, 12, console.normalAttr, labels.bytes);
    putText(10, 12, console.normalAttr, "     Status  : ");
}
}  // namespace

void downloadStatusWindow(const char* readyText) {
    newLines(2, Bell::none);
    sendToCaller(readyText);
    newLines(1, Bell::none);
    sendToCaller("\tBegin your Download... (CTRL-X to Abort)");
    openStatusWindow({"# Blks Sent  : ", "# Bytes Sent : "});
}

void uploadStatusWindow(const char* readyText) {
    newLines(2, Bell::none);
    sendToCaller(readyText);
    newLines(1, Bell::none);
    sendToCaller("\tBegin your Upload... (CTRL-X to Abort)");
    newLines(1, Bell::none);
    openStatusWindow({"# Blks Rcvd  : ", "# Bytes Rcvd : "});
}

void showTransferStatus(int32_t blocks, int32_t bytes, const char* text) {
    char count[16];
    // The counts only grow, so new digits cover the old ones.
    if (blocks >= 0) {
        gotoRowCol(3, 18);
        std::snprintf(count, sizeof count, "%ld", static_cast<long>(blocks));
        consoleWrite(count);
    }
    if (bytes >= 0) {
        gotoRowCol(4, 18);
        std::snprintf(count, sizeof count, "%ld", static_cast<long>(bytes));
        consoleWrite(count);
    }
    gotoRowCol(6, 18);
    consoleWrite("                               ");
    gotoRowCol(6, 18);
    if (text != nullptr) consoleWrite(text);
}

int noAbort() {
    return 0;
}
