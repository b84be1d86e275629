// The TCP line backend: a listener, at most one caller on the virtual modem, and callers
// who found the line busy or were hung up on, being sent their last bytes.
#include "platform/line/tcp_modem_backend.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/line/tcp_listener.h"
#include "platform/system/system_call.h"
#include "platform/time/clock.h"

namespace {

constexpr size_t readChunk = 4096;

// Accept gives up for this long when the process is out of descriptors.
constexpr int64_t acceptPauseMs = 1000;

}  // namespace

TcpModemBackend::TcpModemBackend(EventLoop& loop, std::string address, int port, bool telnetMode)
    : loop_(loop),
      address_(std::move(address)),
      port_(port),
      timer_(loop, [this] { pass(loop_.nowMs()); }),
      filter_(telnetMode) {}

TcpModemBackend::~TcpModemBackend() {
    stop();
}

void TcpModemBackend::setSpeed(long bitsPerSecond) {
    speed_ = bitsPerSecond;
}

void TcpModemBackend::setModemControl(bool dtr, bool) {
    // A drop is remembered, so that a quick drop and raise still ends the call.
    if (!dtr && dtr_) dtrDropped_ = true;
    dtr_ = dtr;
    // The host queued its last bytes before the drop: they go before the modem hangs up.
    if (started_) pass(loop_.nowMs());
}

bool TcpModemBackend::start(LineDevice& device) {
    device_ = &device;
    if (port_ != handOverOnly) {
        listenFd_ = openTcpListener(address_, port_, boundPort_, failure_);
        if (listenFd_ < 0) return false;
        listenSource_ =
            loop_.addSource(listenFd_, POLLIN, [this](short revents) { onListener(revents); });
    }
    // A caller in this process (the SSH line) answers through the loop: looking for its
    // answer awake would only keep it from running.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    awaitReplyAwake_ = !callersInThisProcess_ && sched_getaffinity(0, sizeof cores, &cores) == 0 &&
                       CPU_COUNT(&cores) > 1;
    hook_ = loop_.addBeforeSleep([this] { beforeSleep(); });
    started_ = true;
    return true;
}

void TcpModemBackend::stop() {
    if (started_) {
        // The host's last bytes and its DTR drop, queued just before it closed the port.
        pass(loop_.nowMs());
        loop_.removeBeforeSleep(hook_);
        if (listenSource_ != 0) loop_.removeSource(listenSource_);
        timer_.cancel();
        hook_ = listenSource_ = 0;
        started_ = false;
    }
    // Whatever is still queued gets one last try; the port is done.
    if (caller_.fd >= 0) {
        writeOut(caller_);
        closeConnection(caller_);
    }
    for (Connection& connection : closing_) {
        writeOut(connection);
        closeConnection(connection);
    }
    closing_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

void TcpModemBackend::closeConnection(Connection& connection) {
    if (connection.source != 0) loop_.removeSource(connection.source);
    if (connection.fd >= 0) close(connection.fd);
    connection = Connection{};
}

size_t TcpModemBackend::hostRoom() const {
    const int room = device_->receiveRoom();
    const size_t free = room > 0 ? static_cast<size_t>(room) : 0;
    return free > modem_.toHost.size() ? free - modem_.toHost.size() : 0;
}

// The host is still putting the rest of its frame: what it queued waits in the caller's
// backlog, up to frameHoldLimit, so that a block leaves in one send before the host sleeps.
void TcpModemBackend::flush() {
    if (!started_) return;
    takeFromHost(loop_.nowMs());
    passToCaller();
    if (caller_.fd >= 0 && caller_.pending() >= frameHoldLimit && !writeOut(caller_))
        callerGone(loop_.nowMs());
}

void TcpModemBackend::takeFromHost(int64_t nowMs) {
    bool took = false;
    for (;;) {
        // Online, the caller's backlog holds the host back and the bytes go in runs; in
        // command mode the modem reads on byte by byte, as any byte may change its state.
        size_t wanted = 1;
        if (modem_.online()) {
            const size_t backlog = caller_.pending() + modem_.toCaller.size();
            if (backlog >= maxCallerBacklog) break;
            wanted = std::min(readChunk, maxCallerBacklog - backlog);
        }
        uint8_t bytes[readChunk];
        const size_t got = device_->takeBytesToSend(bytes, wanted);
        if (got == 0) break;
        modem_.fromHost(bytes, got, nowMs);
        took = true;
    }
    if (took && device_->sendQueueEmpty()) tellHost();
}

void TcpModemBackend::applyModemControl(int64_t nowMs) {
    if (dtrDropped_) {
        dtrDropped_ = false;
        modem_.setDtr(false, nowMs);
    }
    modem_.setDtr(dtr_, nowMs);
}

void TcpModemBackend::onListener(short revents) {
    if (revents & POLLIN) listenReady_ = true;
    // The caller may have left in the same moment, reported later in this turn: they are
    // looked at first, so that a quick redial finds the line free, not busy.
    callerReady_ = true;
    pass(loop_.nowMs());
}

void TcpModemBackend::acceptCallers(int64_t nowMs) {
    if (listenFd_ < 0 || !listenReady_ || nowMs < listenPausedUntil_) return;
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                failure_ = osFailure("accept", address_ + ":" + std::to_string(port_), errno);
                listenPausedUntil_ = nowMs + acceptPauseMs;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                listenReady_ = false;
            }
            return;  // or a caller who left before being accepted: the next poll tells
        }
        answer(fd, nowMs);
    }
}

void TcpModemBackend::takeCaller(int fd, bool telnetMode) {
    // A line free again speaks the way of the listener its next caller came in on.
    if (caller_.fd < 0) filter_ = TelnetFilter(telnetMode);
    takeCaller(fd);
}

void TcpModemBackend::takeCaller(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    osNoteFailure(flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl O_NONBLOCK",
                  "a caller handed over", errno);
    answer(fd, loop_.nowMs());
    pass(loop_.nowMs());
}

void TcpModemBackend::callerWrote() {
    if (!started_ || caller_.fd < 0) return;
    callerReady_ = true;
    pass(loop_.nowMs());
}

// A new connection rings the modem, or hears that the line is busy.
void TcpModemBackend::answer(int fd, int64_t nowMs) {
    const int on = 1;
    // Keystrokes go at once; a socket that is not TCP (the tests' socketpair) has no delay.
    const bool noDelay = setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    osNoteFailure(noDelay || errno == EOPNOTSUPP || errno == ENOPROTOOPT, "setsockopt TCP_NODELAY",
                  "a caller", errno);
    Connection connection;
    connection.fd = fd;
    if (caller_.fd < 0 && modem_.offerCall(nowMs)) {
        connection.out = filter_.start();
        connection.source =
            loop_.addSource(fd, POLLIN, [this](short revents) { onCaller(revents); });
        caller_ = std::move(connection);
        callerReady_ = true;
    } else {
        connection.out = busyText;
        beginClose(connection, nowMs);
    }
}

void TcpModemBackend::callerGone(int64_t nowMs) {
    closeConnection(caller_);
    modem_.callerLeft(nowMs);
    tellHost();  // a caller who left frees the line without delay
}

void TcpModemBackend::tellHost() {
    news_ = true;
    loop_.news();
}

void TcpModemBackend::onCaller(short revents) {
    if (revents & (POLLIN | POLLHUP | POLLERR)) callerReady_ = true;
    // A hung-up peer whose data we cannot take yet would wake poll without end.
    if ((revents & (POLLHUP | POLLERR)) && !(callerEvents_ & POLLIN)) caller_.peerHungUp = true;
    pass(loop_.nowMs());
}

void TcpModemBackend::readCaller(int64_t nowMs) {
    if (caller_.fd < 0 || !callerReady_ || caller_.pending() >= maxCallerBacklog) return;
    // Online, only what the receive ring can take is read; the kernel keeps the rest.
    // Otherwise the caller's bytes are read for their telnet commands and then dropped.
    const size_t wanted = modem_.online() ? std::min(readChunk, hostRoom()) : readChunk;
    if (wanted == 0) return;
    uint8_t buffer[readChunk];
    const ssize_t got = recv(caller_.fd, buffer, wanted, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        callerGone(nowMs);
        return;
    }
    if (got < 0) {
        callerReady_ = false;
        return;
    }
    // A short read emptied the socket; a full one may have left more behind.
    if (static_cast<size_t>(got) < wanted) callerReady_ = false;
    caller_.peerHungUp = false;
    std::string data;
    std::string reply;
    filter_.fromCaller(buffer, static_cast<size_t>(got), data, reply);
    caller_.out += reply;
    modem_.fromCaller(data.data(), data.size());
}

void TcpModemBackend::passToCaller() {
    if (modem_.toCaller.empty()) return;
    if (caller_.fd >= 0) {
        filter_.toCaller(reinterpret_cast<const uint8_t*>(modem_.toCaller.data()),
                         modem_.toCaller.size(), caller_.out);
    }
    modem_.toCaller.clear();
}

void TcpModemBackend::passToHost() {
    size_t moved = 0;
    while (moved < modem_.toHost.size() && device_->receiveRoom() > 0) {
        device_->receiveByte(static_cast<uint8_t>(modem_.toHost[moved]));
        ++moved;
    }
    if (moved == 0) return;
    modem_.toHost.erase(0, moved);
    tellHost();
}

// Sends what it can without blocking; false when the connection is broken.
bool TcpModemBackend::writeOut(Connection& connection) {
    while (connection.pending() > 0) {
        const ssize_t sent = send(connection.fd, connection.out.data() + connection.sent,
                                  connection.pending(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        connection.sent += static_cast<size_t>(sent);
        bytesSent_ += static_cast<uint64_t>(sent);
        if (&connection == &caller_) delivered_ += static_cast<uint64_t>(sent);
    }
    connection.out.clear();
    connection.sent = 0;
    return true;
}

void TcpModemBackend::beginClose(Connection& connection, int64_t nowMs) {
    if (closing_.size() >= maxClosing) {
        closeConnection(closing_.front());
        closing_.erase(closing_.begin());
    }
    if (connection.source != 0) loop_.removeSource(connection.source);
    const int fd = connection.fd;
    connection.source =
        loop_.addSource(fd, POLLOUT, [this, fd](short revents) { onClosing(fd, revents); });
    connection.closeBy = nowMs + closeLingerMs;
    connection.writeShut = false;
    closing_.push_back(std::move(connection));
    connection = Connection{};
}

void TcpModemBackend::onClosing(int fd, short revents) {
    for (Connection& connection : closing_) {
        if (connection.fd == fd) connection.readable = revents != 0;
    }
    serviceClosing(loop_.nowMs());
}

// A closing connection gets its last bytes, then our FIN; its own bytes are read and
// dropped until it closes too, so that an unread byte never turns the close into a reset.
void TcpModemBackend::serviceClosing(int64_t nowMs) {
    for (size_t i = 0; i < closing_.size();) {
        Connection& connection = closing_[i];
        bool done = nowMs >= connection.closeBy || !writeOut(connection);
        if (!done && connection.pending() == 0 && !connection.writeShut) {
            shutdown(connection.fd, SHUT_WR);
            connection.writeShut = true;
        }
        if (!done && connection.writeShut && connection.readable) {
            connection.readable = false;
            uint8_t drain[readChunk];
            const ssize_t got = recv(connection.fd, drain, sizeof drain, 0);
            done = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
        }
        if (done) {
            closeConnection(connection);
            closing_.erase(closing_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// One round of moving bytes and time; nothing in it waits.
void TcpModemBackend::pass(int64_t nowMs) {
    const bool hadCarrier = modem_.carrier();
    modem_.setSpeed(speed_);
    takeFromHost(nowMs);
    applyModemControl(nowMs);
    // A caller who left is seen before the next one is let in: a quick redial is not busy.
    readCaller(nowMs);
    acceptCallers(nowMs);
    modem_.tick(nowMs);
    passToCaller();
    if (modem_.takeHangUp() && caller_.fd >= 0) beginClose(caller_, nowMs);
    passToHost();
    const bool sending = caller_.pending() > 0;
    if (caller_.fd >= 0 && !writeOut(caller_)) callerGone(nowMs);
    if (sending && caller_.fd >= 0 && caller_.pending() == 0) sentAtUs_ = monotonicUs();
    serviceClosing(nowMs);
    if (modem_.carrier() != hadCarrier) tellHost();
}

void TcpModemBackend::beforeSleep() {
    const int64_t nowMs = loop_.nowMs();
    news_ = false;
    pass(nowMs);
    if (!news_ && awaitReplyAwake_ && modem_.online() && !virtualClockActive()) awaitReply();
    watchForSleep(nowMs);
}

// A caller's program answers what it was just sent (an XModem block's ACK, the next block
// after an ACK) within tens of microseconds. Looking for the answer awake for that long
// saves a sleep and a wake-up across cores on each block; with no other core to run the
// caller's program on, it would only stand in its way, and is not done.
void TcpModemBackend::awaitReply() {
    const int64_t until = sentAtUs_ + replyAwakeUs;
    while (!news_ && caller_.fd >= 0 && monotonicUs() < until) {
        callerReady_ = true;
        readCaller(loop_.nowMs());
        passToHost();
    }
}

// The events each source waits for in the coming sleep, and the timer for the modem's
// next deadline or a closing connection's end.
void TcpModemBackend::watchForSleep(int64_t nowMs) {
    const bool listening = nowMs >= listenPausedUntil_;
    if (listenSource_ != 0)
        loop_.setEvents(listenSource_, listening ? POLLIN : EventLoop::unwatched);
    if (caller_.fd >= 0) {
        short events = 0;
        const bool wantRead =
            caller_.pending() < maxCallerBacklog && (!modem_.online() || hostRoom() > 0);
        if (wantRead) events |= POLLIN;
        if (caller_.pending() > 0) events |= POLLOUT;
        // A hung-up peer whose data we cannot take yet would wake poll without end.
        const bool watch = events != 0 || !caller_.peerHungUp;
        callerEvents_ = events;
        loop_.setEvents(caller_.source, watch ? events : EventLoop::unwatched);
    }
    for (const Connection& connection : closing_) {
        loop_.setEvents(connection.source,
                        static_cast<short>(connection.pending() > 0 ? POLLOUT : POLLIN));
    }
    int64_t due = modem_.nextDeadline();
    if (!listening) due = due < 0 ? listenPausedUntil_ : std::min(due, listenPausedUntil_);
    for (const Connection& connection : closing_)
        due = due < 0 ? connection.closeBy : std::min(due, connection.closeBy);
    timer_.armAt(due);
}
