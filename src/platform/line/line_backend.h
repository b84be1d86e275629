// What stands behind a serial port: the virtual modem, a real device, or the tests' line.
//
// This folder owns the backends (the built-in virtual modem for telnet and raw TCP
// callers, a real serial device) and the choice of backend per COM port. The virtual
// modem's engines are pure and live apart (modem/modem.h); its backend here only moves
// bytes and time.
//
// The serial driver owns the two rings; a backend moves bytes between them and the world
// from the host's event loop (the stand-in for the UART's interrupt handler), on the
// host's own thread; the host side never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The device side of a port's rings, as a backend sees it.
class LineDevice {
  public:
    virtual ~LineDevice() = default;
    // Free slots in the receive ring; the backend reads only this much from the world,
    // so the kernel buffers the rest and no received byte is thrown away.
    virtual int receiveRoom() const = 0;
    virtual void receiveByte(uint8_t byte) = 0;  // only when receiveRoom() > 0
    // The next byte the host queued for sending; false when the transmit ring is empty.
    virtual bool takeByteToSend(uint8_t& byte) = 0;
    // Up to max queued bytes at once, in order; how many were taken.
    virtual size_t takeBytesToSend(uint8_t* bytes, size_t max) {
        size_t taken = 0;
        while (taken < max && takeByteToSend(bytes[taken]))
            ++taken;
        return taken;
    }
    virtual bool sendQueueEmpty() const = 0;
    // The host's side has filled the transmit ring and waits for room.
    virtual bool sendQueueFull() const { return false; }
};

// The modem's carrier, as far as the line can tell.
enum class Carrier { unknown, present, absent };

class LineBackend {
  public:
    virtual ~LineBackend() = default;
    // Opens the device or listener and starts serving the rings from the event loop. False
    // when it cannot be opened; failure() then says why (the failing call and errno).
    virtual bool start(LineDevice& device) = 0;
    virtual std::string failure() const = 0;
    // The host filled the transmit ring: the backend takes what it can on at once, without
    // waiting, so the host can go on putting.
    virtual void flush() {}
    // The line speed (on the virtual modem: the speed reported in CONNECT).
    virtual void setSpeed(long bitsPerSecond) = 0;
    // The modem-control outputs; DTR dropped ends a call.
    virtual void setModemControl(bool dtr, bool rts) = 0;
    // Sends what the host queued last, leaves the event loop and closes everything; the
    // port is done.
    virtual void stop() = 0;
    // A line that cannot report its carrier says unknown, and the host then notices a
    // caller who left only through its time-outs.
    virtual Carrier carrier() const { return Carrier::unknown; }
    // Output taken from the transmit ring that the far end has not accepted yet (the
    // caller's connection or the device refused more for now).
    virtual bool holdsOutput() const { return false; }
    // Bytes passed on to the far end so far: it grows while the far end takes output.
    virtual uint64_t outputDelivered() const { return 0; }
};
