// The operator's line editors: keys from the local keyboard alone, echoed at the input's
// place on the console, no time limit. Alt+C opens the shell from localReadLine only. A
// stop request ends them at once, with nothing typed.
#include "console/console.h"
#include "platform/screen/keyboard.h"
#include "platform/time/deadline.h"

namespace {
constexpr int altC = 46;

void editLine(int maxLen, char* buffer, bool shellAllowed) {
    int startX = consoleWhereX();
    int startY = consoleWhereY();
    if (maxLen < 1) {
        // No room for a character: only Enter matters.
        buffer[0] = '\0';
        while (readKey() != '\r' && !stopRequested()) {
        }
        return;
    }
    for (int i = 0; i <= maxLen; ++i)
        buffer[i] = '\0';
    int index = 0;
    for (;;) {
        int key = readKey();
        // The host is stopping: the prompt ends with nothing typed, whatever was begun.
        if (stopRequested()) {
            buffer[0] = '\0';
            return;
        }
        if (key == 0) {
            int scanCode = readKey();
            if (shellAllowed && scanCode == altC) {
                dosShell();
                consoleGotoXY(startX + index, startY);  // input goes on where it was
            }
            continue;
        }
        if (key == '\r') break;
        if (key == '\b') {
            // A full field clears its last character in place; otherwise step back one.
            if (buffer[index] == '\0' && index > 0) --index;
            buffer[index] = '\0';
            consoleGotoXY(startX + index, startY);
            consolePutChar(' ');
            consoleGotoXY(startX + index, startY);
            continue;
        }
        if (key < 0x20 || key > 0x7D) continue;
        consoleGotoXY(startX + index, startY);
        consolePutChar(key);
        buffer[index] = static_cast<char>(key);
        // At the last place the cursor stays: further characters replace the last one.
        if (index < maxLen - 1) ++index;
        consoleGotoXY(startX + index, startY);
    }
    int length = buffer[index] != '\0' ? index + 1 : index;
    buffer[length] = '\0';
}
}  // namespace

void localReadLine(int maxLen, char* buffer) {
    editLine(maxLen, buffer, true);
}

void localReadField(int maxLen, char* buffer) {
    editLine(maxLen, buffer, false);
}
