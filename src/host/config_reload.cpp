// A SysOp's W: the users, the access rules, the hang-up string and the user-list level are
// read again. A re-read that fails keeps everything that was loaded before, so the host goes
// on serving the callers it knew (the SysOp included, who can try again) instead of locking
// everyone out, and the SysOp is told on the console.
#include <array>
#include <cstring>

#include "host/host.h"
#include "platform/screen/screen.h"

namespace {

struct LoadedTables {
    std::array<UserEntry, userTableSize> users{};
    std::array<AccessEntry, accessTableSize> rules{};
    int loadedUsers = 0;
    int lastRule = -1;
    int viewThreshold = 0;
    bool hangupWasGiven = false;
    bool debugOn = false;
    char hangupCommand[sizeof hostState.hangupString] = {};
};

void save(LoadedTables& tables) {
    for (int i = 0; i < userTableSize; ++i)
        if (session.userTable[i] != nullptr) tables.users[i] = *session.userTable[i];
    for (int i = 0; i < accessTableSize; ++i)
        if (session.accessTable[i] != nullptr) tables.rules[i] = *session.accessTable[i];
    tables.loadedUsers = session.userCount;
    tables.lastRule = session.accessCount;
    tables.viewThreshold = session.viewLevel;
    tables.hangupWasGiven = hostState.hangupGiven;
    tables.debugOn = session.debugMode;
    std::memcpy(tables.hangupCommand, hostState.hangupString, sizeof hostState.hangupString);
}

void restore(const LoadedTables& tables) {
    for (int i = 0; i < userTableSize; ++i)
        if (session.userTable[i] != nullptr) *session.userTable[i] = tables.users[i];
    for (int i = 0; i < accessTableSize; ++i)
        if (session.accessTable[i] != nullptr) *session.accessTable[i] = tables.rules[i];
    session.userCount = tables.loadedUsers;
    session.accessCount = tables.lastRule;
    session.viewLevel = tables.viewThreshold;
    hostState.hangupGiven = tables.hangupWasGiven;
    session.debugMode = tables.debugOn;
    std::memcpy(hostState.hangupString, tables.hangupCommand, sizeof hostState.hangupString);
}

}  // namespace

int reloadConfiguration() {
    LoadedTables before;
    save(before);
    if (allocateHostTables() == 0 && readConfiguration(0) == 0) return 0;
    restore(before);
    consoleReport("The W reload failed: the users and rules loaded before are kept\n");
    return 1;
}
