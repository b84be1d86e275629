// A loop timer re-armed only when its time changes.
#include "platform/time/loop_timer.h"

#include <utility>

LoopTimer::LoopTimer(EventLoop& loop, EventLoop::Callback onDue)
    : loop_(loop), onDue_(std::move(onDue)) {}

void LoopTimer::armAt(int64_t dueMs) {
    // Nothing changes when this time is already armed, or when none is asked and none is armed:
    // armAt(500) twice adds one timer.
    if (dueMs == atMs_ && (timer_ != 0 || dueMs < 0)) return;
    cancel();
    atMs_ = dueMs;
    if (dueMs < 0) return;
    timer_ = loop_.addTimer(dueMs, [this] {
        // Cleared before onDue_ runs, so it can arm again, even at the same time.
        timer_ = 0;
        atMs_ = -1;
        onDue_();
    });
}

void LoopTimer::cancel() {
    if (timer_ != 0) loop_.cancelTimer(timer_);
    timer_ = 0;
    atMs_ = -1;
}
