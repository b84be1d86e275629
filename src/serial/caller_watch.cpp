// The caller on the line during a call: whether they can still be reached.
//
// From CONNECT to the hang-up the host watches the carrier. A caller whose carrier dropped,
// or whose output could not move for a long while, is gone: every wait of the dialogue and
// of the conversation ends at once, nothing more is sent toward them, and the call ends.
#include "platform/time/deadline.h"
#include "serial/serial.h"

namespace {
bool watching = false;
bool lost = false;
}  // namespace

Carrier serialCarrier(SerialPort* port) {
    if (port == nullptr || !port->backend) return Carrier::unknown;
    return port->backend->carrier();
}

void callerWatchStart() {
    watching = true;
    lost = false;
}

void callerWatchStop() {
    watching = false;
    lost = false;
}

bool callerLost() {
    if (watching && !lost && serialCarrier(modemPort) == Carrier::absent) lost = true;
    return lost;
}

void callerGiveUp() {
    if (watching) lost = true;
}

bool waitInterrupted() {
    return callerLost() || stopRequested();
}
