// The event loop: poll(2) over the wake-up eventfd and the sources, bounded by the timers.
#include "platform/time/event_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/system/system_call.h"
#include "platform/time/clock.h"

EventLoop::EventLoop() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) failure_ = osFailure("eventfd", "the event loop's wake-up", errno);
}

EventLoop::~EventLoop() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

int EventLoop::addSource(int fd, short events, ReadyCallback callback) {
    const int id = nextId_++;
    sources_.push_back({id, fd, events, std::move(callback)});
    return id;
}

EventLoop::Source* EventLoop::findSource(int id) {
    for (Source& source : sources_) {
        if (source.id == id) return &source;
    }
    return nullptr;
}

void EventLoop::setEvents(int source, short events) {
    if (Source* found = findSource(source)) found->events = events;
}

void EventLoop::removeSource(int source) {
    std::erase_if(sources_, [source](const Source& s) { return s.id == source; });
}

int EventLoop::addTimer(int64_t atMs, Callback callback) {
    const int id = nextId_++;
    timers_.push_back({id, atMs, std::move(callback)});
    return id;
}

void EventLoop::cancelTimer(int timer) {
    std::erase_if(timers_, [timer](const Timer& t) { return t.id == timer; });
}

int EventLoop::addBeforeSleep(Callback hook) {
    const int id = nextId_++;
    hooks_.push_back({id, std::move(hook)});
    return id;
}

void EventLoop::removeBeforeSleep(int hook) {
    std::erase_if(hooks_, [hook](const Hook& h) { return h.id == hook; });
}

void EventLoop::wakeUp() const {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    // EAGAIN means the counter is already non-zero: the sleep ends all the same.
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
}

int64_t EventLoop::nowMs() const {
    return monotonicMs();
}

// The sleep the caller allows, shortened to the nearest timer.
int EventLoop::sleepBound(int sleepMs) const {
    if (news_) return 0;
    if (timers_.empty()) return sleepMs;
    int64_t nearest = INT64_MAX;
    for (const Timer& timer : timers_)
        nearest = std::min(nearest, timer.atMs);
    const int64_t untilTimer = std::clamp<int64_t>(nearest - nowMs(), 0, INT_MAX);
    return sleepMs < 0 ? static_cast<int>(untilTimer)
                       : static_cast<int>(std::min<int64_t>(sleepMs, untilTimer));
}

void EventLoop::runDueTimers() {
    if (timers_.empty()) return;
    const int64_t nowAt = nowMs();
    // Only the timers due now: one that a callback arms for now waits for the next turn.
    std::vector<int> due;
    for (const Timer& timer : timers_) {
        if (timer.atMs <= nowAt) due.push_back(timer.id);
    }
    for (int id : due) {
        auto found = std::find_if(timers_.begin(), timers_.end(),
                                  [id](const Timer& t) { return t.id == id; });
        if (found == timers_.end()) continue;  // cancelled by an earlier callback
        Callback callback = std::move(found->callback);
        timers_.erase(found);
        callback();
    }
}

void EventLoop::turn(int sleepMs) {
    news_ = false;
    // Copied: a hook may add or remove hooks.
    for (size_t i = 0; i < hooks_.size(); ++i) {
        Callback hook = hooks_[i].callback;
        hook();
    }
    if (beforePollForTest) beforePollForTest();
    pollFds_.clear();
    pollSources_.clear();
    pollFds_.push_back({wakeFd_, POLLIN, 0});
    pollSources_.push_back(0);
    for (const Source& source : sources_) {
        if (source.events == unwatched || source.fd < 0) continue;
        pollFds_.push_back({source.fd, source.events, 0});
        pollSources_.push_back(source.id);
    }
    const int timeout = sleepBound(sleepMs);
    // A hook brought news: the host looks at it now, and what else is ready waits for a
    // later turn (one in newsStreakLimit looks anyway, so a busy line starves no other
    // source). The virtual clock's turns with nothing to watch skip poll too: tests run
    // hours of virtual time a millisecond a turn.
    newsStreak_ = news_ ? newsStreak_ + 1 : 0;
    const bool skipPoll = (news_ && newsStreak_ % newsStreakLimit != 0) ||
                          (timeout == 0 && pollFds_.size() == 1 && virtualClockActive());
    if (!skipPoll) {
        const int ready = poll(pollFds_.data(), pollFds_.size(), timeout);
        if (ready > 0) {
            if (pollFds_[0].revents != 0) {
                uint64_t count = 0;
                ssize_t got = read(wakeFd_, &count, sizeof count);
                (void)got;
            }
            for (size_t i = 1; i < pollFds_.size(); ++i) {
                if (pollFds_[i].revents == 0) continue;
                Source* source = findSource(pollSources_[i]);
                // A callback before this one may have removed it, or given it other work.
                if (source == nullptr || source->fd != pollFds_[i].fd) continue;
                ReadyCallback callback = source->callback;
                callback(pollFds_[i].revents);
            }
        }
    }
    runDueTimers();
}

void EventLoop::reset() {
    sources_.clear();
    timers_.clear();
    hooks_.clear();
    news_ = false;
    beforePollForTest = nullptr;
}
