// The busy callers' last bytes, FIN and drain, each a source of the front door's loop.
#include "frontdoor/busy_callers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// What a non-blocking send could not take; the whole text when the socket is broken.
std::string sendSome(int fd, const std::string& text) {
    // MSG_NOSIGNAL makes a broken peer report an error here instead of raising SIGPIPE.
    const ssize_t sent = send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // On EAGAIN or EINTR the whole text is kept to retry on POLLOUT. Any other failure returns
    // empty, so the caller moves on to FIN and drain, where the error ends it.
    if (sent <= 0) return errno == EAGAIN || errno == EINTR ? text : std::string();
    return text.substr(static_cast<size_t>(sent));
}

}  // namespace

BusyCallers::~BusyCallers() {
    closeAll();
}

void BusyCallers::add(int fd, const std::string& text) {
    // At the limit, index 0 is closed because it is the oldest.
    if (closing_.size() >= limit) close(0);
    Closing caller;
    caller.fd = fd;
    caller.rest = sendSome(fd, text);
    // FIN goes only once all the text is out; otherwise it waits on POLLOUT first.
    if (caller.rest.empty()) shutdown(fd, SHUT_WR);
    caller.closeBy = loop_.nowMs() + lingerMs;
    caller.source = loop_.addSource(fd, static_cast<short>(caller.rest.empty() ? POLLIN : POLLOUT),
                                    [this, fd](short revents) { onReady(fd, revents); });
    closing_.push_back(std::move(caller));
    armTimer();
}

void BusyCallers::onReady(int fd, short revents) {
    auto found = std::find_if(closing_.begin(), closing_.end(),
                              [fd](const Closing& caller) { return caller.fd == fd; });
    // The caller was already closed, by expiry or by the limit.
    if (found == closing_.end()) return;
    Closing& caller = *found;
    bool done = (revents & (POLLERR | POLLNVAL)) != 0;
    if (!done && !caller.rest.empty() && (revents & POLLOUT)) {
        caller.rest = sendSome(fd, caller.rest);
        if (caller.rest.empty()) {
            shutdown(fd, SHUT_WR);
            loop_.setEvents(caller.source, POLLIN);
        }
    } else if (!done && (revents & (POLLIN | POLLHUP))) {
        char drain[4096];
        const ssize_t got = recv(fd, drain, sizeof drain, MSG_DONTWAIT);
        // A read of 0 is the caller's own FIN, and a hard error also ends it. EAGAIN and EINTR
        // keep it waiting until the linger runs out.
        done = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
    }
    if (done) close(static_cast<size_t>(found - closing_.begin()));
}

void BusyCallers::close(size_t index) {
    // The source is removed before the descriptor is closed, so the loop never watches a closed
    // number.
    loop_.removeSource(closing_[index].source);
    ::close(closing_[index].fd);
    closing_.erase(closing_.begin() + static_cast<long>(index));
}

void BusyCallers::closeExpired() {
    const int64_t nowMs = loop_.nowMs();
    // i advances only when nothing was erased, because erase shifts the next caller into place.
    for (size_t i = 0; i < closing_.size();) {
        if (closing_[i].closeBy <= nowMs) {
            close(i);
        } else {
            ++i;
        }
    }
    armTimer();
}

void BusyCallers::armTimer() {
    // The list is in the order added, so the first caller is the first to expire.
    const int64_t due = closing_.empty() ? -1 : closing_.front().closeBy;
    // -1 means no timer. An unchanged due time leaves the armed timer alone.
    if (due == timerAtMs_) return;
    if (timer_ != 0) loop_.cancelTimer(timer_);
    timer_ = 0;
    timerAtMs_ = due;
    if (due < 0) return;
    timer_ = loop_.addTimer(due, [this] {
        // The timer has fired, so its state is cleared first; closeExpired then arms the next one.
        timer_ = 0;
        timerAtMs_ = -1;
        closeExpired();
    });
}

void BusyCallers::closeAll() {
    // Closing from the back avoids shifting the rest of the list.
    while (!closing_.empty())
        close(closing_.size() - 1);
    if (timer_ != 0) loop_.cancelTimer(timer_);
    timer_ = 0;
    timerAtMs_ = -1;
}
