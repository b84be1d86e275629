// The run-wide values of the host and their state before start-up.
#include <csignal>
#include <cstring>

#include "host/host.h"

char homeDir[homeDirSize] = {};
char startDir[homeDirSize] = {};
char currentDir[homeDirSize] = {};
char errorText[errorTextSize] = {};
char messageLines[messageLineCount][messageLineSize] = {};
int homeDrive = 0;
int startDrive = 0;
int localMode = 0;
int expertMode = 0;
int currentUser = -1;
int normalAttr = 7, frameAttr = 7, titleAttr = 7;
CommandHandlers commandHandlers;

namespace {
volatile std::sig_atomic_t stopFlag = 0;
}

void requestStop() {
    stopFlag = 1;
}

bool hostStopRequested() {
    return stopFlag != 0;
}

void hostReset() {
    std::memset(homeDir, 0, sizeof homeDir);
    std::memset(startDir, 0, sizeof startDir);
    std::memset(currentDir, 0, sizeof currentDir);
    std::memset(errorText, 0, sizeof errorText);
    std::memset(messageLines, 0, sizeof messageLines);
    homeDrive = startDrive = 0;
    localMode = expertMode = debugMode = 0;
    currentUser = -1;
    comPort = baudRate = ringbackEnabled = hangupGiven = 0;
    std::memset(initString, 0, sizeof initString);
    std::memset(resetString, 0, sizeof resetString);
    std::memset(hangupString, 0, sizeof hangupString);
    bootLevel = overwriteLevel = sysopLevel = chdirLevel = 11;
    viewLevel = 0;
    releaseTables();
    userCount = 0;
    accessCount = -1;
    deadlineSeconds = 0;
    deadlineMillis = 0;
    stopFlag = 0;
}
