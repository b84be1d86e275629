// Talking to a Hayes-command modem (and, once a call is up, to the caller) over the
// port: sending with waits on a full ring, response lines, the escape and the hang-up.
// Every wait here re-arms the host's single deadline.
#include <cstring>

#include "platform/idle.h"
#include "platform/time/deadline.h"
#include "serial/serial.h"

char responseBuffer[responseBufferSize] = {};

namespace {
constexpr int columnsPerLine = 79;
}

int modemGetByte(int32_t timeoutMs) {
    deadlineStart(timeoutMs);
    for (;;) {
        int byte = serialGet(modemPort);
        if (byte >= 0) return byte;
        if (deadlineExpired()) return -1;
        idle();
    }
}

void modemReadResponse(int32_t timeoutMs) {
    std::memset(responseBuffer, 0, sizeof responseBuffer);
    int position = 0;
    int32_t wait = timeoutMs;
    for (;;) {
        int byte = modemGetByte(wait);
        if (byte < 0) break;
        if (byte == '\r' || byte == '\n') {
            // Lines are joined: what follows a line end is appended, within 100 ms.
            wait = 100;
            continue;
        }
        responseBuffer[position++] = static_cast<char>(byte);
        if (position == responseBufferSize - 1) break;
    }
    responseBuffer[position] = '\0';
}

void drainInput(SerialPort*) {
    while (modemGetByte(1000) != -1) {
    }
}

int modemPutRetry(uint8_t byte, SerialPort* port, int32_t timeoutMs) {
    deadlineStart(timeoutMs);
    for (;;) {
        if (serialPut(byte, port) == 0) return 1;
        if (deadlineExpired()) return 0;
        idle();
    }
}

void modemSendString(const char* text, int32_t timeoutMs) {
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        auto byte = static_cast<uint8_t>(*p);
        // A character of the text is never given up: one wait after another.
        while (serialPut(byte, modemPort) != 0 && modemPutRetry(byte, modemPort, timeoutMs) == 0) {
        }
        if (++count == columnsPerLine) {
            for (uint8_t end : {uint8_t{'\r'}, uint8_t{'\n'}}) {
                if (serialPut(end, modemPort) != 0) modemPutRetry(end, modemPort, timeoutMs);
            }
            count = 0;
        }
    }
}

int linkPutByte(uint8_t byte) {
    while (serialPut(byte, modemPort) != 0)
        idle();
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
    while (queued < 3) {
        if (serialPut('+', modemPort) == 0) ++queued;
        delayMs(50);
    }
    delayMs(2000);
}

void hangUp(SerialPort* port, const char* hangupString) {
    if (hangupString != nullptr) {
        modemEscape();
        modemSendString(hangupString, 1000);
        // Nothing at all came from the line before the hang-up: try once more.
        if (responseBuffer[0] == '\0') {
            modemEscape();
            modemSendString(hangupString, 1000);
        }
        return;
    }
    serialWriteModemControl(port, modemControlRts | modemControlOut2);  // DTR off
    delayMs(2000);
    serialWriteModemControl(port, modemControlDtr | modemControlRts | modemControlOut2);
    delayMs(2000);
}

void serialReset() {
    if (modemPort != nullptr) serialClose(modemPort);
    modemPort = nullptr;
    std::memset(responseBuffer, 0, sizeof responseBuffer);
}
