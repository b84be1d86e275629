// The waiting screen, and ringback: answering only the caller who calls a second time,
// 8 to 60 seconds after the last ring of the first call.
#include <cstring>

#include "console/console.h"
#include "host/host.h"
#include "platform/time/clock.h"
#include "quayside_version.h"
#include "serial/serial.h"

void waitingScreen() {
    putCentred(10, 1, 80, console.normalAttr, " Quayside - V" QUAYSIDE_VERSION " ");
    putCentred(13, 1, 80, console.normalAttr, "Waiting for Ring");
    putCentred(16, 1, 80, console.normalAttr, "Press <RETURN> once for local logon");
    putCentred(17, 1, 80, console.normalAttr, "Press <RETURN> twice to exit Quayside");
    putCentred(14, 1, 80, console.normalAttr,
               hostState.ringbackEnabled ? " Ringback Enabled " : " Ringback Not Enabled ");
}

int detectRingback() {
    fillArea(13, 5, 1, 70, console.normalAttr, ' ');
    fillArea(16, 5, 2, 70, console.normalAttr, ' ');
    putCentred(13, 1, 80, console.normalAttr, "Waiting for Ringback");
    int64_t lastRing = now().seconds;
    std::memset(serial.responseBuffer, 0, 20);
    while (!stopRequested()) {
        modemReadResponse(1000);
        int64_t since = now().seconds - lastRing;
        if (std::strstr(serial.responseBuffer, "RING") != nullptr) {
            if (since < 8) {
                lastRing = now().seconds;  // a ring of the same series
            } else if (since > 60) {
                return 0;
            } else if (since > 8 && since < 60) {
                modemSendString("ATA\r", 1000);
                return 1;
            }
        } else if (since > 60) {
            return 0;
        }
    }
    return 0;
}
