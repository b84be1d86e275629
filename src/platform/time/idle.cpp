// idle(): poll(2) on the wake-up pipe, the watched descriptor and the line service's
// descriptors, bounded by the deadline.
#include "platform/time/idle.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/time/clock.h"

namespace {
int wakePipe[2] = {-1, -1};
std::atomic<bool> wakePending{false};
std::atomic<int64_t> deadlineMs{0};
int watchedFd = -1;
std::function<void()> refreshHook;
std::function<void()> virtualHook;
IdleService* lineService = nullptr;
std::vector<pollfd> waitFds;

void ensurePipe() {
    if (wakePipe[0] >= 0) return;
    if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
}
}  // namespace

void idleWakeUp() {
    // One byte per batch: a pending wake-up is not written again until idle() takes it.
    if (wakePending.exchange(true)) return;
    if (wakePipe[1] >= 0) {
        char one = 1;
        ssize_t written = write(wakePipe[1], &one, 1);
        (void)written;
    }
}

void idleSetDeadline(int64_t epochMs) {
    deadlineMs.store(epochMs, std::memory_order_relaxed);
}

void idleWatchFd(int fd) {
    watchedFd = fd;
}

void idleSetRefresh(std::function<void()> refresh) {
    refreshHook = std::move(refresh);
}

void idleSetService(IdleService* service) {
    lineService = service;
}

void idleDropService(IdleService* service) {
    if (lineService == service) lineService = nullptr;
}

void idleSetHook(std::function<void()> hook) {
    virtualHook = std::move(hook);
}

void idle() {
    if (virtualClockActive()) {
        advanceVirtualClock(1);
        if (virtualHook) virtualHook();
        return;
    }
    ensurePipe();
    if (refreshHook) refreshHook();
    int64_t untilDeadline = deadlineMs.load(std::memory_order_relaxed) - clockMillis(now());
    int timeout = idleMaxSleepMs;
    if (untilDeadline < timeout)
        timeout = untilDeadline < 0 ? 0 : static_cast<int>(untilDeadline) + 1;
    waitFds.clear();
    waitFds.push_back({wakePipe[0], POLLIN, 0});
    waitFds.push_back({watchedFd, POLLIN, 0});  // poll skips a negative descriptor
    const size_t serviceFirst = waitFds.size();
    const bool news = lineService != nullptr && lineService->serveBeforeWait(waitFds, timeout);
    if (!news && !wakePending.load()) {
        const int ready = poll(waitFds.data(), waitFds.size(), timeout);
        (void)ready;
    }
    // Also after a time-out or a skipped sleep: the service's own deadlines fall due here.
    if (!news && lineService != nullptr) {
        lineService->serveAfterWait(waitFds.data() + serviceFirst, waitFds.size() - serviceFirst);
    }
    // Drain, then clear, as the line backends do: a wake-up that lands in between is covered
    // by the caller looking at the rings after this returns.
    if (wakePending.load()) {
        char drain[64];
        while (read(wakePipe[0], drain, sizeof drain) > 0) {
        }
        wakePending.store(false);
    }
}
