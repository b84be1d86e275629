// The host's run: start-up, the wait for a call or the local operator, the calls with
// their logoff, and the exit with its abort report.
#include "host/main_loop.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "conversation/conversation.h"
#include "host/host.h"
#include "platform/disk/drives.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/time/clock.h"
#include "quayside_version.h"
#include "serial/serial.h"
#include "session/caller_log.h"

HostFlags hostFlags;

namespace {

struct PortResources {
    uint16_t baseAddress;
    uint16_t vectorNumber;
};
constexpr PortResources portResources[] = {
    {0x3F8, 0x0C}, {0x2F8, 0x0B}, {0x3E8, 0x0C}, {0x2E8, 0x0B}};

struct ConnectSpeed {
    const char* text;
    bool exact;
    int speed;
};
constexpr ConnectSpeed connectSpeeds[] = {{"CONNECT 9600", false, 9600},
                                          {"CONNECT 4800", false, 4800},
                                          {"CONNECT 2400", false, 2400},
                                          {"CONNECT 1200", false, 1200},
                                          {"CONNECT", true, 300}};

std::string lastAbortReport;

// How long DTR stays down when the carrier is gone already.
constexpr int32_t carrierLostDtrDropMs = 250;

// A RING that came while the host was busy hanging up or draining: answered at once.
bool ringHeard = false;

// Reads what the line sends until a quiet second (at most drainLimitMs), like drainInput,
// but notes a RING among it so that a caller who rang meanwhile is not missed.
void drainNoticingRing() {
    const int64_t until = clockMillis(now()) + drainLimitMs;
    do {
        modemReadResponse(1000);
        if (std::strstr(responseBuffer, "RING") != nullptr) ringHeard = true;
    } while (responseBuffer[0] != '\0' && clockMillis(now()) < until);
}

// The modem's answer to ATA. Only CONNECT makes a call: NO CARRIER (the caller left before
// the answer), ERROR, or a minute without CONNECT is no call at all.
bool readConnect() {
    for (int read = 0; read < 6 && !stopRequested(); ++read) {
        modemReadResponse(10000);
        if (std::strstr(responseBuffer, "CONNECT") != nullptr) return true;
        if (std::strstr(responseBuffer, "NO CARRIER") != nullptr ||
            std::strstr(responseBuffer, "ERROR") != nullptr) {
            return false;
        }
    }
    return false;
}

void clearScreen() {
    consoleClearScreen();
}

// Sends a modem command up to three times until the answer holds "OK".
bool modemCommandSeries(const char* command, bool slow, const char* debugFormat) {
    for (int attempt = 1; attempt <= 3 && !stopRequested(); ++attempt) {
        if (slow) {
            modemSendSlow(command);
        } else {
            modemSendString(command, 1000);
        }
        delayMs(1000);
        modemReadResponse(5000);
        if (debugMode) consoleReport(debugFormat, attempt, responseBuffer);
        if (std::strstr(responseBuffer, "OK") != nullptr) return true;
    }
    return false;
}

bool resetAndInitialiseModem() {
    if (resetString[0] != '\0' &&
        !modemCommandSeries(resetString, false, "Reset attempt #%d\tResponse:%s\n")) {
        copyField(errorText, "Error in modem reset command string\n");
        return false;
    }
    if (!modemCommandSeries(initString, false, "Init. attempt #%d\tResponse:%s\n") &&
        !modemCommandSeries(initString, true, "Init. attempt #S%d\tResponse:%s\n")) {
        copyField(errorText, "Error in modem init command string\n");
        return false;
    }
    return true;
}

bool enterStartDirectory() {
    if (setCurrentDirectory(currentDir) != 0) {
        copyField(errorText, "Error accessing Start-up directory!");
        return false;
    }
    startDrive = std::toupper(static_cast<unsigned char>(currentDir[0])) - 'A';
    selectDrive(startDrive);
    return true;
}

void answerCall() {
    if (ringbackEnabled) {
        hostFlags.answered = detectRingback() == 1;
        if (!hostFlags.answered) {
            drainInput(modemPort);
            setCursor(0);
            clearScreen();
            waitingScreen();
        }
    } else {
        modemSendString("ATA\r", 1000);
        hostFlags.answered = true;
    }
    if (!hostFlags.answered) return;
    clearScreen();
    if (!readConnect()) {
        if (debugMode) consoleReport("Modem Connect Response :%s\n", responseBuffer);
        // The next caller's RING may have come right behind the NO CARRIER.
        if (std::strstr(responseBuffer, "RING") != nullptr) ringHeard = true;
        hostFlags.answered = false;
        drainNoticingRing();
        setCursor(0);
        clearScreen();
        waitingScreen();
        std::memset(responseBuffer, 0, sizeof responseBuffer);
        return;
    }
    callerWatchStart();
    for (const ConnectSpeed& row : connectSpeeds) {
        bool matches = row.exact ? std::strcmp(responseBuffer, row.text) == 0
                                 : std::strstr(responseBuffer, row.text) != nullptr;
        if (matches && baudRate != row.speed) serialSetLine(modemPort, row.speed, 'N', 8, 1);
    }
    if (debugMode) consoleReport("Modem Connect Response :%s\n", responseBuffer);
    localMode = false;
    callerLog("call answered: %s", responseBuffer);
    for (int dot = 0; dot < 10 && !waitInterrupted(); ++dot) {
        sendToCaller(".");
        delayMs(500);
    }
    newLines(2, Bell::ring);
}

// Three tries of "AT\r", each judged by an OK.
bool restartModem() {
    for (int attempt = 1; attempt <= 3 && !stopRequested(); ++attempt) {
        modemSendString("AT\r", 1000);
        delayMs(1000);
        modemReadResponse(1000);
        if (debugMode) {
            consoleReport("Restart attempt #%d\tResponse:%s\n", attempt, responseBuffer);
        }
        if (std::strstr(responseBuffer, "RING") != nullptr) ringHeard = true;
        if (std::strstr(responseBuffer, "OK") != nullptr) return true;
    }
    return false;
}

// Ends the call on the line. A caller whose carrier is gone has been hung up on by the
// modem already: a short DTR drop makes sure, without the response wait, the escape or the
// two-second waits. A caller who stopped reading is hung up by DTR, since nothing queued
// behind their unread output (the escape, a hang-up command) would reach the modem.
void endCallOnLine(bool lost) {
    if (lost && serialCarrier(modemPort) == Carrier::absent) {
        serialWriteModemControl(modemPort, modemControlRts | modemControlOut2);
        delayMs(carrierLostDtrDropMs);
        serialWriteModemControl(modemPort, modemControlDtr | modemControlRts | modemControlOut2);
        return;
    }
    if (lost) {
        hangUpByDtr(modemPort);
        return;
    }
    modemReadResponse(2000);
    hangUp(modemPort, configuredHangup());
}

// The reason the log gives for the end of a call: a caller who can no longer be reached,
// or a stop request, explains a time-out or an unfinished logon better than they do.
const char* endReason() {
    const char* reason = hostFlags.endReason != nullptr ? hostFlags.endReason : "time-out";
    bool mayBeTheLine = reason == std::string("time-out") || reason == std::string("logon failed");
    if (mayBeTheLine && stopRequested()) return "host stopping";
    if (mayBeTheLine && !localMode && callerLost()) {
        return serialCarrier(modemPort) == Carrier::absent ? "carrier lost"
                                                           : "caller stopped reading";
    }
    return reason;
}

void logoff() {
    if (!hostFlags.endLogged)
        callerLog(localMode ? "local logoff: %s" : "hang-up: %s", endReason());
    hostFlags.endReason = nullptr;
    hostFlags.endLogged = false;
    hostFlags.answered = false;
    const bool lost = callerLost();
    callerWatchStop();
    if (stopRequested()) {
        // Stopping: the port's close at exit drops DTR, which hangs up; no restart.
        hostFlags.stop = true;
    } else if (!localMode) {
        endCallOnLine(lost);
        serialSetLine(modemPort, baudRate, 'N', 8, 1);
        drainNoticingRing();
        // A modem that will not answer AT (a setting changed behind the host's back) is
        // reset and initialised as at start-up before the host gives up on it. A stop
        // request meanwhile is a stop, not a modem failure.
        const bool restarted = restartModem() || resetAndInitialiseModem();
        if (stopRequested()) {
            hostFlags.stop = true;
        } else if (!restarted) {
            copyField(errorText, "Modem would not restart\n");
            hostFlags.abort = true;
            hostFlags.stop = true;
        }
    }
    selectDrive(startDrive);
    copyField(currentDir, startDir);
    if (!enterStartDirectory()) {
        hostFlags.abort = true;
        hostFlags.stop = true;
    }
    if (!stopRequested()) drainNoticingRing();
    setCursor(0);
    clearScreen();
    waitingScreen();
    std::memset(responseBuffer, 0, sizeof responseBuffer);
}

void waitLoop() {
    while (!hostFlags.stop) {
        if (stopRequested()) {
            hostFlags.stop = true;
            break;
        }
        if (expertMode) expertMode = false;
        if (ringHeard) {
            ringHeard = false;
            answerCall();
        } else {
            modemReadResponse(1000);
            if (std::strstr(responseBuffer, "RING") != nullptr) answerCall();
        }
        if (keyWaiting()) {
            if (readKey() == '\r') {
                clearScreen();
                localMode = true;
                setCursor(1);
                currentUser = -1;
                hostFlags.answered = true;
                callerLog("local logon at the keyboard");
            }
        }
        if (hostFlags.answered) {
            runCall();
            logoff();
        }
    }
}

void startUp(bool& portOpened) {
    videoInit();
    localMode = false;
    normalAttr = frameAttr = titleAttr = makeAttr(7, 0);
    clearScreen();
    setCursor(0);
    putCentred(10, 1, 80, normalAttr, " Quayside - V" QUAYSIDE_VERSION " ");
    putCentred(15, 1, 80, normalAttr, "Initializing...");

    hostFlags.abort = allocateHostTables() != 0;
    std::memset(initString, 0, sizeof initString);
    std::memset(hangupString, 0, sizeof hangupString);
    std::memset(resetString, 0, sizeof resetString);
    std::memset(homeDir, 0, sizeof homeDir);
    std::memset(startDir, 0, sizeof startDir);
    std::memset(currentDir, 0, sizeof currentDir);
    std::memset(responseBuffer, 0, sizeof responseBuffer);

    expertMode = false;
    chdirLevel = bootLevel = overwriteLevel = sysopLevel = 11;
    viewLevel = 0;
    userCount = 0;
    accessCount = -1;

    homeDrive = currentDrive();
    if (!getCurrentDirectory(-1, homeDir, homeDirSize - 1) && !hostFlags.abort) {
        copyField(errorText, "Boot-Up path too long\n");
        hostFlags.abort = true;
    }
    if (!hostFlags.abort) hostFlags.abort = readConfiguration(1) != 0;
    if (debugMode) consoleReport("Debug ON\n");
    if (hostFlags.abort) return;

    const PortResources& resources = portResources[comPort - 1];
    modemPort = serialOpen(resources.baseAddress, resources.vectorNumber);
    if (modemPort == nullptr) {
        std::snprintf(errorText, sizeof errorText, "Failed to open COM%d\n", comPort);
        hostFlags.abort = true;
        return;
    }
    portOpened = true;
    serialSetLine(modemPort, baudRate, 'N', 8, 1);
    if (!resetAndInitialiseModem()) {
        // A stop request during the modem's set-up is a stop, not a failure.
        hostFlags.abort = !stopRequested();
        hostFlags.stop = true;
        return;
    }
    if (!enterStartDirectory()) {
        hostFlags.abort = true;
        hostFlags.stop = true;
        return;
    }
    if (!debugMode) clearScreen();
    waitingScreen();
    std::memset(responseBuffer, 0, sizeof responseBuffer);
    callerLogSetPort(comPort);
    callerLog("host started");
}

void exitHost(bool portOpened) {
    if (portOpened) {
        localMode = false;  // the host's own lines are the port's, not the last caller's
        currentUser = -1;
        std::string reason = hostFlags.abort ? errorText : "";
        while (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        callerLog("host stopped%s%s", reason.empty() ? "" : " after an abort: ", reason.c_str());
        serialClose(modemPort);
    }
    modemPort = nullptr;
    if (!debugMode) clearScreen();
    lastAbortReport.clear();
    if (hostFlags.abort) {
        lastAbortReport = "\n\n\nQuayside Execution Aborted!\n\n";
        lastAbortReport += errorText;
        lastAbortReport += "\n\n";
        consoleWrite(lastAbortReport.c_str());
    }
    selectDrive(homeDrive);
    setCurrentDirectory(homeDir);
    setCursor(1);
}

}  // namespace

const char* abortReport() {
    return lastAbortReport.c_str();
}

int runHost() {
    hostFlags = HostFlags{};
    ringHeard = false;
    bool portOpened = false;
    startUp(portOpened);
    if (!hostFlags.abort) waitLoop();
    exitHost(portOpened);
    return hostFlags.abort ? 1 : 0;
}
