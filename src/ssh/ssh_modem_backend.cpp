// The SSH line: a listener, the SSH connections, and the virtual modem they ring.
#include "ssh/ssh_modem_backend.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system/system_call.h"

namespace {

// Accept gives up for this long when the process is out of descriptors.
constexpr int64_t acceptPauseMs = 1000;

}  // namespace

SshModemBackend::SshModemBackend(EventLoop& loop, std::string address, int port,
                                 std::shared_ptr<const SshHostKey> hostKey)
    : loop_(loop),
      address_(std::move(address)),
      port_(port),
      modem_(loop, "", TcpModemBackend::handOverOnly, false),
      // The modem rings the host, or sends the busy text down the pair when a call is up.
      connections_(loop, std::move(hostKey),
                   SshCaller::Modem{[this](int modemFd) { modem_.takeCaller(modemFd); },
                                    [this] { modem_.callerWrote(); }}),
      // The timer only ends the sleep; the hook before the next one does the work.
      timer_(loop, [] {}) {
    modem_.setCallersInThisProcess();
}

SshModemBackend::~SshModemBackend() {
    stop();
}

bool SshModemBackend::start(LineDevice& device) {
    if (!connections_.start()) {
        failure_ =
            "ssh:" + address_ + ":" + std::to_string(port_) + ": the host key cannot be used";
        return false;
    }
    if (port_ != TcpModemBackend::handOverOnly) {
        listenFd_ = openTcpListener(address_, port_, boundPort_, failure_);
        if (listenFd_ < 0) return false;
    }
    if (!modem_.start(device)) {
        failure_ = modem_.failure();
        return false;
    }
    if (listenFd_ >= 0)
        listenSource_ = loop_.addSource(listenFd_, POLLIN, [this](short) { onListener(); });
    hook_ = loop_.addBeforeSleep([this] { beforeSleep(); });
    return true;
}

void SshModemBackend::stop() {
    if (hook_ != 0) loop_.removeBeforeSleep(hook_);
    if (listenSource_ != 0) loop_.removeSource(listenSource_);
    timer_.cancel();
    hook_ = listenSource_ = 0;
    // The modem sends its last bytes into the pairs; each caller passes them on once more.
    modem_.stop();
    connections_.stop();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

void SshModemBackend::onListener() {
    acceptCallers();
}

void SshModemBackend::acceptCallers() {
    if (loop_.nowMs() < listenPausedUntil_) return;
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                failure_ = osFailure("accept", address_ + ":" + std::to_string(port_), errno);
                listenPausedUntil_ = loop_.nowMs() + acceptPauseMs;
            }
            return;  // drained, or a caller who left before being accepted
        }
        takeCaller(fd);
    }
}

void SshModemBackend::takeCaller(int fd) {
    connections_.take(fd);
}

void SshModemBackend::flush() {
    modem_.flush();
    passOnModemOutput();
}

// What the modem just wrote into the pairs goes on at once: its before-sleep hook runs
// just before this backend's, so a block leaves in the turn it was made.
void SshModemBackend::passOnModemOutput() {
    if (modem_.bytesSent() == modemSentSeen_) return;
    modemSentSeen_ = modem_.bytesSent();
    connections_.modemSent();
}

// Before each sleep: the calls' bytes move, the connections past their deadline and the
// closed ones go, and the events and the timer for the sleep are set.
void SshModemBackend::beforeSleep() {
    const int64_t nowMs = loop_.nowMs();
    passOnModemOutput();
    int64_t due = connections_.beforeSleep();
    if (listenSource_ != 0) {
        const bool listening = nowMs >= listenPausedUntil_;
        loop_.setEvents(listenSource_, listening ? POLLIN : EventLoop::unwatched);
        if (!listening) due = due < 0 ? listenPausedUntil_ : std::min(due, listenPausedUntil_);
    }
    timer_.armAt(due);
}
