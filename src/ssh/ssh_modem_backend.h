// The virtual modem behind an SSH listener: callers connect with any SSH client, and once
// their session channel asks for a shell they ring the same virtual modem a raw TCP caller
// rings, with the same bytes both ways.
//
// The backend is a set of sources of the host's event loop: the listener and each SSH
// connection. The modem itself is a TcpModemBackend that opens no listener of its own and
// takes each caller as the modem's end of a socketpair. On a node behind a front door the
// backend has no listener either: the front door hands it each accepted socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line/line_backend.h"
#include "platform/line/tcp_listener.h"
#include "platform/line/tcp_modem_backend.h"
#include "platform/time/event_loop.h"
#include "platform/time/loop_timer.h"
#include "ssh/ssh_connections.h"
#include "ssh/ssh_host_key.h"

class SshModemBackend : public LineBackend {
  public:
    // port 0 takes any free port (see boundPort()); TcpModemBackend::handOverOnly opens no
    // listener: the connections come from takeCaller alone.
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
    size_t connections() const { return connections_.count(); }
    // Connections not yet in a call: a node is not free while one is in its handshake.
    size_t waitingConnections() const { return connections_.waiting(); }
    // The virtual modem the connections ring; a node's telnet and raw TCP callers go
    // straight into it.
    TcpModemBackend& modem() { return modem_; }

    // Connections that have not started a call yet, at most; more are closed at once.
    static constexpr size_t maxWaiting = SshConnections::maxWaiting;

  private:
    void beforeSleep();
    void onListener();
    void acceptCallers();
    void passOnModemOutput();

    EventLoop& loop_;
    std::string address_;
    int port_;
    std::shared_ptr<const SshHostKey> hostKey_;
    std::string failure_;
    TcpModemBackend modem_;
    SshConnections connections_;
    int listenFd_ = -1;
    int boundPort_ = 0;  // the port listened on (the one taken, when asked for port 0)
    int listenSource_ = 0;
    int hook_ = 0;
    LoopTimer timer_;  // the first connection's deadline, or the end of an accept pause
    int64_t listenPausedUntil_ = 0;
    uint64_t modemSentSeen_ = 0;  // the modem's bytesSent() when last passed on
};
