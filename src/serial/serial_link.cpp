// The transfer link over the serial port's rings.
#include "serial/serial_link.h"

#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"

bool SerialLink::carrierLost() const {
    // A line that cannot tell is taken to have its carrier: the waits still end. A caller
    // given up on for unread output is gone as well.
    return port_->backend->carrier() == Carrier::absent || callerLost();
}

bool SerialLink::waitForRoom() {
    deadlineStart(putWaitMs);
    for (;;) {
        idle();
        if (carrierLost() || stopRequested()) return false;
        if (serialTransmitRoom(port_) > 0) return true;
        if (deadlineExpired()) {
            callerGiveUp();  // the caller stopped reading: the call ends with the transfer
            return false;
        }
    }
}

int SerialLink::putByte(uint8_t byte) {
    return putBytes(&byte, 1);
}

int SerialLink::putBytes(const uint8_t* bytes, size_t count) {
    if (carrierLost()) return 1;
    for (;;) {
        const size_t queued = serialPutBytes(bytes, count, port_);
        bytes += queued;
        count -= queued;
        if (count == 0) return 0;
        // A put into a full ring has the line take what it can first: the rest of the frame
        // goes in at once, and only a line that took nothing is waited for.
        if (queued == 0 && !waitForRoom()) return 1;
    }
}

int SerialLink::getByte(int32_t timeoutMs, int* errorFlag) {
    // The rings carry no framing or parity errors: no byte arrives damaged.
    if (errorFlag != nullptr) *errorFlag = 0;
    int byte = serialGet(port_);
    if (byte >= 0 || timeoutMs <= 0) return byte;
    deadlineStart(timeoutMs);
    for (;;) {
        // What the ring still holds is taken first; after that, without a carrier
        // nothing more can come.
        if (carrierLost() || stopRequested()) return -1;
        idle();
        byte = serialGet(port_);
        if (byte >= 0) return byte;
        if (deadlineExpired()) return -1;
    }
}

int64_t SerialLink::clockMs() {
    return clockMillis(now());
}

void SerialLink::waitSent() {
    while (!port_->sendQueueEmpty() && !carrierLost() && !stopRequested())
        idle();
}
