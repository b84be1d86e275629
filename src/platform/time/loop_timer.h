// One timer of the event loop kept at a source's next deadline: it is moved only when the
// deadline moves, and cancelled with its owner.
#pragma once

#include <cstdint>

#include "platform/time/event_loop.h"

class LoopTimer {
  public:
    LoopTimer(EventLoop& loop, EventLoop::Callback onDue);
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;
    ~LoopTimer() { cancel(); }

    // The time on the loop's clock the timer falls due at; -1 for none.
    void armAt(int64_t dueMs);
    void cancel();

  private:
    EventLoop& loop_;
    EventLoop::Callback onDue_;
    int timer_ = 0;
    int64_t atMs_ = -1;
};
