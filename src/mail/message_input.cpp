// The text entry of a message: the line prompts, the keys from the line and the local
// keyboard, the inactivity time-out, and the typed line mirrored on the console.
#include <cstdio>
#include <cstring>

#include "conversation/conversation.h"
#include "mail/mail.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"
#include "serial/serial.h"
#include "session/session.h"

namespace {

// One key from the line, unless a key waits at the console: the key wins. A console key
// with an extended code (0, then its scan code) has no meaning here and is skipped whole.
// The line is not read while the operator writes locally.
int pollKey() {
    int key = serial.modemPort != nullptr && !session.localMode ? serialGet(serial.modemPort) : -1;
    if (keyWaiting()) {
        key = readKey();
        if (key == 0) {
            if (keyWaiting()) readKey();
            key = 0x100;  // a key, but nothing to type
        }
    }
    return key;
}

// The console shows the line as the editor holds it, the cursor where typing goes on.
void showOnConsole(int column, int row, const char* text, int& shown, int pos) {
    int length = static_cast<int>(std::strlen(text));
    consoleGotoXY(column, row);
    for (int i = 0; i < length || i < shown; ++i)
        consolePutChar(i < length ? text[i] : ' ');
    shown = length;
    consoleGotoXY(column + pos, row);
}

// How the typing of one line ended.
enum class LineEnd { typed, timedOut, interrupted };

// Reads one line until carriage return, the time-out, a lost caller or a stop request.
LineEnd typeLine(MessageInputState& state, int column, int row, int32_t timeoutMs) {
    int shown = state.pos;
    bool armTimeout = true;
    for (;;) {
        // A caller who is gone, or a stop request, ends the line like the time-out.
        if (waitInterrupted()) return LineEnd::interrupted;
        int key = pollKey();
        // Only keys the editor takes restart the time-out: ignored bytes cannot hold it.
        const bool taken = key == '\r' || key == '\b' || (key >= 0x20 && key <= 0x7E);
        if (!taken) {
            if (armTimeout) {
                deadlineStart(timeoutMs);
                armTimeout = false;
            }
            if (deadlineExpired()) return LineEnd::timedOut;
            if (key < 0) idle();
            continue;
        }
        armTimeout = true;
        KeyEffect effect = messageKey(state, key);
        if (!session.localMode) {
            // The editor's own bytes never wait: one that finds the ring full is dropped.
            for (int i = 0; i < effect.count; ++i)
                callerPut(static_cast<uint8_t>(effect.toCaller[i]));
        }
        showOnConsole(column, row, state.lines[state.line], shown, state.pos);
        if (effect.lineEnded) return LineEnd::typed;
    }
}

}  // namespace

int messageInput(int width, int32_t timeoutMs) {
    MessageInputState state{session.messageLines, width, 0, 0};
    for (state.line = 0; state.line < messageMaxLines; ++state.line) {
        char* text = session.messageLines[state.line];
        char prompt[16];
        std::snprintf(prompt, sizeof prompt, "%2d[", state.line + 1);
        sendToCaller(prompt);
        const int column = consoleWhereX();
        const int row = consoleWhereY();
        if (text[0] != '\0') sendToCaller(text);  // the word carried over by the wrap
        state.pos = static_cast<int>(std::strlen(text));
        const LineEnd end = typeLine(state, column, row, timeoutMs);
        text[width] = '\0';
        if (end == LineEnd::interrupted) return -1;
        // The time-out ends the line as carriage return would, then gives up the input.
        newLines(1, Bell::none);
        if (end == LineEnd::timedOut) return -1;
        if (text[0] == '\0') return state.line - 1;
    }
    return messageMaxLines - 1;
}
