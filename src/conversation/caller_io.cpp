// Everything the caller sees goes through here, mirrored on the local console; every
// line the caller types comes from the line and the local keyboard at once, edited on
// one console row, with an inactivity time-out that counts from the last key.
#include <cstring>

#include "console/console.h"
#include "conversation/conversation.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"
#include "serial/serial.h"
#include "session/session.h"

void sendToCaller(const char* text) {
    consoleWrite(text);
    if (!session.localMode) modemSendString(text, 1000);
}

void newLines(int count, Bell bell) {
    for (int i = 0; i < count; ++i) {
        consoleWrite("\n");
        if (!session.localMode) modemSendString("\r\n", 1000);
    }
    if (bell == Bell::ring) {
        consolePutChar(7);
        if (!session.localMode) callerPut(7);  // dropped when the ring is full
    }
}

namespace {
// Bytes of the line editor go out one by one, without waiting: none arms the deadline.
void toCaller(uint8_t byte) {
    if (!session.localMode) callerPut(byte);
}

// Whether a character typed at pos is past the words a masking echo shows in clear.
bool maskedAt(const char* buffer, int pos, int byte, Echo echoMode) {
    int clearWords = echoMode == Echo::maskAfterOneWord ? 1 : 2;
    int started = 0;
    int previous = ' ';
    for (int i = 0; i <= pos; ++i) {
        int c = i < pos ? static_cast<unsigned char>(buffer[i]) : byte;
        if (isWordCharacter(c) && !isWordCharacter(previous)) ++started;
        previous = c;
    }
    return started > clearWords;
}

// One byte from the line, unless a key is waiting at the console: the key wins. The line
// is not read while the operator is logged on locally: what arrives there (a RING) is not
// the operator's typing.
int pollInput() {
    int byte = serial.modemPort != nullptr && !session.localMode ? serialGet(serial.modemPort) : -1;
    if (keyWaiting()) byte = readKey();
    return byte;
}
}  // namespace

int readCallerLine(int maxLen, char* buffer, Echo echoMode, int32_t timeoutMs) {
    const int last = maxLen - 1;
    const int column = consoleWhereX();
    const int row = consoleWhereY();
    buffer[0] = '\0';
    int pos = 0;
    bool armTimeout = true;
    bool timedOut = false;
    for (;;) {
        // A caller who is gone, or a stop request, ends the line like the time-out.
        if (waitInterrupted()) {
            timedOut = true;
            break;
        }
        int byte = pollInput();
        // Only what the editor takes restarts the time-out: ignored bytes cannot hold it.
        bool taken = byte == '\r' || byte == '\b' || (byte >= 32 && byte <= 126);
        if (!taken) {
            if (armTimeout) {
                deadlineStart(timeoutMs);
                armTimeout = false;
            }
            if (deadlineExpired()) {
                timedOut = true;
                break;
            }
            if (byte < 0) idle();
            continue;
        }
        armTimeout = true;
        bool lineFull = pos == last && buffer[last] != '\0';
        if (byte == '\r') break;
        if (byte == '\b') {
            if (buffer[pos] == '\0') {
                if (pos > 0) toCaller('\b');
                toCaller(' ');
                toCaller('\b');
                if (pos > 0) --pos;
                buffer[pos] = '\0';
                consoleGotoXY(column + pos, row);
                consolePutChar(' ');
                consoleGotoXY(column + pos, row);
            } else if (lineFull) {
                buffer[last] = '\0';
                consolePutChar(' ');
                consoleGotoXY(column + pos, row);
                toCaller('\b');
                toCaller(' ');
                toCaller('\b');
            }
            continue;
        }
        if (lineFull) toCaller('\b');  // the new character replaces the last one there too
        if (echoMode != Echo::none) {
            bool masked =
                echoMode == Echo::asterisks ||
                ((echoMode == Echo::maskAfterOneWord || echoMode == Echo::maskAfterTwoWords) &&
                 maskedAt(buffer, pos, byte, echoMode));
            int shown = masked ? '*' : byte;
            consolePutChar(shown);
            toCaller(static_cast<uint8_t>(shown));
        }
        buffer[pos] = static_cast<char>(byte);
        ++pos;
        if (pos > last) {
            pos = last;
        } else {
            buffer[pos] = '\0';
        }
        consoleGotoXY(column + pos, row);
    }
    if (pos == last) ++pos;
    buffer[pos] = '\0';
    newLines(1, Bell::none);
    return timedOut ? -1 : 0;
}

void pressEnterToContinue(int32_t timeoutMs) {
    char answer[2] = {};
    if (!session.localMode) drainInput(serial.modemPort);
    sendToCaller("\t\tPress <ENTER> to Continue...");
    readCallerLine(1, answer, Echo::none, timeoutMs);
    newLines(1, Bell::none);
}

int askContinue() {
    char answer[2] = {};
    if (!session.localMode) drainInput(serial.modemPort);
    sendToCaller("\t\tContinue? ({Y}/[N]) ");
    if (!session.localMode) {
        int result = readCallerLine(1, answer, Echo::characters, 300000);
        modemSendString("\r\n", 1000);
        return result == -1 || answer[0] == 'N' || answer[0] == 'n' ? -1 : 0;
    }
    localReadLine(1, answer);
    consoleWrite("\n");
    return answer[0] == 'N' || answer[0] == 'n' ? -1 : 0;
}

void stripLineEnds(int length, char* text) {
    for (int i = 0; i <= length; ++i) {
        if (text[i] == '\r' || text[i] == '\n') text[i] = '\0';
    }
}

void zeroFill(size_t count, void* buffer) {
    std::memset(buffer, 0, count);
}
