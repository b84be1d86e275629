// A transfer's link over the serial port: the engine's bytes go through the port's rings.
//
// putByte and putBytes wait (at most putWaitMs at a time) for room in the transmit ring and
// fail once the carrier is gone; getByte waits on the single deadline; waitSent returns when
// the transmit ring is empty (or the carrier is gone). Every wait goes through idle and ends
// early when the host is asked to stop. A feature derives from it to show the transfer's
// status and to let the operator abort.
#pragma once

#include "serial/serial.h"
#include "xmodem/xmodem.h"

class SerialLink : public XferLink {
  public:
    // A full ring that stays full this long means the line has stalled for good.
    static constexpr int32_t putWaitMs = 60000;

    explicit SerialLink(SerialPort* port) : port_(port) {}
    int putByte(uint8_t byte) override;
    int putBytes(const uint8_t* bytes, size_t count) override;
    int getByte(int32_t timeoutMs, int* errorFlag) override;
    void waitSent() override;
    int64_t clockMs() override;
    bool carrierLost() const;

  protected:
    SerialPort* port() const { return port_; }

  private:
    // Waits for room in the transmit ring; false when the caller is gone, the host is
    // stopping or the ring stayed full for putWaitMs.
    bool waitForRoom();

    SerialPort* port_;
};
