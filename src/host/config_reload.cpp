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
    int hangupWasGiven = 0;
    bool debugOn = false;
    char hangupCommand[sizeof hangupString] = {};
};

void save(LoadedTables& tables) {
    for (int i = 0; i < userTableSize; ++i)
        if (userTable[i] != nullptr) tables.users[i] = *userTable[i];
    for (int i = 0; i < accessTableSize; ++i)
        if (accessTable[i] != nullptr) tables.rules[i] = *accessTable[i];
    tables.loadedUsers = userCount;
    tables.lastRule = accessCount;
    tables.viewThreshold = viewLevel;
    tables.hangupWasGiven = hangupGiven;
    tables.debugOn = debugMode;
    std::memcpy(tables.hangupCommand, hangupString, sizeof hangupString);
}

void restore(const LoadedTables& tables) {
    for (int i = 0; i < userTableSize; ++i)
        if (userTable[i] != nullptr) *userTable[i] = tables.users[i];
    for (int i = 0; i < accessTableSize; ++i)
        if (accessTable[i] != nullptr) *accessTable[i] = tables.rules[i];
    userCount = tables.loadedUsers;
    accessCount = tables.lastRule;
    viewLevel = tables.viewThreshold;
    hangupGiven = tables.hangupWasGiven;
    debugMode = tables.debugOn;
    std::memcpy(hangupString, tables.hangupCommand, sizeof hangupString);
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
