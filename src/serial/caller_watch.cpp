// The caller on the line during a call: whether they can still be reached.
//
// From CONNECT to the hang-up the host watches the carrier and the output. A caller whose
// carrier dropped, or whose output could not move for a long while, is gone: every wait of the
// dialogue and of the conversation ends at once, nothing more is sent toward them, and the call
// ends.
#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "serial/serial.h"

namespace {

// Output waits for the caller (in the ring, or held by the line) and has not moved for the
// stall limit: the caller stopped reading, even while the host only waits at a prompt.
bool outputStalled() {
    SerialPort* port = serial.modemPort;
    if (port == nullptr || !port->backend) return false;
    if (port->sendQueueEmpty() && !port->backend->holdsOutput()) {
        serial.outputStuckSinceMs = -1;
        return false;
    }
    const int64_t nowMs = clockMillis(now());
    const uint64_t delivered = port->backend->outputDelivered();
    if (serial.outputStuckSinceMs < 0 || port->txTail != serial.stuckTxTail ||
        delivered != serial.stuckDelivered) {
        serial.outputStuckSinceMs = nowMs;
        serial.stuckTxTail = port->txTail;
        serial.stuckDelivered = delivered;
        return false;
    }
    return nowMs - serial.outputStuckSinceMs >= outputStallLimitMs;
}

}  // namespace

Carrier serialCarrier(SerialPort* port) {
    if (port == nullptr || !port->backend) return Carrier::unknown;
    return port->backend->carrier();
}

void callerWatchStart() {
    serial.callerWatched = true;
    serial.callerGone = false;
    serial.outputStuckSinceMs = -1;
}

void callerWatchStop() {
    serial.callerWatched = false;
    serial.callerGone = false;
    serial.outputStuckSinceMs = -1;
}

bool callerLost() {
    if (serial.callerWatched && !serial.callerGone &&
        (serialCarrier(serial.modemPort) == Carrier::absent || outputStalled()))
        serial.callerGone = true;
    return serial.callerGone;
}

void callerGiveUp() {
    if (serial.callerWatched) serial.callerGone = true;
}

bool waitInterrupted() {
    return callerLost() || stopRequested();
}
