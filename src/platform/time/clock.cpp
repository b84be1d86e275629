// The host's clock: CLOCK_REALTIME, or a virtual clock that only moves when told to.
#include "platform/time/clock.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<bool> virtualActive{false};
std::atomic<int64_t> virtualMs{0};
}  // namespace

ClockReading now() {
    if (virtualActive.load(std::memory_order_relaxed)) {
        int64_t ms = virtualMs.load(std::memory_order_relaxed);
        return {ms / 1000, static_cast<int>(ms % 1000)};
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {static_cast<int64_t>(ts.tv_sec), static_cast<int>(ts.tv_nsec / 1000000)};
}

void useVirtualClock(int64_t seconds, int millis) {
    virtualMs.store(seconds * 1000 + millis);
    virtualActive.store(true);
}

void useRealClock() {
    virtualActive.store(false);
}

bool virtualClockActive() {
    return virtualActive.load(std::memory_order_relaxed);
}

void advanceVirtualClock(int64_t ms) {
    virtualMs.fetch_add(ms);
}
