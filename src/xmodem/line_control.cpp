// What both directions do to the line itself: the cancel sequence and the purge.
#include "xmodem/xmodem.h"

void sendCancel(XferLink* link) {
    // Eight CANs to be heard over noise, eight backspaces to wipe them off a terminal.
    for (int i = 0; i < 8; ++i)
        link->putByte(ctlCan);
    for (int i = 0; i < 8; ++i)
        link->putByte(ctlBackspace);
}

bool purgeLine(XferLink* link, int* lastByte) {
    if (lastByte != nullptr) *lastByte = -1;
    const int64_t until = link->clockMs() + purgeLimitMs;
    for (;;) {
        const int64_t left = until - link->clockMs();
        if (left <= 0) return false;
        // Near the limit a shorter wait: silence then is no quiet second, and no purge
        // outlasts the limit.
        const int32_t waitMs = left < 1000 ? static_cast<int32_t>(left) : 1000;
        const int byte = link->getByte(waitMs, nullptr);
        if (byte == -1) return waitMs == 1000;
        if (lastByte != nullptr) *lastByte = byte;
    }
}
