// The front door's callers: the listeners, each accepted caller handed to a free node
// with its line's kind, or sent the busy text; a node that does not take its caller.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frontdoor/front_door_parts.h"
#include "modem/modem.h"
#include "platform/line/descriptor_passing.h"
#include "platform/line/tcp_listener.h"
#include "platform/system/system_call.h"

namespace {

// Accept gives up for this long when the process is out of descriptors.
constexpr int64_t acceptPauseMs = 1000;

}  // namespace

bool FrontDoor::openListeners() {
    for (const FrontDoorLine& line : options_.lines) {
        if (line.address.kind == LineKind::ssh && !sshBusy_.start()) {
            // As the single-line host reports an SSH line it cannot open.
            std::printf("COM%d: ssh:%s:%d: the host key cannot be used\n", line.com,
                        line.address.listenAddress.c_str(), line.address.port);
            reportAbort("\n\n\nQuayside Execution Aborted!\n\nFailed to open COM" +
                        std::to_string(line.com) + "\n\n\n");
            return false;
        }
        Listener listener;
        listener.line = line;
        int bound = 0;
        std::string failure;
        listener.fd =
            openTcpListener(line.address.listenAddress, line.address.port, bound, failure);
        if (listener.fd < 0) {
            // As the single-line host reports a port it cannot open.
            std::printf("COM%d: %s\n", line.com, failure.c_str());
            reportAbort("\n\n\nQuayside Execution Aborted!\n\nFailed to open COM" +
                        std::to_string(line.com) + "\n\n\n");
            return false;
        }
        listeners_.push_back(listener);
    }
    for (size_t i = 0; i < listeners_.size(); ++i) {
        listeners_[i].source =
            loop_.addSource(listeners_[i].fd, POLLIN, [this, i](short) { acceptCallers(i); });
    }
    return true;
}

void FrontDoor::closeListeners() {
    for (Listener& listener : listeners_) {
        if (listener.source != 0) loop_.removeSource(listener.source);
        if (listener.resumeTimer != 0) loop_.cancelTimer(listener.resumeTimer);
        if (listener.fd >= 0) close(listener.fd);
    }
    listeners_.clear();
}

// Every caller waiting in the backlog, now: none waits on a node.
void FrontDoor::acceptCallers(size_t index) {
    for (;;) {
        Listener& listener = listeners_[index];
        const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            handOver(fd, listener.line);
            continue;
        }
        const bool outOfRoom =
            errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
        if (outOfRoom && listener.resumeTimer == 0) {
            // Out of descriptors: the backlog waits in the kernel for a second.
            loop_.setEvents(listener.source, EventLoop::unwatched);
            listener.resumeTimer = loop_.addTimer(loop_.nowMs() + acceptPauseMs, [this, index] {
                listeners_[index].resumeTimer = 0;
                loop_.setEvents(listeners_[index].source, POLLIN);
            });
        }
        return;  // EAGAIN, or a caller who left before being accepted
    }
}

void FrontDoor::handOver(int fd, const FrontDoorLine& line) {
    const int free = stopping_ ? -1 : table_.pickFree();
    if (free < 0) {
        sendBusy(fd, line.address.kind);
        return;
    }
    Node& node = nodes_[static_cast<size_t>(free)];
    NodeMessage message;
    message.type = NodeMessageType::caller;
    message.kind = static_cast<uint8_t>(line.address.kind);
    const std::string bytes = encodeNodeMessage(message);
    if (sendWithDescriptor(node.channel, bytes.data(), bytes.size(), fd) < 0) {
        // A node whose socket is full or gone takes nobody: it is as good as busy.
        sendBusy(fd, line.address.kind);
        return;
    }
    // Kept until the node says it rings: a node that never takes it cannot hold the caller.
    node.handedFd = fd;
    node.handedKind = line.address.kind;
    table_.handed(free, loop_.nowMs());
    node.handTimer =
        loop_.addTimer(loop_.nowMs() + handOverLimitMs, [this, free] { handOverExpired(free); });
    paintBoard();
}

// The busy text, as the caller's line speaks: over SSH to an SSH client, plain otherwise.
void FrontDoor::sendBusy(int fd, LineKind kind) {
    if (kind == LineKind::ssh) {
        sshBusy_.add(fd);
    } else {
        busy_.add(fd, busyText);
    }
}

void FrontDoor::forgetHandedCaller(Node& node) {
    if (node.handTimer != 0) loop_.cancelTimer(node.handTimer);
    node.handTimer = 0;
    if (node.handedFd >= 0) close(node.handedFd);
    node.handedFd = -1;
}

// The node did not take its caller: the caller hears the busy text, and the node, stuck,
// is stopped and started again.
void FrontDoor::handOverExpired(int index) {
    Node& node = nodes_[static_cast<size_t>(index)];
    node.handTimer = 0;
    if (node.handedFd >= 0) {
        sendBusy(node.handedFd, node.handedKind);
        node.handedFd = -1;
    }
    log(index, "node did not take its caller; stopped");
    if (node.pid > 0) kill(node.pid, SIGKILL);
}
