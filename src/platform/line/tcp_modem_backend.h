// The virtual modem on a TCP listener: telnet or raw TCP callers dial in, the host talks
// to the modem through its rings.
//
// The backend is a set of sources of the host's event loop: the listener, the caller, and
// callers being sent their last bytes (the busy text, what followed a hang-up). Before each
// sleep it moves what the host queued to the caller and what the caller sent to the host;
// a block and its ACK cross no thread and no queue but the rings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modem/modem.h"
#include "platform/line/line_backend.h"
#include "platform/time/event_loop.h"
#include "platform/time/loop_timer.h"

class TcpModemBackend : public LineBackend {
  public:
    // port 0 takes any free port (see boundPort()); handOverOnly opens no listener: the
    // callers come from takeCaller alone (a node behind a front door).
    static constexpr int handOverOnly = -1;
    TcpModemBackend(EventLoop& loop, std::string address, int port, bool telnetMode);
    ~TcpModemBackend() override;

    bool start(LineDevice& device) override;
    std::string failure() const override { return failure_; }
    // The host filled the transmit ring: what it queued moves on to the caller's backlog.
    void flush() override;
    void setSpeed(long bitsPerSecond) override;
    void setModemControl(bool dtr, bool rts) override;
    void stop() override;
    Carrier carrier() const override {
        return modem_.carrier() ? Carrier::present : Carrier::absent;
    }
    bool holdsOutput() const override { return caller_.fd >= 0 && caller_.pending() > 0; }
    uint64_t outputDelivered() const override { return delivered_; }

    // A connected caller handed over as if the listener had accepted it (the socket is
    // the backend's from now on).
    void takeCaller(int fd);
    // The same, for a caller of the given kind: telnet, or raw TCP.
    void takeCaller(int fd, bool telnetMode);
    // Every caller comes from another line in this process (the SSH line), which runs only
    // when the loop turns: set before start.
    void setCallersInThisProcess() { callersInThisProcess_ = true; }

    // The caller's socket has bytes now (a caller in this process just wrote them): they
    // are read at once, without a turn of the loop for poll to say so.
    void callerWrote();

    // Bytes handed to callers' sockets so far (a caller in this process reads its end when
    // this grows, without a turn of the loop for poll to say so).
    uint64_t bytesSent() const { return bytesSent_; }

    // The port listened on, once started.
    int boundPort() const { return boundPort_; }

    // Bytes queued for one connection before the modem stops taking more for it.
    static constexpr size_t maxCallerBacklog = 64 * 1024;
    // How long a closing connection may take to receive what was queued for it.
    static constexpr int64_t closeLingerMs = 5000;
    // Closing connections kept at once; beyond this the oldest is cut off.
    static constexpr size_t maxClosing = 32;
    // Output the host is still putting (it filled the transmit ring) is held back, up to
    // this much, until the host sleeps: a block leaves in one send.
    static constexpr size_t frameHoldLimit = 4096;
    // How long the host looks, awake, for the caller's answer to what it just sent.
    static constexpr int64_t replyAwakeUs = 100;

  private:
    struct Connection {
        int fd = -1;
        int source = 0;  // in the event loop
        std::string out;
        size_t sent = 0;
        bool peerHungUp = false;  // poll said HUP/ERR while we were not reading
        int64_t closeBy = 0;      // closing connections only
        bool writeShut = false;
        bool readable = false;  // closing connections: the last poll saw bytes or a close
        size_t pending() const { return out.size() - sent; }
    };

    // Before each sleep: a pass, the host told of news, then the events and the timer the
    // sleep waits for.
    void beforeSleep();
    void pass(int64_t nowMs);
    void watchForSleep(int64_t nowMs);
    void onListener(short revents);
    void onCaller(short revents);
    void onClosing(int fd, short revents);
    void tellHost();
    void awaitReply();
    void takeFromHost(int64_t nowMs);
    void applyModemControl(int64_t nowMs);
    void acceptCallers(int64_t nowMs);
    void answer(int fd, int64_t nowMs);
    void readCaller(int64_t nowMs);
    void callerGone(int64_t nowMs);
    void passToCaller();
    void passToHost();
    bool writeOut(Connection& connection);
    void closeConnection(Connection& connection);
    void beginClose(Connection& connection, int64_t nowMs);
    void serviceClosing(int64_t nowMs);
    size_t hostRoom() const;

    EventLoop& loop_;
    std::string address_;
    int port_;
    int boundPort_ = 0;
    std::string failure_;

    LineDevice* device_ = nullptr;
    bool started_ = false;
    long speed_ = 9600;
    bool dtr_ = true;
    bool dtrDropped_ = false;  // a drop not yet seen by the modem, even if DTR is up again
    bool news_ = false;        // the pass under way brought the host something
    uint64_t bytesSent_ = 0;
    int64_t sentAtUs_ = INT64_MIN / 2;  // when the caller was last sent all that was queued
    uint64_t delivered_ = 0;            // bytes the caller's connection has taken
    // Only with a second core free to run the caller's program (see awaitReply).
    bool awaitReplyAwake_ = false;
    bool callersInThisProcess_ = false;
    // Sticky readiness: accept and recv are tried only after poll said so, until they find
    // nothing more; a pass then costs no system call that finds nothing.
    bool listenReady_ = true;
    bool callerReady_ = true;
    short callerEvents_ = 0;  // what the caller's source waits for in this sleep
    int listenFd_ = -1;
    int listenSource_ = 0;
    int hook_ = 0;
    LoopTimer timer_;  // the modem's next deadline, a closing connection's end
    int64_t listenPausedUntil_ = 0;
    VirtualModem modem_;
    TelnetFilter filter_;
    Connection caller_;
    std::vector<Connection> closing_;
};
