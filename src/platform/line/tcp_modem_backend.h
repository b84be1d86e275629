// The virtual modem on a TCP listener: telnet or raw TCP callers dial in, the host talks
// to the modem through its rings. One thread with poll(2) moves all bytes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/line/line_backend.h"
#include "platform/line/line_wakeup.h"
#include "platform/line/telnet_filter.h"
#include "platform/line/virtual_modem.h"

class TcpModemBackend : public LineBackend {
  public:
    // port 0 takes any free port (see boundPort()).
    TcpModemBackend(std::string address, int port, bool telnetMode);
    ~TcpModemBackend() override;

    bool start(LineDevice& device) override;
    std::string failure() const override;
    void kick() override { wake_.kick(); }
    void setSpeed(long bitsPerSecond) override;
    void setModemControl(bool dtr, bool rts) override;
    void stop() override;
    Carrier carrier() const override {
        return carrier_.load() ? Carrier::present : Carrier::absent;
    }

    // The port listened on, once started.
    int boundPort() const { return boundPort_; }

    // Bytes queued for one connection before the modem stops taking more for it.
    static constexpr size_t maxCallerBacklog = 64 * 1024;
    // How long a closing connection may take to receive what was queued for it.
    static constexpr int64_t closeLingerMs = 5000;
    // Closing connections kept at once; beyond this the oldest is cut off.
    static constexpr size_t maxClosing = 32;

  private:
    struct Connection {
        int fd = -1;
        std::string out;
        size_t sent = 0;
        bool peerHungUp = false;  // poll said HUP/ERR while we were not reading
        int64_t closeBy = 0;      // closing connections only
        bool writeShut = false;
        bool readable = false;  // closing connections: the last poll saw bytes or a close
        size_t pending() const { return out.size() - sent; }
    };

    void run();
    void pass(int64_t nowMs);
    void setFailure(const std::string& text);
    void publishCarrier();
    void takeFromHost(int64_t nowMs);
    void applyModemControl(int64_t nowMs);
    void acceptCallers(int64_t nowMs);
    void readCaller(int64_t nowMs);
    void callerGone(int64_t nowMs);
    void passToCaller();
    void passToHost();
    bool writeOut(Connection& connection);
    void beginClose(Connection& connection, int64_t nowMs);
    void serviceClosing(int64_t nowMs);
    size_t hostRoom() const;

    std::string address_;
    int port_;
    int boundPort_ = 0;

    LineDevice* device_ = nullptr;
    LineWakeUp wake_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> speed_{9600};
    std::atomic<bool> dtr_{true};
    std::atomic<unsigned> dtrDrops_{0};
    std::atomic<bool> carrier_{false};
    mutable std::mutex failureMutex_;
    std::string failure_;

    // The thread's own from here on.
    int listenFd_ = -1;
    int64_t listenPausedUntil_ = 0;
    unsigned dtrDropsSeen_ = 0;
    VirtualModem modem_;
    TelnetFilter filter_;
    Connection caller_;
    std::vector<Connection> closing_;
};
