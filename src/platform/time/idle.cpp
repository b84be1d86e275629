// idle(): one turn of the event loop, bounded by the armed deadline while it lies ahead.
#include "platform/time/idle.h"

#include "platform/platform.h"
#include "platform/time/clock.h"

namespace {
IdleState& idleState() {
    return platform().idle;
}
}  // namespace

EventLoop& eventLoop() {
    return platform().loop;
}

void idleSetDeadline(int64_t epochMs) {
    idleState().deadlineMs = epochMs;
}

void idleSetHook(std::function<void()> hook) {
    idleState().virtualHook = std::move(hook);
}

void idleReset() {
    idleState() = {};
    eventLoop().reset();
}

void idle() {
    EventLoop& loop = eventLoop();
    if (virtualClockActive()) {
        advanceVirtualClock(1);
        if (idleState().virtualHook) idleState().virtualHook();
        loop.turn(0);
        return;
    }
    // A deadline already passed is nobody's wait: the loops that armed it have ended.
    const int64_t untilDeadline = idleState().deadlineMs - clockMillis(now());
    int sleepMs = idleMaxSleepMs;
    if (untilDeadline > 0 && untilDeadline < sleepMs) sleepMs = static_cast<int>(untilDeadline);
    loop.turn(sleepMs);
}
