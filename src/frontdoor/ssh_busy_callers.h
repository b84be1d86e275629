// SSH callers who found every node busy. An SSH client cannot be sent plain bytes, so the
// front door speaks SSH with each itself, as a single-line host does with a second caller:
// the handshake, the logon-free authentication, and on the shell request the busy text on
// the session channel, then the channel's close. The limits are the SSH line's: 30 s to
// get that far, at most 10 such connections at once (more are closed at once).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/time/event_loop.h"
#include "platform/time/loop_timer.h"
#include "ssh/ssh_connections.h"
#include "ssh/ssh_host_key.h"

class SshBusyCallers {
  public:
    SshBusyCallers(EventLoop& loop, std::shared_ptr<const SshHostKey> hostKey);
    ~SshBusyCallers();
    SshBusyCallers(const SshBusyCallers&) = delete;
    SshBusyCallers& operator=(const SshBusyCallers&) = delete;

    // Readies the server side with the host key; false when the key cannot be used.
    bool start();
    // Takes the accepted socket: it hears the busy text over SSH and is closed.
    void add(int fd);
    size_t count() const { return connections_.count(); }
    void closeAll();

  private:
    void ringBusy(int modemFd);
    void beforeSleep();

    EventLoop& loop_;
    SshConnections connections_;
    bool started_ = false;
    int hook_ = 0;
    LoopTimer timer_;  // the first connection's deadline
};
