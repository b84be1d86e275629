// The caller on the line during a call: whether they can still be reached.
//
// From CONNECT to the hang-up the host watches the carrier. A caller whose carrier dropped,
// or whose output could not move for a long while, is gone: every wait of the dialogue and
// of the conversation ends at once, nothing more is sent toward them, and the call ends.
#include "platform/time/deadline.h"
#include "serial/serial.h"

Carrier serialCarrier(SerialPort* port) {
    if (port == nullptr || !port->backend) return Carrier::unknown;
    return port->backend->carrier();
}

void callerWatchStart() {
    serial.callerWatched = true;
    serial.callerGone = false;
}

void callerWatchStop() {
    serial.callerWatched = false;
    serial.callerGone = false;
}

bool callerLost() {
    if (serial.callerWatched && !serial.callerGone &&
        serialCarrier(serial.modemPort) == Carrier::absent)
        serial.callerGone = true;
    return serial.callerGone;
}

void callerGiveUp() {
    if (serial.callerWatched) serial.callerGone = true;
}

bool waitInterrupted() {
    return callerLost() || stopRequested();
}
