// The serial port: two rings between the host and the line's backend.
//
// The host puts and takes bytes without ever waiting on the line; the backend, served by
// the event loop (the interrupt handler's stand-in), serves the other end of each ring. A
// put that finds the ring full has the backend take what it can first, without waiting.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/line/com_ports.h"
#include "platform/screen/screen.h"
#include "platform/time/idle.h"
#include "serial/serial.h"

namespace {
uint16_t nextSlot(uint16_t slot) {
    return static_cast<uint16_t>((slot + 1) % ringSize);
}

struct PortAddress {
    uint16_t baseAddress;
    int com;
};
constexpr PortAddress portAddresses[] = {{0x3F8, 1}, {0x2F8, 2}, {0x3E8, 3}, {0x2E8, 4}};

void applyModemControl(SerialPort* port) {
    port->backend->setModemControl((port->modemControl & modemControlDtr) != 0,
                                   (port->modemControl & modemControlRts) != 0);
}
}  // namespace

int SerialPort::receiveRoom() const {
    int used = (rxHead - rxTail + ringSize) % ringSize;
    return ringSize - 1 - used;
}

void SerialPort::receiveByte(uint8_t byte) {
    uint16_t next = nextSlot(rxHead);
    if (next == rxTail) return;  // full: the byte is lost
    rxRing[next] = byte;
    rxHead = next;
}

bool SerialPort::takeByteToSend(uint8_t& byte) {
    if (!transmitEnabled) return false;
    uint16_t tail = txTail;
    if (tail == txHead) {
        transmitEnabled = false;  // ran empty: the transmit interrupt goes off
        return false;
    }
    uint16_t next = nextSlot(tail);
    byte = txRing[next];
    txTail = next;
    return true;
}

size_t SerialPort::takeBytesToSend(uint8_t* bytes, size_t max) {
    uint8_t first = 0;
    if (max == 0 || !takeByteToSend(first)) return 0;  // also switches the transmitter off
    bytes[0] = first;
    const uint16_t tail = txTail;
    const uint16_t head = txHead;
    const size_t queued = static_cast<size_t>((head - tail + ringSize) % ringSize);
    const size_t count = std::min(queued, max - 1);
    // The slots after tail, up to the end of the ring and then from its start.
    const size_t beforeWrap = std::min(count, static_cast<size_t>(ringSize - 1 - tail));
    memcpy(bytes + 1, txRing + tail + 1, beforeWrap);
    memcpy(bytes + 1 + beforeWrap, txRing, count - beforeWrap);
    txTail = static_cast<uint16_t>((tail + count) % ringSize);
    return 1 + count;
}

bool SerialPort::sendQueueEmpty() const {
    return txTail == txHead;
}

bool SerialPort::sendQueueFull() const {
    return nextSlot(txHead) == txTail;
}

int comNumberOf(uint16_t baseAddress) {
    for (const PortAddress& address : portAddresses) {
        if (address.baseAddress == baseAddress) return address.com;
    }
    return 0;
}

SerialPort* serialOpen(uint16_t baseAddress, uint16_t vectorNumber) {
    int com = comNumberOf(baseAddress);
    serial.openFailure.clear();
    std::unique_ptr<LineBackend> backend = comMakeBackend(com);
    if (!backend) return nullptr;
    auto* port = new (std::nothrow) SerialPort;
    if (port == nullptr) return nullptr;
    port->baseAddress = baseAddress;
    port->vectorNumber = vectorNumber;
    port->picMask = static_cast<uint16_t>(1u << (vectorNumber % 8));
    port->backend = std::move(backend);
    if (!port->backend->start(*port)) {
        serial.openFailure = "COM" + std::to_string(com) + ": " + port->backend->failure();
        delete port;
        return nullptr;
    }
    return port;
}

void serialSetLine(SerialPort* port, long baud, char, int, int) {
    // The line is always 8 data bits, no parity, 1 stop bit; only the speed changes.
    port->transmitEnabled = false;
    port->backend->setSpeed(baud);
    port->modemControl = modemControlDtr | modemControlRts | modemControlOut2;
    applyModemControl(port);
}

int serialPut(uint8_t byte, SerialPort* port) {
    if (port->sendQueueFull()) port->backend->flush();
    uint16_t next = nextSlot(port->txHead);
    if (next == port->txTail) return -1;
    port->txRing[next] = byte;
    port->txHead = next;
    port->transmitEnabled = true;
    return 0;
}

size_t serialPutBytes(const uint8_t* bytes, size_t count, SerialPort* port) {
    if (serialTransmitRoom(port) < static_cast<int>(std::min<size_t>(count, ringSize - 1)))
        port->backend->flush();
    const uint16_t head = port->txHead;
    const uint16_t tail = port->txTail;
    const size_t room = static_cast<size_t>(ringSize - 1 - (head - tail + ringSize) % ringSize);
    const size_t queued = std::min(count, room);
    if (queued == 0) return 0;
    // The slots after head, up to the end of the ring and then from its start.
    const size_t beforeWrap = std::min(queued, static_cast<size_t>(ringSize - 1 - head));
    memcpy(port->txRing + head + 1, bytes, beforeWrap);
    memcpy(port->txRing, bytes + beforeWrap, queued - beforeWrap);
    port->txHead = static_cast<uint16_t>((head + queued) % ringSize);
    port->transmitEnabled = true;
    return queued;
}

int serialGet(SerialPort* port) {
    uint16_t tail = port->rxTail;
    if (tail == port->rxHead) return -1;
    uint16_t next = nextSlot(tail);
    uint8_t byte = port->rxRing[next];
    port->rxTail = next;
    return byte;
}

int serialTransmitRoom(SerialPort* port) {
    int used = (port->txHead - port->txTail + ringSize) % ringSize;
    return ringSize - 1 - used;
}

void serialWaitSent(SerialPort* port) {
    // A caller who stopped reading, or a stop request, ends the wait.
    while (!port->sendQueueEmpty() && !waitInterrupted())
        idle();
}

void serialWriteModemControl(SerialPort* port, uint8_t value) {
    port->modemControl = value;
    applyModemControl(port);
}

void serialClose(SerialPort* port) {
    if (port == nullptr) return;
    port->modemControl = 0;
    port->backend->stop();  // drops DTR and RTS: a modem that follows DTR hangs up
    delete port;
}
