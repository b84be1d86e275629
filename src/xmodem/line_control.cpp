// What both directions do to the line itself: the cancel sequence and the purge.
#include "xmodem/xmodem.h"

void sendCancel(XferLink* link) {
    // Eight CANs to be heard over noise, eight backspaces to wipe them off a terminal.
    for (int i = 0; i < 8; ++i)
        link->putByte(ctlCan);
    for (int i = 0; i < 8; ++i)
        link->putByte(ctlBackspace);
}

void purgeLine(XferLink* link) {
    while (link->getByte(1000, nullptr) != -1) {
    }
}
