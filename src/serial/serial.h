// The serial line and the modem: the port with its two rings, and the modem dialogue
// (commands, response lines, the escape, the hang-up) over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line/line_backend.h"

constexpr int ringSize = 1024;  // one slot always stays free: 1023 bytes usable

// The open port. The backend, served by the event loop, stands in for the UART's interrupt
// handler: it fills rxRing and empties txRing.
struct SerialPort final : LineDevice {
    uint16_t baseAddress = 0;
    uint16_t picMask = 0;
    uint16_t vectorNumber = 0;
    uint8_t rxRing[ringSize] = {};
    uint16_t rxHead = 0;  // slot last written by the line
    uint16_t rxTail = 0;  // slot last taken by serialGet
    uint8_t txRing[ringSize] = {};
    uint16_t txHead = 0;  // slot last written by serialPut
    uint16_t txTail = 0;  // slot last sent by the line
    // The transmit interrupt: off after serialSetLine and whenever the ring ran empty;
    // serialPut switches it on.
    bool transmitEnabled = false;
    uint8_t modemControl = 0;
    std::unique_ptr<LineBackend> backend;

    int receiveRoom() const override;
    void receiveByte(uint8_t byte) override;
    bool takeByteToSend(uint8_t& byte) override;
    size_t takeBytesToSend(uint8_t* bytes, size_t max) override;
    bool sendQueueEmpty() const override;
    bool sendQueueFull() const override;
};

// Modem control register bits.
constexpr uint8_t modemControlDtr = 0x01;
constexpr uint8_t modemControlRts = 0x02;
constexpr uint8_t modemControlOut2 = 0x08;

// The port of a UART base address (0x3F8 COM1, 0x2F8 COM2, 0x3E8 COM3, 0x2E8 COM4);
// nullptr when its backend cannot be opened.
SerialPort* serialOpen(uint16_t baseAddress, uint16_t vectorNumber);
void serialSetLine(SerialPort* port, long baud, char parity, int dataBits, int stopBits);
int serialPut(uint8_t byte, SerialPort* port);  // 0, or -1 when the ring is full
int serialGet(SerialPort* port);                // 0..255, or -1 when the ring is empty
// As many of the bytes as the ring has room for, with one kick; how many were queued.
size_t serialPutBytes(const uint8_t* bytes, size_t count, SerialPort* port);
void serialWaitSent(SerialPort* port);
int serialTransmitRoom(SerialPort* port);  // free slots in the transmit ring
void serialWriteModemControl(SerialPort* port, uint8_t value);
void serialClose(SerialPort* port);
// COM port number (1..4) of a base address, 0 for none.
int comNumberOf(uint16_t baseAddress);

// ---- Modem dialogue ----

constexpr int responseBufferSize = 1024;

// The serial subsystem's run-wide state, as one record: a new one is the state before
// start-up (serialReset closes the port first).
struct SerialState {
    SerialPort* modemPort = nullptr;
    // The last modem response line; during a call the caller's command line.
    char responseBuffer[responseBufferSize] = {};
    int plusRun = 0;             // '+' characters just sent toward the caller, one after another
    bool callerWatched = false;  // from the answered call's CONNECT to its hang-up
    bool callerGone = false;     // the caller can no longer be reached (see callerLost)
    // Output waiting for the caller and not moving: since when (-1: none waits, or it
    // moves), and where it stood then (the ring's tail, the line's delivered count).
    int64_t outputStuckSinceMs = -1;
    uint16_t stuckTxTail = 0;
    uint64_t stuckDelivered = 0;
    // Why the last serialOpen failed: "COM1: bind 127.0.0.1:2323: Address already in use".
    std::string openFailure;
};
extern SerialState serial;

void modemSendString(const char* text, int32_t timeoutMs);
int modemPutRetry(uint8_t byte, SerialPort* port, int32_t timeoutMs);
void modemSendSlow(const char* text);
void modemReadResponse(int32_t timeoutMs);
int modemGetByte(int32_t timeoutMs);
void drainInput(SerialPort* port);
int linkPutByte(uint8_t byte);
void modemEscape();
// With a hang-up command (the HANGUP: string): the escape and the command, twice when
// the response line left by the last read is empty; with null: DTR dropped for two
// seconds.
void hangUp(SerialPort* port, const char* hangupString);
// DTR dropped for two seconds, then two seconds with DTR up again.
void hangUpByDtr(SerialPort* port);

// ---- The caller during a call ----

// The modem's carrier as the port's line reports it.
Carrier serialCarrier(SerialPort* port);
// From the answered call's CONNECT to its hang-up.
void callerWatchStart();
void callerWatchStop();
// The caller can no longer be reached: the carrier dropped, or output toward them has not
// moved for outputStallLimitMs, counted from the moment it stopped whatever the host is
// doing meanwhile (or callerGiveUp). Stays so until the watch ends.
bool callerLost();
void callerGiveUp();
// Every wait of the dialogue and the conversation ends early for this: the caller is
// lost or the host is stopping.
bool waitInterrupted();

// Output that cannot be queued for this long during a call means the caller stopped
// reading: they are treated as gone.
constexpr int32_t outputStallLimitMs = 60000;
// The longest a drain of received bytes goes on while bytes keep coming.
constexpr int32_t drainLimitMs = 3000;

// One byte toward the caller without waiting: dropped when the ring is full or the caller
// is lost. Text toward the caller goes through here (and modemSendString) so that a run of
// three '+' is always followed by a NUL: the modem never sees its escape in what a caller
// typed or wrote, and terminals ignore the NUL.
void callerPut(uint8_t byte);

// Tests: close any open port and forget the dialogue's state.
void serialReset();
