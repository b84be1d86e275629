// Inside the main loop: its four flags and the steps the call sequence shares with it.
#pragma once

struct HostFlags {
    int abort = 0;     // a fatal error happened (or the last reload failed)
    int stop = 0;      // the wait loop ends after this pass
    int answered = 0;  // a call is to be run in this pass
    int callDone = 0;  // the command loop ends
    // Why the call ended, for the caller log ("goodbye (G)", "time-out", ...); null while
    // it runs.
    const char* endReason = nullptr;
    int endLogged = 0;  // the end of the call is in the log already
};
extern HostFlags hostFlags;

// Welcome, logon, bulletin, notices and the command loop of one call.
void runCall();
