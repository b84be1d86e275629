// The one wait used by every polling loop of the host.
//
// The host polls (its rings, its keyboard, its deadline). Each loop that found nothing
// calls idle(): with the real clock it sleeps until a wake-up (line or keyboard input,
// room in a ring) or until the host's next deadline, at most a short tick; with the
// virtual clock it advances time by one millisecond and runs the test's hook, which
// plays the far end of the line. Nothing spins.
#pragma once

#include <cstdint>
#include <functional>

void idle();

// Thread-safe: wakes the host from idle() (a backend thread got bytes, made room...).
void idleWakeUp();

// The time (ms since 1970) by which idle() must return, set when a deadline is armed.
void idleSetDeadline(int64_t epochMs);

// An extra file descriptor whose readability ends the sleep (the keyboard), -1 for none.
void idleWatchFd(int fd);

// Called after every idle() step: the console refreshes its painter from here.
void idleSetRefresh(std::function<void()> refresh);

// Tests with the virtual clock: run after each virtual millisecond.
void idleSetHook(std::function<void()> hook);

// Longest real sleep of one idle() call, in milliseconds.
constexpr int idleMaxSleepMs = 100;
