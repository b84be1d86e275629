// What both directions do to the line itself: the cancel sequence and the purge.
#include "xmodem/xmodem.h"

void sendCancel(PutByteFn putByte) {
    // Eight CANs to be heard over noise, eight backspaces to wipe them off a terminal.
    for (int i = 0; i < 8; ++i)
        putByte(ctlCan);
    for (int i = 0; i < 8; ++i)
        putByte(ctlBackspace);
}

void purgeLine(GetByteFn getByte) {
    while (getByte(1000, nullptr) != -1) {
    }
}
