// The run-wide caller state and the thresholds, and their state before start-up.
#include "session/caller_log.h"
#include "session/session.h"

SessionState session;

void sessionReset() {
    releaseTables();
    callerLogClose();
    session = {};
}
