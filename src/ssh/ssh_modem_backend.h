// The virtual modem behind an SSH listener: callers connect with any SSH client, and once
// their session channel asks for a shell they ring the same virtual modem a raw TCP caller
// rings, with the same bytes both ways.
//
// The backend is a set of sources of the host's event loop: the listener and each SSH
// connection. The modem itself is a TcpModemBackend that opens no listener of its own and
// takes each caller as the modem's end of a socketpair.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/line_backend.h"
#include "platform/line/tcp_listener.h"
#include "platform/line/tcp_modem_backend.h"
#include "platform/time/event_loop.h"
#include "platform/time/loop_timer.h"
#include "ssh/ssh_caller.h"
#include "ssh/ssh_host_key.h"

class SshModemBackend : public LineBackend {
  public:
    // port 0 takes any free port (see boundPort()).
    SshModemBackend(EventLoop& loop, std::string address, int port,
                    std::shared_ptr<const SshHostKey> hostKey);
    ~SshModemBackend() override;

    bool start(LineDevice& device) override;
    std::string failure() const override { return failure_; }
    void flush() override;
    void setSpeed(long bitsPerSecond) override { modem_.setSpeed(bitsPerSecond); }
    void setModemControl(bool dtr, bool rts) override { modem_.setModemControl(dtr, rts); }
    void stop() override;
    Carrier carrier() const override { return modem_.carrier(); }

    // A connected socket handed over as if the listener had accepted it (it is the
    // backend's from now on): the SSH handshake starts on it.
    void takeCaller(int fd);

    int boundPort() const { return boundPort_; }
    // Connections now open, in every state (tests).
    size_t connections() const { return callers_.size(); }

    // Connections that have not started a call yet, at most; more are closed at once.
    static constexpr size_t maxWaiting = 10;

  private:
    void beforeSleep();
    void onListener();
    void acceptCallers();
    void armTimer();
    void passOnModemOutput();

    EventLoop& loop_;
    std::string address_;
    int port_;
    std::shared_ptr<const SshHostKey> hostKey_;
    std::string failure_;
    TcpModemBackend modem_;
    ssh_bind bind_ = nullptr;
    int listenFd_ = -1;
    int boundPort_ = 0;  // the port listened on (the one taken, when asked for port 0)
    int listenSource_ = 0;
    int hook_ = 0;
    LoopTimer timer_;  // the first connection's deadline, or the end of an accept pause
    int64_t listenPausedUntil_ = 0;
    uint64_t modemSentSeen_ = 0;  // the modem's bytesSent() when last passed on
    std::vector<std::unique_ptr<SshCaller>> callers_;
};
