// The one wait used by every polling loop of the host.
//
// This folder owns time and waiting: the clock (real, or virtual in tests, see clock.h),
// this idle wait, the single deadline the timed waits arm and poll, and the stop request
// that ends them (deadline.h).
//
// The host polls (its rings, its keyboard, its deadline). Each loop that found nothing
// calls idle(), which is one turn of the run's event loop: with the real clock it sleeps
// until a source is ready (line, keyboard, the shell's child), a timer falls due, a stop
// is requested or the armed deadline passes, and never longer than idleMaxSleepMs; with
// the virtual clock it advances time by one millisecond, runs the test's hook (which plays
// the far end of the line) and serves the sources without sleeping. Nothing spins: a
// deadline that has already passed bounds no sleep.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/time/event_loop.h"

// What idle() keeps: the deadline it must not sleep past, and the tests' hook.
struct IdleState {
    int64_t deadlineMs = 0;
    std::function<void()> virtualHook;
};

void idle();

// The run's event loop, which the lines, the keyboard, the painter and the shell use.
EventLoop& eventLoop();

// The time (ms since 1970) by which idle() must return, set when a deadline is armed.
void idleSetDeadline(int64_t epochMs);

// Tests with the virtual clock: run after each virtual millisecond.
void idleSetHook(std::function<void()> hook);

// Tests: no deadline, no hook, and an event loop with no source, timer or hook.
void idleReset();

// Longest real sleep of one idle() call, in milliseconds. A polling loop that keeps time
// of its own without arming the deadline still looks once a second, as the host's wait
// for a call does anyway.
constexpr int idleMaxSleepMs = 1000;
