// A real serial port with a real modem behind it: termios raw 8N1 at the host's speed,
// DTR and RTS on the modem-control lines. The device is a source of the host's event loop;
// the carrier-detect line is read with TIOCMGET on each turn, and on a short timer while a
// call is up, so that a dropped carrier is seen while the host sleeps.
#pragma once

#include <cstdint>
#include <string>

#include "platform/line/line_backend.h"
#include "platform/time/event_loop.h"

class SerialDeviceBackend : public LineBackend {
  public:
    SerialDeviceBackend(EventLoop& loop, std::string path) : loop_(loop), path_(std::move(path)) {}
    ~SerialDeviceBackend() override;

    bool start(LineDevice& device) override;
    std::string failure() const override { return failure_; }
    void flush() override { writeDevice(); }
    void setSpeed(long bitsPerSecond) override;
    void setModemControl(bool dtr, bool rts) override;
    void stop() override;
    Carrier carrier() const override { return carrier_; }
    bool holdsOutput() const override { return pendingStart_ != pendingEnd_; }
    uint64_t outputDelivered() const override { return delivered_; }

    // How often the carrier-detect line is read while the carrier is up (or settling).
    static constexpr int carrierPollMs = 100;
    // After the carrier dropped, what the host still sends was meant for the caller who
    // left: it is dropped until the host has been quiet this long, so none of it reaches
    // the modem's command interpreter.
    static constexpr int64_t settleQuietMs = 1000;

  private:
    void beforeSleep();
    void onDevice(short revents);
    void watchForSleep();
    bool applySpeed(long bitsPerSecond);
    void applyModemControl(bool dtr, bool rts);
    void readDevice();
    void writeDevice();
    void reportFailure(const char* call, int err);
    void deviceLost(const char* call, int err);
    void readCarrier();
    void dropWhileSettling();
    void tellHost() { loop_.news(); }

    EventLoop& loop_;
    std::string path_;
    std::string failure_;
    LineDevice* device_ = nullptr;
    int fd_ = -1;
    int source_ = 0;
    int hook_ = 0;
    int timer_ = 0;
    Carrier carrier_ = Carrier::unknown;
    bool peerHungUp_ = false;  // poll said HUP/ERR while we were not reading
    short watchedEvents_ = 0;
    bool lost_ = false;  // the device failed: its bytes go nowhere, like a UART without a cable
    bool carrierChecked_ = false;
    bool settling_ = false;
    int64_t lastDroppedMs_ = 0;
    char pending_[256] = {};
    size_t pendingStart_ = 0;
    size_t pendingEnd_ = 0;
    uint64_t delivered_ = 0;  // bytes the device has taken
};
