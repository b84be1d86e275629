// The one wait used by every polling loop of the host.
//
// This folder owns time and waiting: the clock (real, or virtual in tests, see clock.h),
// this idle wait, the single deadline the timed waits arm and poll, and the stop request
// that ends them (deadline.h).
//
// The host polls (its rings, its keyboard, its deadline). Each loop that found nothing
// calls idle(): with the real clock it sleeps until a wake-up (line or keyboard input,
// room in a ring) or until the host's next deadline, at most a short tick; with the
// virtual clock it advances time by one millisecond and runs the test's hook, which
// plays the far end of the line. Nothing spins.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

void idle();

// Thread-safe: wakes the host from idle() (a backend thread got bytes, made room...).
void idleWakeUp();

// The time (ms since 1970) by which idle() must return, set when a deadline is armed.
void idleSetDeadline(int64_t epochMs);

// An extra file descriptor whose readability ends the sleep (the keyboard), -1 for none.
void idleWatchFd(int fd);

// A line the host serves from its own waits, so that a byte to or from the caller needs no
// hand-over to another thread: before the sleep the service moves what it can and adds the
// descriptors it waits on; after the sleep it is shown what poll saw.
class IdleService {
  public:
    virtual ~IdleService() = default;
    // Appends the descriptors to wait on and may shorten timeoutMs. True when it brought
    // the host news (bytes received, room to send, the carrier changed): idle() then
    // returns without sleeping.
    virtual bool serveBeforeWait(std::vector<pollfd>& fds, int& timeoutMs) = 0;
    // The descriptors it appended, with the events poll returned.
    virtual void serveAfterWait(const pollfd* fds, size_t count) = 0;
};

// One service at a time (the open line's); dropping a service that is not the current one
// does nothing. The real clock only: the virtual clock's hook plays the line in tests.
void idleSetService(IdleService* service);
void idleDropService(IdleService* service);

// Called after every idle() step: the console refreshes its painter from here.
void idleSetRefresh(std::function<void()> refresh);

// Tests with the virtual clock: run after each virtual millisecond.
void idleSetHook(std::function<void()> hook);

// Longest real sleep of one idle() call, in milliseconds.
constexpr int idleMaxSleepMs = 100;
