// The host's own run-wide values and their state before start-up.
#include "host/host.h"

HostState hostState;

int allocateHostTables() {
    if (allocateTables() == 0) return 0;
    copyField(hostState.errorText, "Not enough free RAM\n");
    return 1;
}

const char* configuredHangup() {
    return hostState.hangupGiven ? hostState.hangupString : nullptr;
}

void hostReset() {
    sessionReset();
    deadlineReset();
    hostState = {};
}
