// The wall clock as the host reads it, and the virtual clock that replaces it in tests.
#pragma once

#include <cstdint>

// One reading: whole seconds since 1970 and the milliseconds within that second.
struct ClockReading {
    int64_t seconds;
    int millis;
};

// The virtual clock: in use or not, and where it stands.
struct ClockState {
    bool virtualActive = false;
    int64_t virtualMs = 0;
};

// Reads the clock once (the virtual clock when it is in use).
ClockReading now();

// Milliseconds since 1970 of one reading, for arithmetic on readings.
inline int64_t clockMillis(ClockReading reading) {
    return reading.seconds * 1000 + reading.millis;
}

// Tests: from here on time stands still except when advanced (idle advances it).
void useVirtualClock(int64_t seconds, int millis);
void useRealClock();
bool virtualClockActive();
void advanceVirtualClock(int64_t ms);

// Milliseconds and microseconds on the monotonic clock (the virtual clock in tests), the
// time of the event loop and of the lines' modems.
int64_t monotonicMs();
int64_t monotonicUs();
