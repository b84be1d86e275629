// Inside the main loop: its four flags and the steps the call sequence shares with it.
#pragma once

struct HostFlags {
    bool abort = false;     // a fatal error happened (or the last reload failed)
    bool stop = false;      // the wait loop ends after this pass
    bool answered = false;  // a call is to be run in this pass
    bool callDone = false;  // the command loop ends
    // Why the call ended, for the caller log ("goodbye (G)", "time-out", ...); null while
    // it runs.
    const char* endReason = nullptr;
    bool endLogged = false;  // the end of the call is in the log already
};
extern HostFlags hostFlags;

// Welcome, logon, bulletin, notices and the command loop of one call.
void runCall();
