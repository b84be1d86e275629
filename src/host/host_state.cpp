// The host's own run-wide values and their state before start-up.
#include <cstring>

#include "host/host.h"

char errorText[errorTextSize] = {};

int allocateHostTables() {
    if (allocateTables() == 0) return 0;
    copyField(errorText, "Not enough free RAM\n");
    return 1;
}

const char* configuredHangup() {
    return hangupGiven ? hangupString : nullptr;
}

void hostReset() {
    sessionReset();
    deadlineReset();
    std::memset(errorText, 0, sizeof errorText);
    comPort = baudRate = ringbackEnabled = hangupGiven = 0;
    std::memset(initString, 0, sizeof initString);
    std::memset(resetString, 0, sizeof resetString);
    std::memset(hangupString, 0, sizeof hangupString);
}
