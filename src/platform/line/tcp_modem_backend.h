// The virtual modem on a TCP listener: telnet or raw TCP callers dial in, the host talks
// to the modem through its rings.
//
// Two parties move the bytes, one at a time under one lock: the host itself, from its
// waits (idle()), and the backend's thread, whenever the host has not waited for a while
// (it is busy, or runs on the virtual clock). While the host serves, the thread stands
// aside and is not woken: a block and its ACK then cross no thread at all, which on a busy
// or single core machine is most of the cost of a transfer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modem/modem.h"
#include "platform/line/line_backend.h"
#include "platform/line/line_wakeup.h"
#include "platform/time/idle.h"

class TcpModemBackend : public LineBackend, public IdleService {
  public:
    // port 0 takes any free port (see boundPort()).
    TcpModemBackend(std::string address, int port, bool telnetMode);
    ~TcpModemBackend() override;

    bool start(LineDevice& device) override;
    std::string failure() const override;
    // The thread standing aside is not woken: the host serves the rings at its next wait.
    void kick() override {
        if (!threadAside_.load()) wake_.kick();
    }
    void setSpeed(long bitsPerSecond) override;
    void setModemControl(bool dtr, bool rts) override;
    void stop() override;
    Carrier carrier() const override {
        return carrier_.load() ? Carrier::present : Carrier::absent;
    }
    IdleService* idleService() override { return this; }
    bool serveBeforeWait(std::vector<pollfd>& fds, int& timeoutMs) override;
    void serveAfterWait(const pollfd* fds, size_t count) override;

    // The port listened on, once started.
    int boundPort() const { return boundPort_; }

    // Bytes queued for one connection before the modem stops taking more for it.
    static constexpr size_t maxCallerBacklog = 64 * 1024;
    // How long a closing connection may take to receive what was queued for it.
    static constexpr int64_t closeLingerMs = 5000;
    // Closing connections kept at once; beyond this the oldest is cut off.
    static constexpr size_t maxClosing = 32;
    // The thread stands aside while the host waits, and this long after the host last
    // served. It looks again after this long, or after the host's longest sleep when it
    // stood aside for a host in its wait: what a busy host queued leaves within about
    // idleMaxSleepMs + 2 * hostServeGraceMs.
    static constexpr int hostServeGraceMs = 20;
    // Output the host is still putting (it filled the transmit ring) is held back, up to
    // this much, until the host waits for something: a block leaves in one send.
    static constexpr size_t frameHoldLimit = 4096;
    // How long the host looks, awake, for the caller's answer to what it just sent.
    static constexpr int64_t replyAwakeUs = 100;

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
    // The thread stands aside while the host serves; the lock is held.
    bool hostServing(int64_t nowMs) const;
    void pass(int64_t nowMs);
    // The descriptors to wait on (listener, caller, closing connections); the longest wait
    // in ms before the modem or a closing connection is due, -1 for none.
    int addWaits(std::vector<pollfd>& fds, int64_t nowMs);
    // What a poll over addWaits' descriptors saw.
    void noteReady(const pollfd* fds, size_t count);
    // News for the host: told at once from the thread, returned from the host's own pass.
    void tellHost();
    void awaitReply();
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

    // Whoever serves the line (the thread or the host) holds mutex_ for all that follows.
    std::mutex mutex_;
    std::atomic<bool> threadAside_{false};
    bool hostWaiting_ = false;
    int64_t hostServedMs_ = INT64_MIN / 2;
    bool servingHost_ = false;  // the pass under way is the host's own
    bool news_ = false;         // that pass brought the host something
    bool tookFullRing_ = false;
    int64_t sentAtUs_ = INT64_MIN / 2;  // when the caller was last sent all that was queued
    // Only with a second core free to run the caller's program (see awaitReply).
    bool awaitReplyAwake_ = false;
    // Sticky readiness: accept and recv are tried only after poll said so, until they find
    // nothing more; a pass then costs no system call that finds nothing.
    bool listenReady_ = true;
    bool callerReady_ = true;
    int listenFd_ = -1;
    int64_t listenPausedUntil_ = 0;
    unsigned dtrDropsSeen_ = 0;
    VirtualModem modem_;
    TelnetFilter filter_;
    Connection caller_;
    std::vector<Connection> closing_;
};
