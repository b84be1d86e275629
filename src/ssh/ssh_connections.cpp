// An SSH line's connections: the server's key, the waiting limit, the deadlines.
#include "ssh/ssh_connections.h"

#include <libssh/server.h>
#include <unistd.h>

#include <algorithm>

SshConnections::SshConnections(EventLoop& loop, std::shared_ptr<const SshHostKey> hostKey,
                               SshCaller::Modem modem)
    : loop_(loop), hostKey_(std::move(hostKey)), modem_(std::move(modem)) {}

SshConnections::~SshConnections() {
    stop();
}

// Gives the bind its own copy of the shared host key; false when the bind, the copy or the import
// fails.
bool SshConnections::start() {
    bind_ = ssh_bind_new();
    // The bind owns the key it is given: it gets a copy of its own.
    ssh_key key = hostKey_ != nullptr ? ssh_key_dup(hostKey_->key()) : nullptr;
    if (bind_ == nullptr || key == nullptr ||
        ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
        ssh_key_free(key);
        return false;
    }
    return true;
}

void SshConnections::stop() {
    // Each caller moves what it can once more before clearing destroys it, and its destructor
    // closes its connection; the bind is freed after all callers are gone.
    for (auto& caller : callers_)
        caller->pump();
    callers_.clear();
    if (bind_ != nullptr) ssh_bind_free(bind_);
    bind_ = nullptr;
}

size_t SshConnections::waiting() const {
    // Counts callers still in key exchange or awaiting their shell, the ones held to maxWaiting.
    return static_cast<size_t>(std::count_if(callers_.begin(), callers_.end(),
                                             [](const auto& caller) { return caller->waiting(); }));
}

void SshConnections::take(int fd) {
    // As sshd's MaxStartups: beyond the limit a connection is closed before any byte.
    if (bind_ == nullptr || waiting() >= maxWaiting) {
        close(fd);
        return;
    }
    callers_.push_back(std::make_unique<SshCaller>(loop_, bind_, fd, modem_));
}

void SshConnections::modemSent() {
    for (auto& caller : callers_)
        caller->modemSent();
}

int64_t SshConnections::beforeSleep() {
    const int64_t nowMs = loop_.nowMs();
    for (auto& caller : callers_) {
        caller->pump();
        const int64_t deadline = caller->deadlineMs();
        // A caller whose deadline has passed is dropped here and removed by the erase below before
        // any watch is set.
        if (deadline >= 0 && nowMs >= deadline) caller->drop();
    }
    std::erase_if(callers_, [](const auto& caller) { return caller->finished(); });
    int64_t due = -1;
    for (auto& caller : callers_) {
        caller->watchForSleep();
        const int64_t deadline = caller->deadlineMs();
        // The earliest deadline wins, ignoring callers with none (-1): deadlines 35000 and 5000
        // give 5000; no deadlines at all leave -1.
        if (deadline >= 0) due = due < 0 ? deadline : std::min(due, deadline);
    }
    return due;
}
