// Talking to a Hayes-command modem (and, once a call is up, to the caller) over the
// port: sending with waits on a full ring, response lines, the escape and the hang-up.
// Every wait here re-arms the host's single deadline.
#include <cstring>

#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"
#include "serial/serial.h"

SerialState serial;

namespace {
constexpr int columnsPerLine = 79;
constexpr uint8_t escapeCharacter = '+';

// Queues one byte of text; false when the ring is full. The third '+' of a run goes in
// only with its NUL behind it, so the two never part.
bool putText(uint8_t byte) {
    const bool third = byte == escapeCharacter && serial.plusRun == 2;
    if (third && serialTransmitRoom(serial.modemPort) < 2) return false;
    if (serialPut(byte, serial.modemPort) != 0) return false;
    serial.plusRun = byte == escapeCharacter ? serial.plusRun + 1 : 0;
    if (third) {
        serialPut(0, serial.modemPort);
        serial.plusRun = 0;
    }
    return true;
}

// Waits for room for one byte of text, one retry of timeoutMs after another. During a call
// the wait gives up once the output has not moved for outputStallLimitMs: the caller
// stopped reading and is treated as gone. False when the byte was not queued.
bool putTextWaiting(uint8_t byte, int32_t timeoutMs) {
    int32_t waited = 0;
    while (!putText(byte)) {
        if (waitInterrupted()) return false;
        deadlineStart(timeoutMs);
        while (!deadlineExpired() && !waitInterrupted()) {
            if (putText(byte)) return true;
            idle();
        }
        waited += timeoutMs;
        if (waited >= outputStallLimitMs) callerGiveUp();
    }
    return true;
}
}  // namespace

void callerPut(uint8_t byte) {
    if (!callerLost()) putText(byte);
}

int modemGetByte(int32_t timeoutMs) {
    deadlineStart(timeoutMs);
    for (;;) {
        // A caller who is gone sends nothing more: what is left in the ring is not theirs.
        if (waitInterrupted()) return -1;
        int byte = serialGet(serial.modemPort);
        if (byte >= 0) return byte;
        if (deadlineExpired()) return -1;
        idle();
    }
}

void modemReadResponse(int32_t timeoutMs) {
    std::memset(serial.responseBuffer, 0, sizeof serial.responseBuffer);
    int position = 0;
    int32_t wait = timeoutMs;
    // A line that keeps sending (a caller's trickle) holds the read no longer than a drain.
    const int64_t until = clockMillis(now()) + timeoutMs + drainLimitMs;
    for (;;) {
        int byte = modemGetByte(wait);
        if (byte < 0 || clockMillis(now()) >= until) break;
        if (byte == '\r' || byte == '\n') {
            // Lines are joined: what follows a line end is appended, within 100 ms.
            wait = 100;
            continue;
        }
        serial.responseBuffer[position++] = static_cast<char>(byte);
        if (position == responseBufferSize - 1) break;
    }
    serial.responseBuffer[position] = '\0';
}

void drainInput(SerialPort*) {
    // Until a quiet second, but never longer than drainLimitMs: a trickle cannot hold it.
    const int64_t until = clockMillis(now()) + drainLimitMs;
    while (modemGetByte(1000) != -1 && clockMillis(now()) < until) {
    }
}

int modemPutRetry(uint8_t byte, SerialPort* port, int32_t timeoutMs) {
    deadlineStart(timeoutMs);
    for (;;) {
        if (serialPut(byte, port) == 0) return 1;
        if (deadlineExpired() || waitInterrupted()) return 0;
        idle();
    }
}

void modemSendString(const char* text, int32_t timeoutMs) {
    if (callerLost()) return;  // nothing more toward a caller who is gone
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // A character of the text is given up only with the caller or at a stop request.
        if (!putTextWaiting(static_cast<uint8_t>(*p), timeoutMs)) return;
        if (++count == columnsPerLine) {
            for (uint8_t end : {uint8_t{'\r'}, uint8_t{'\n'}}) {
                if (!putText(end) && modemPutRetry(end, serial.modemPort, timeoutMs) == 1)
                    serial.plusRun = 0;
            }
            count = 0;
        }
    }
}

int linkPutByte(uint8_t byte) {
    // Transfer data goes as it is (no escape guard): a block never starts with '+'.
    const int64_t stallEnd = clockMillis(now()) + outputStallLimitMs;
    while (serialPut(byte, serial.modemPort) != 0) {
        if (waitInterrupted()) return -1;
        if (clockMillis(now()) >= stallEnd) {
            callerGiveUp();
            return -1;
        }
        idle();
    }
    return 0;
}

void modemSendSlow(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        linkPutByte(static_cast<uint8_t>(*p));
        delayMs(50);
    }
}

void modemEscape() {
    delayMs(1000);  // guard time, counted from the call: queued bytes may still be leaving
    int queued = 0;
    while (queued < 3 && !stopRequested()) {
        if (serialPut('+', serial.modemPort) == 0) ++queued;
        delayMs(50);
    }
    delayMs(2000);
}

void hangUp(SerialPort* port, const char* hangupString) {
    if (hangupString != nullptr) {
        modemEscape();
        modemSendString(hangupString, 1000);
        // Nothing at all came from the line before the hang-up: try once more.
        if (serial.responseBuffer[0] == '\0') {
            modemEscape();
            modemSendString(hangupString, 1000);
        }
        return;
    }
    hangUpByDtr(port);
}

void hangUpByDtr(SerialPort* port) {
    serialWriteModemControl(port, modemControlRts | modemControlOut2);  // DTR off
    delayMs(2000);
    serialWriteModemControl(port, modemControlDtr | modemControlRts | modemControlOut2);
    delayMs(2000);
}

void serialReset() {
    if (serial.modemPort != nullptr) serialClose(serial.modemPort);
    serial = {};
}
