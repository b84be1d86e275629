// The host's clock: CLOCK_REALTIME, or a virtual clock that only moves when told to.
#include "platform/time/clock.h"

#include <ctime>

#include "platform/platform.h"

namespace {
ClockState& virtualClock() {
    return platform().clock;
}
}  // namespace

// The virtual reading splits one millisecond count: 90061500 ms gives 90061 seconds and 500
// millis.
ClockReading now() {
    if (virtualClock().virtualActive) {
        int64_t ms = virtualClock().virtualMs;
        return {ms / 1000, static_cast<int>(ms % 1000)};
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Nanoseconds are cut down to whole milliseconds, so 999999999 ns reads as 999.
    return {static_cast<int64_t>(ts.tv_sec), static_cast<int>(ts.tv_nsec / 1000000)};
}

void useVirtualClock(int64_t seconds, int millis) {
    virtualClock().virtualMs = seconds * 1000 + millis;
    virtualClock().virtualActive = true;
}

void useRealClock() {
    virtualClock().virtualActive = false;
}

bool virtualClockActive() {
    return virtualClock().virtualActive;
}

// Moves the count even while the real clock is in use, but useVirtualClock then overwrites it.
void advanceVirtualClock(int64_t ms) {
    virtualClock().virtualMs += ms;
}

int64_t monotonicUs() {
    // In tests the monotonic time is the virtual wall time in microseconds, so both move together.
    if (virtualClockActive()) return virtualClock().virtualMs * 1000;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

int64_t monotonicMs() {
    return monotonicUs() / 1000;
}
