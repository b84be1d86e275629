// The single deadline every timed wait of the host arms and polls, and the stop request
// that ends every such wait early. Both use only the clock and the idle wait.
#pragma once

#include <csignal>
#include <cstdint>

// The armed deadline as a clock reading (seconds since 1970, milliseconds within), and the
// stop request, set by the stop signals' handler.
struct DeadlineState {
    int32_t deadlineSeconds = 0;
    int16_t deadlineMillis = 0;
    volatile std::sig_atomic_t stopFlag = 0;
};

// Arms the deadline intervalMs from now; always 0.
int deadlineStart(int32_t intervalMs);
// 1 when the clock has passed the deadline, 0 otherwise; changes nothing.
int deadlineExpired();
// Waits intervalMs through the idle wait (re-arms the deadline), or until a stop request;
// always 1.
int delayMs(int32_t intervalMs);

// Asks the host to stop (SIGTERM, SIGINT): waits end as if timed out, the call is hung
// up and the host exits. Safe to call from a signal handler.
void requestStop();
bool stopRequested();

// Tests: no deadline armed, no stop requested.
void deadlineReset();
