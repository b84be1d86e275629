// The TCP line backend: a listener, at most one caller on the virtual modem, and callers
// who found the line busy or were hung up on, being sent their last bytes.
#include "platform/line/tcp_modem_backend.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/time/idle.h"

namespace {

constexpr size_t readChunk = 4096;

// Accept gives up for this long when the process is out of descriptors.
constexpr int64_t acceptPauseMs = 1000;

}  // namespace

TcpModemBackend::TcpModemBackend(std::string address, int port, bool telnetMode)
    : address_(std::move(address)), port_(port), filter_(telnetMode) {}

TcpModemBackend::~TcpModemBackend() {
    stop();
}

std::string TcpModemBackend::failure() const {
    std::lock_guard<std::mutex> lock(failureMutex_);
    return failure_;
}

void TcpModemBackend::setFailure(const std::string& text) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    failure_ = text;
}

void TcpModemBackend::setSpeed(long bitsPerSecond) {
    speed_.store(bitsPerSecond);
    kick();
}

void TcpModemBackend::setModemControl(bool dtr, bool) {
    // A drop is counted so that a quick drop and raise is never missed by the thread.
    if (!dtr && dtr_.load()) dtrDrops_.fetch_add(1);
    dtr_.store(dtr);
    kick();
}

bool TcpModemBackend::start(LineDevice& device) {
    device_ = &device;
    const std::string where = address_ + ":" + std::to_string(port_);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(address_.c_str(), std::to_string(port_).c_str(), &hints, &found);
    if (lookup != 0) {
        setFailure("getaddrinfo " + address_ + ": " + gai_strerror(lookup));
        return false;
    }
    listenFd_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        setFailure(osFailure("socket", where, errno));
        freeaddrinfo(found);
        return false;
    }
    const int on = 1;
    // A restarted host must not wait for the last call's TIME_WAIT to end.
    if (setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        setFailure(osFailure("setsockopt SO_REUSEADDR", where, errno));
    }
    const bool bound = bind(listenFd_, found->ai_addr, found->ai_addrlen) == 0;
    const int bindError = errno;
    freeaddrinfo(found);
    if (!bound || listen(listenFd_, SOMAXCONN) != 0) {
        setFailure(osFailure(bound ? "listen" : "bind", where, bound ? errno : bindError));
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        boundPort_ =
            ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    }
    std::string error;
    if (!wake_.open(error)) {
        setFailure(error);
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    awaitReplyAwake_ = sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 1;
    stopping_.store(false);
    thread_ = std::thread([this] { run(); });
    return true;
}

void TcpModemBackend::stop() {
    if (thread_.joinable()) {
        stopping_.store(true);
        wake_.kick();
        thread_.join();
        threadAside_.store(false);
        // The host's last bytes and its DTR drop, queued just before it closed the port.
        std::lock_guard<std::mutex> lock(mutex_);
        pass(monotonicMs());
    }
    // Whatever is still queued gets one last try; the port is done.
    if (caller_.fd >= 0) {
        writeOut(caller_);
        close(caller_.fd);
        caller_ = Connection{};
    }
    for (Connection& connection : closing_) {
        writeOut(connection);
        close(connection.fd);
    }
    closing_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    wake_.close();
}

size_t TcpModemBackend::hostRoom() const {
    const int room = device_->receiveRoom();
    const size_t free = room > 0 ? static_cast<size_t>(room) : 0;
    return free > modem_.toHost.size() ? free - modem_.toHost.size() : 0;
}

void TcpModemBackend::takeFromHost(int64_t nowMs) {
    tookFullRing_ = device_->sendQueueFull();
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
    const unsigned drops = dtrDrops_.load();
    if (drops != dtrDropsSeen_) {
        dtrDropsSeen_ = drops;
        modem_.setDtr(false, nowMs);
    }
    modem_.setDtr(dtr_.load(), nowMs);
}

void TcpModemBackend::acceptCallers(int64_t nowMs) {
    if (!listenReady_ || nowMs < listenPausedUntil_) return;
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                setFailure(osFailure("accept", "", errno));
                listenPausedUntil_ = nowMs + acceptPauseMs;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                listenReady_ = false;
            }
            return;  // or a caller who left before being accepted: the next poll tells
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (caller_.fd < 0 && modem_.offerCall(nowMs)) {
            caller_ = Connection{};
            caller_.fd = fd;
            caller_.out = filter_.start();
            callerReady_ = true;
        } else {
            Connection busy;
            busy.fd = fd;
            busy.out = busyText;
            beginClose(busy, nowMs);
        }
    }
}

void TcpModemBackend::callerGone(int64_t nowMs) {
    close(caller_.fd);
    caller_ = Connection{};
    modem_.callerLeft(nowMs);
    publishCarrier();
}

// The host learns of a change at once: a caller who left frees the line without delay.
void TcpModemBackend::publishCarrier() {
    if (carrier_.exchange(modem_.carrier()) != modem_.carrier()) tellHost();
}

void TcpModemBackend::tellHost() {
    if (servingHost_) {
        news_ = true;
    } else {
        idleWakeUp();
    }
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
    }
    connection.out.clear();
    connection.sent = 0;
    return true;
}

void TcpModemBackend::beginClose(Connection& connection, int64_t nowMs) {
    if (closing_.size() >= maxClosing) {
        close(closing_.front().fd);
        closing_.erase(closing_.begin());
    }
    connection.closeBy = nowMs + closeLingerMs;
    connection.writeShut = false;
    closing_.push_back(std::move(connection));
    connection = Connection{};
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
            close(connection.fd);
            closing_.erase(closing_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// One round of moving bytes and time; nothing in it waits.
void TcpModemBackend::pass(int64_t nowMs) {
    modem_.setSpeed(speed_.load());
    takeFromHost(nowMs);
    applyModemControl(nowMs);
    // A caller who left is seen before the next one is let in: a quick redial is not busy.
    readCaller(nowMs);
    acceptCallers(nowMs);
    modem_.tick(nowMs);
    passToCaller();
    if (modem_.takeHangUp() && caller_.fd >= 0) beginClose(caller_, nowMs);
    // Before the results reach the host: it never reads CONNECT without the carrier.
    publishCarrier();
    passToHost();
    // A host that filled the ring is putting the rest of its frame: it goes with it.
    const bool hold = servingHost_ && tookFullRing_ && caller_.pending() < frameHoldLimit;
    const bool sending = caller_.pending() > 0;
    if (caller_.fd >= 0 && !hold && !writeOut(caller_)) callerGone(nowMs);
    if (sending && caller_.fd >= 0 && caller_.pending() == 0) sentAtUs_ = monotonicUs();
    serviceClosing(nowMs);
    publishCarrier();
}

bool TcpModemBackend::hostServing(int64_t nowMs) const {
    return hostWaiting_ || nowMs - hostServedMs_ < hostServeGraceMs;
}

int TcpModemBackend::addWaits(std::vector<pollfd>& fds, int64_t nowMs) {
    const bool listening = nowMs >= listenPausedUntil_;
    fds.push_back({listening ? listenFd_ : -1, POLLIN, 0});
    short callerEvents = 0;
    const bool wantRead =
        caller_.pending() < maxCallerBacklog && (!modem_.online() || hostRoom() > 0);
    if (wantRead) callerEvents |= POLLIN;
    if (caller_.pending() > 0) callerEvents |= POLLOUT;
    // A hung-up peer whose data we cannot take yet would wake poll without end.
    const bool watchCaller = caller_.fd >= 0 && (callerEvents != 0 || !caller_.peerHungUp);
    fds.push_back({watchCaller ? caller_.fd : -1, callerEvents, 0});
    for (const Connection& connection : closing_) {
        fds.push_back(
            {connection.fd, static_cast<short>(connection.pending() > 0 ? POLLOUT : POLLIN), 0});
    }
    int64_t deadline = modem_.nextDeadline();
    if (!listening)
        deadline = deadline < 0 ? listenPausedUntil_ : std::min(deadline, listenPausedUntil_);
    for (const Connection& connection : closing_) {
        deadline = deadline < 0 ? connection.closeBy : std::min(deadline, connection.closeBy);
    }
    if (deadline < 0) return -1;
    return static_cast<int>(std::clamp<int64_t>(deadline - nowMs, 0, 60000));
}

// The other party may have served the line since these descriptors were chosen: a stale
// readiness costs one system call that finds nothing, and a missed one is seen by the next
// poll, so each entry is only matched to its descriptor.
void TcpModemBackend::noteReady(const pollfd* fds, size_t count) {
    if (count < 2) return;
    if (fds[0].fd >= 0 && fds[0].fd == listenFd_ && (fds[0].revents & POLLIN)) listenReady_ = true;
    const pollfd& caller = fds[1];
    if (caller.fd >= 0 && caller.fd == caller_.fd && caller.revents != 0) {
        if (caller.revents & (POLLIN | POLLHUP | POLLERR)) callerReady_ = true;
        if ((caller.revents & (POLLHUP | POLLERR)) && !(caller.events & POLLIN))
            caller_.peerHungUp = true;
    }
    for (Connection& connection : closing_) {
        for (size_t i = 2; i < count; ++i) {
            if (fds[i].fd == connection.fd) connection.readable = fds[i].revents != 0;
        }
    }
}

bool TcpModemBackend::serveBeforeWait(std::vector<pollfd>& fds, int& timeoutMs) {
    if (!thread_.joinable()) return false;
    // A thread still waiting on the sockets is told to stand aside, so that it never waits
    // on a descriptor the host closes.
    if (!threadAside_.load()) wake_.kick();
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t nowMs = monotonicMs();
    servingHost_ = true;
    news_ = false;
    pass(nowMs);
    if (!news_ && awaitReplyAwake_ && modem_.online()) awaitReply();
    servingHost_ = false;
    hostServedMs_ = nowMs;
    if (news_) return true;
    hostWaiting_ = true;
    const int due = addWaits(fds, nowMs);
    if (due >= 0 && due < timeoutMs) timeoutMs = due;
    return false;
}

// A caller's program answers what it was just sent (an XModem block's ACK, the next block
// after an ACK) within tens of microseconds. Looking for the answer awake for that long
// saves a sleep and a wake-up across cores on each block; with no other core to run the
// caller's program on, it would only stand in its way, and is not done.
void TcpModemBackend::awaitReply() {
    const int64_t until = sentAtUs_ + replyAwakeUs;
    while (!news_ && caller_.fd >= 0 && monotonicUs() < until) {
        callerReady_ = true;
        readCaller(monotonicMs());
        passToHost();
    }
}

void TcpModemBackend::serveAfterWait(const pollfd* fds, size_t count) {
    if (!thread_.joinable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t nowMs = monotonicMs();
    hostWaiting_ = false;
    hostServedMs_ = nowMs;
    noteReady(fds, count);
    servingHost_ = true;
    pass(nowMs);
    servingHost_ = false;
}

void TcpModemBackend::run() {
    std::vector<pollfd> fds;
    for (;;) {
        // The stop flag is read after the wake-up is taken: a stop whose kick found the
        // wake-up still pending is seen here rather than lost in an endless poll.
        wake_.take();
        if (stopping_.load()) break;
        fds.clear();
        fds.push_back({wake_.fd(), POLLIN, 0});
        int timeout = hostServeGraceMs;
        bool aside = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const int64_t nowMs = monotonicMs();
            aside = hostServing(nowMs);
            // Set before the rings are looked at: a kick that saw it clear wakes us.
            threadAside_.store(aside);
            if (!aside) {
                pass(nowMs);
                timeout = addWaits(fds, nowMs);
            } else if (hostWaiting_) {
                // The host is in its poll, which ends within its longest sleep.
                timeout = idleMaxSleepMs + hostServeGraceMs;
            }
        }
        // Standing aside, only a stop or the end of the grace time wakes the thread.
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR) {
            setFailure(osFailure("poll", "", errno));
            threadAside_.store(false);
            return;
        }
        if (ready <= 0 || aside) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        noteReady(fds.data() + 1, fds.size() - 1);
    }
}
