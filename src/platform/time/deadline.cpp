// The single deadline of the host: every timed wait arms it and polls it; and the stop
// request, which the waits read as a time-out.
//
// Millisecond arithmetic on (seconds, millis) readings of the clock, including the old
// rule that moves a deadline falling in the last 50 ms of a second to the next second's
// start, so a wait never ends in a part of the second the old clock could not read.
#include "platform/time/deadline.h"

#include <csignal>

#include "platform/platform.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"

namespace {
DeadlineState& deadline() {
    return platform().deadline;
}
}  // namespace

int deadlineStart(int32_t intervalMs) {
    ClockReading reading = now();
    int32_t whole = 0;
    int32_t rest = intervalMs;
    if (intervalMs >= 1000) {
        // The whole-second count is 16 bits: intervals reach at most 32,767 seconds.
        whole = static_cast<int16_t>(intervalMs / 1000);
        rest = intervalMs % 1000;
    }
    int32_t seconds = static_cast<int32_t>(reading.seconds) + whole;
    int32_t millis = reading.millis + rest;
    if (millis > 950 && millis <= 1000) {
        millis = 0;
        seconds += 1;
    }
    if (millis > 1000) {
        seconds += 1;
        millis -= 1000;
    }
    deadline().deadlineSeconds = seconds;
    deadline().deadlineMillis = static_cast<int16_t>(millis);
    // The idle wait sleeps no longer than until the first reading that can pass it.
    idleSetDeadline(static_cast<int64_t>(seconds) * 1000 + millis + 1);
    return 0;
}

int deadlineExpired() {
    ClockReading reading = now();
    if (reading.seconds > deadline().deadlineSeconds) return 1;
    if (reading.seconds < deadline().deadlineSeconds) return 0;
    return reading.millis > deadline().deadlineMillis ? 1 : 0;
}

int delayMs(int32_t intervalMs) {
    deadlineStart(intervalMs);
    // A stop request cuts a pause short: the host has to be gone within moments.
    while (!deadlineExpired() && deadline().stopFlag == 0)
        idle();
    return 1;
}

void requestStop() {
    deadline().stopFlag = 1;
    // Ends the sleep under way, or the next one: a signal just before poll is not lost.
    eventLoop().wakeUp();
}

bool stopRequested() {
    return deadline().stopFlag != 0;
}

void deadlineReset() {
    deadline().deadlineSeconds = 0;
    deadline().deadlineMillis = 0;
    deadline().stopFlag = 0;
}
