// A real serial port with a real modem behind it: termios raw 8N1 at the host's speed,
// DTR and RTS on the modem-control lines. One thread with poll(2) moves the bytes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/line/line_backend.h"
#include "platform/line/line_wakeup.h"

class SerialDeviceBackend : public LineBackend {
  public:
    explicit SerialDeviceBackend(std::string path) : path_(std::move(path)) {}
    ~SerialDeviceBackend() override;

    bool start(LineDevice& device) override;
    std::string failure() const override;
    void kick() override { wake_.kick(); }
    void setSpeed(long bitsPerSecond) override;
    void setModemControl(bool dtr, bool rts) override;
    void stop() override;
    Carrier carrier() const override { return carrier_.load(); }

    // How often the thread reads the carrier-detect line while the device reports one.
    static constexpr int carrierPollMs = 100;
    // After the carrier dropped, what the host still sends was meant for the caller who
    // left: it is dropped until the host has been quiet this long, so none of it reaches
    // the modem's command interpreter.
    static constexpr int64_t settleQuietMs = 1000;

  private:
    void run();
    void setFailure(const std::string& text);
    bool applySpeed(long bitsPerSecond);
    void applyModemControl(bool dtr, bool rts);
    void readDevice();
    void writeDevice();
    void deviceLost(const char* call, int err);
    void readCarrier();
    void dropWhileSettling();

    std::string path_;
    LineDevice* device_ = nullptr;
    int fd_ = -1;
    LineWakeUp wake_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> speed_{9600};
    std::atomic<bool> dtr_{true};
    std::atomic<bool> rts_{true};
    std::atomic<unsigned> dtrDrops_{0};
    std::atomic<Carrier> carrier_{Carrier::unknown};
    mutable std::mutex failureMutex_;
    std::string failure_;

    // The thread's own from here on.
    long appliedSpeed_ = 0;
    bool appliedDtr_ = false;
    bool appliedRts_ = false;
    unsigned dtrDropsSeen_ = 0;
    bool lost_ = false;  // the device failed: its bytes go nowhere, like a UART without a cable
    bool carrierChecked_ = false;
    bool settling_ = false;
    int64_t lastDroppedMs_ = 0;
    char pending_[256] = {};
    size_t pendingStart_ = 0;
    size_t pendingEnd_ = 0;
};
