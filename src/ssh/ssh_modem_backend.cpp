// The SSH line: a listener, the SSH connections, and the virtual modem they ring.
#include "ssh/ssh_modem_backend.h"

#include <libssh/server.h>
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
      hostKey_(std::move(hostKey)),
      modem_(loop, "", TcpModemBackend::handOverOnly, false),
      // The timer only ends the sleep; the hook before the next one does the work.
      timer_(loop, [] {}) {
    modem_.setCallersInThisProcess();
}

SshModemBackend::~SshModemBackend() {
    stop();
}

bool SshModemBackend::start(LineDevice& device) {
    bind_ = ssh_bind_new();
    // The bind owns the key it is given: it gets a copy of its own.
    ssh_key key = hostKey_ != nullptr ? ssh_key_dup(hostKey_->key()) : nullptr;
    if (bind_ == nullptr || key == nullptr ||
        ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
        ssh_key_free(key);
        failure_ =
            "ssh:" + address_ + ":" + std::to_string(port_) + ": the host key cannot be used";
        return false;
    }
    listenFd_ = openTcpListener(address_, port_, boundPort_, failure_);
    if (listenFd_ < 0) return false;
    if (!modem_.start(device)) {
        failure_ = modem_.failure();
        return false;
    }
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
    for (auto& caller : callers_)
        caller->pump();
    callers_.clear();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    if (bind_ != nullptr) ssh_bind_free(bind_);
    bind_ = nullptr;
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
    const size_t waiting = static_cast<size_t>(std::count_if(
        callers_.begin(), callers_.end(), [](const auto& caller) { return caller->waiting(); }));
    // As sshd's MaxStartups: beyond the limit a connection is closed before any byte.
    if (waiting >= maxWaiting) {
        close(fd);
        return;
    }
    // The modem rings the host, or sends the busy text down the pair when a call is up.
    SshCaller::Modem modem{[this](int modemFd) { modem_.takeCaller(modemFd); },
                           [this] { modem_.callerWrote(); }};
    callers_.push_back(std::make_unique<SshCaller>(loop_, bind_, fd, std::move(modem)));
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
    for (auto& caller : callers_)
        caller->modemSent();
}

// Before each sleep: the calls' bytes move, the connections past their deadline and the
// closed ones go, and the events and the timer for the sleep are set.
void SshModemBackend::beforeSleep() {
    const int64_t nowMs = loop_.nowMs();
    passOnModemOutput();
    for (auto& caller : callers_) {
        caller->pump();
        const int64_t deadline = caller->deadlineMs();
        if (deadline >= 0 && nowMs >= deadline) caller->drop();
    }
    std::erase_if(callers_, [](const auto& caller) { return caller->finished(); });
    for (auto& caller : callers_)
        caller->watchForSleep();
    const bool listening = nowMs >= listenPausedUntil_;
    loop_.setEvents(listenSource_, listening ? POLLIN : EventLoop::unwatched);
    armTimer();
}

void SshModemBackend::armTimer() {
    int64_t due = loop_.nowMs() < listenPausedUntil_ ? listenPausedUntil_ : -1;
    for (const auto& caller : callers_) {
        const int64_t deadline = caller->deadlineMs();
        if (deadline >= 0) due = due < 0 ? deadline : std::min(due, deadline);
    }
    timer_.armAt(due);
}
