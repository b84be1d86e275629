// The run-wide caller state and the thresholds, and their state before start-up.
#include <cstring>

#include "session/caller_log.h"
#include "session/session.h"

char homeDir[homeDirSize] = {};
char startDir[homeDirSize] = {};
char currentDir[homeDirSize] = {};
char messageLines[messageLineCount][messageLineSize] = {};
int homeDrive = 0;
int startDrive = 0;
bool localMode = false;
bool expertMode = false;
bool debugMode = false;
int currentUser = -1;
int bootLevel = 11, overwriteLevel = 11, sysopLevel = 11, viewLevel = 0, chdirLevel = 11;

void sessionReset() {
    std::memset(homeDir, 0, sizeof homeDir);
    std::memset(startDir, 0, sizeof startDir);
    std::memset(currentDir, 0, sizeof currentDir);
    std::memset(messageLines, 0, sizeof messageLines);
    homeDrive = startDrive = 0;
    localMode = expertMode = debugMode = false;
    currentUser = -1;
    bootLevel = overwriteLevel = sysopLevel = chdirLevel = 11;
    viewLevel = 0;
    releaseTables();
    userCount = 0;
    accessCount = -1;
    callerLogReset();
}
