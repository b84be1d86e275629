// The SSH connections of one line, each an SshCaller on the host's event loop, with the
// limits sshd keeps: at most maxWaiting connections not yet in a call (more are closed
// before any byte), each dropped at its deadline.
//
// What a connection's shell rings is the owner's: the virtual modem on a host's line, the
// busy text at a front door whose nodes are all busy. The owner runs beforeSleep() from
// its own before-sleep hook and wakes its loop by the deadline it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/time/event_loop.h"
#include "ssh/ssh_caller.h"
#include "ssh/ssh_host_key.h"

class SshConnections {
  public:
    SshConnections(EventLoop& loop, std::shared_ptr<const SshHostKey> hostKey,
                   SshCaller::Modem modem);
    ~SshConnections();
    SshConnections(const SshConnections&) = delete;
    SshConnections& operator=(const SshConnections&) = delete;

    // Makes the server side of the handshake with the host key; false when the key cannot
    // be used.
    bool start();
    // Every connection closed (after their last bytes were passed on once more).
    void stop();

    // An accepted socket (the connections' from now on): its handshake starts, or it is
    // closed at once when maxWaiting connections are already waiting.
    void take(int fd);
    // The modem wrote into the pairs: each call passes it on now.
    void modemSent();
    // Before each sleep: the calls' bytes move, connections past their deadline and the
    // closed ones go, the events for the sleep are set. The earliest deadline left, or -1.
    int64_t beforeSleep();

    // Connections now open, in every state.
    size_t count() const { return callers_.size(); }
    // Connections not yet in a call (handshake, authentication, no shell yet).
    size_t waiting() const;

    // Connections that have not started a call yet, at most; more are closed at once.
    static constexpr size_t maxWaiting = 10;

  private:
    EventLoop& loop_;
    std::shared_ptr<const SshHostKey> hostKey_;
    SshCaller::Modem modem_;
    ssh_bind bind_ = nullptr;
    std::vector<std::unique_ptr<SshCaller>> callers_;
};
