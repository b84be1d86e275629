// The host's run: start-up, the wait for a call or the local operator, the calls with
// their logoff, and the exit with its abort report.
#include "host/main_loop.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/upload_target.h"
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

// How long DTR stays down when the carrier is gone already.
constexpr int32_t carrierLostDtrDropMs = 250;

// Reads what the line sends until a quiet second (at most drainLimitMs), like drainInput,
// but notes a RING among it so that a caller who rang meanwhile is not missed.
void drainNoticingRing() {
    const int64_t until = clockMillis(now()) + drainLimitMs;
    do {
        modemReadResponse(1000);
        if (std::strstr(serial.responseBuffer, "RING") != nullptr) hostState.ringHeard = true;
    } while (serial.responseBuffer[0] != '\0' && clockMillis(now()) < until);
}

// The modem's answer to ATA. Only CONNECT makes a call: NO CARRIER (the caller left before
// the answer), ERROR, or a minute without CONNECT is no call at all.
bool readConnect() {
    for (int read = 0; read < 6 && !stopRequested(); ++read) {
        modemReadResponse(10000);
        if (std::strstr(serial.responseBuffer, "CONNECT") != nullptr) return true;
        if (std::strstr(serial.responseBuffer, "NO CARRIER") != nullptr ||
            std::strstr(serial.responseBuffer, "ERROR") != nullptr) {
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
        if (session.debugMode) consoleReport(debugFormat, attempt, serial.responseBuffer);
        if (std::strstr(serial.responseBuffer, "OK") != nullptr) return true;
    }
    return false;
}

bool resetAndInitialiseModem() {
    if (hostState.resetString[0] != '\0' &&
        !modemCommandSeries(hostState.resetString, false, "Reset attempt #%d\tResponse:%s\n")) {
        copyField(hostState.errorText, "Error in modem reset command string\n");
        return false;
    }
    if (!modemCommandSeries(hostState.initString, false, "Init. attempt #%d\tResponse:%s\n") &&
        !modemCommandSeries(hostState.initString, true, "Init. attempt #S%d\tResponse:%s\n")) {
        copyField(hostState.errorText, "Error in modem init command string\n");
        return false;
    }
    return true;
}

bool enterStartDirectory() {
    if (setCurrentDirectory(session.currentDir) != 0) {
        copyField(hostState.errorText, "Error accessing Start-up directory!");
        return false;
    }
    session.startDrive = std::toupper(static_cast<unsigned char>(session.currentDir[0])) - 'A';
    selectDrive(session.startDrive);
    return true;
}

void answerCall() {
    if (hostState.ringbackEnabled) {
        hostFlags.answered = detectRingback() == 1;
        if (!hostFlags.answered) {
            drainInput(serial.modemPort);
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
        if (session.debugMode) consoleReport("Modem Connect Response :%s\n", serial.responseBuffer);
        // The next caller's RING may have come right behind the NO CARRIER.
        if (std::strstr(serial.responseBuffer, "RING") != nullptr) hostState.ringHeard = true;
        hostFlags.answered = false;
        drainNoticingRing();
        setCursor(0);
        clearScreen();
        waitingScreen();
        std::memset(serial.responseBuffer, 0, sizeof serial.responseBuffer);
        return;
    }
    callerWatchStart();
    for (const ConnectSpeed& row : connectSpeeds) {
        bool matches = row.exact ? std::strcmp(serial.responseBuffer, row.text) == 0
                                 : std::strstr(serial.responseBuffer, row.text) != nullptr;
        if (matches && hostState.baudRate != row.speed)
            serialSetLine(serial.modemPort, row.speed, 'N', 8, 1);
    }
    if (session.debugMode) consoleReport("Modem Connect Response :%s\n", serial.responseBuffer);
    session.localMode = false;
    callerLog("call answered: %s", serial.responseBuffer);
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
        if (session.debugMode) {
            consoleReport("Restart attempt #%d\tResponse:%s\n", attempt, serial.responseBuffer);
        }
        if (std::strstr(serial.responseBuffer, "RING") != nullptr) hostState.ringHeard = true;
        if (std::strstr(serial.responseBuffer, "OK") != nullptr) return true;
    }
    return false;
}

// Ends the call on the line. A caller whose carrier is gone has been hung up on by the
// modem already: a short DTR drop makes sure, without the response wait, the escape or the
// two-second waits. A caller who stopped reading is hung up by DTR, since nothing queued
// behind their unread output (the escape, a hang-up command) would reach the modem.
void endCallOnLine(bool lost) {
    if (lost && serialCarrier(serial.modemPort) == Carrier::absent) {
        serialWriteModemControl(serial.modemPort, modemControlRts | modemControlOut2);
        delayMs(carrierLostDtrDropMs);
        serialWriteModemControl(serial.modemPort,
                                modemControlDtr | modemControlRts | modemControlOut2);
        return;
    }
    if (lost) {
        hangUpByDtr(serial.modemPort);
        return;
    }
    modemReadResponse(2000);
    hangUp(serial.modemPort, configuredHangup());
}

// The reason the log gives for the end of a call: a caller who can no longer be reached,
// or a stop request, explains a time-out or an unfinished logon better than they do.
const char* endReason() {
    const char* reason = hostFlags.endReason != nullptr ? hostFlags.endReason : "time-out";
    bool mayBeTheLine = reason == std::string("time-out") || reason == std::string("logon failed");
    if (mayBeTheLine && stopRequested()) return "host stopping";
    if (mayBeTheLine && !session.localMode && callerLost()) {
        return serialCarrier(serial.modemPort) == Carrier::absent ? "carrier lost"
                                                                  : "caller stopped reading";
    }
    return reason;
}

void logoff() {
    if (!hostFlags.endLogged)
        callerLog(session.localMode ? "local logoff: %s" : "hang-up: %s", endReason());
    session.currentUser = -1;  // the log names no caller until the next one logs on
    hostFlags.endReason = nullptr;
    hostFlags.endLogged = false;
    hostFlags.answered = false;
    const bool lost = callerLost();
    callerWatchStop();
    if (stopRequested()) {
        // Stopping: the port's close at exit drops DTR, which hangs up; no restart.
        hostFlags.stop = true;
    } else if (!session.localMode) {
        endCallOnLine(lost);
        serialSetLine(serial.modemPort, hostState.baudRate, 'N', 8, 1);
        drainNoticingRing();
        // A modem that will not answer AT (a setting changed behind the host's back) is
        // reset and initialised as at start-up before the host gives up on it. A stop
        // request meanwhile is a stop, not a modem failure.
        const bool restarted = restartModem() || resetAndInitialiseModem();
        if (stopRequested()) {
            hostFlags.stop = true;
        } else if (!restarted) {
            copyField(hostState.errorText, "Modem would not restart\n");
            hostFlags.abort = true;
            hostFlags.stop = true;
        }
    }
    selectDrive(session.startDrive);
    copyField(session.currentDir, session.startDir);
    if (!enterStartDirectory()) {
        hostFlags.abort = true;
        hostFlags.stop = true;
    }
    if (!stopRequested()) drainNoticingRing();
    setCursor(0);
    clearScreen();
    waitingScreen();
    std::memset(serial.responseBuffer, 0, sizeof serial.responseBuffer);
}

void waitLoop() {
    while (!hostFlags.stop) {
        if (hostState.atWait) hostState.atWait();
        if (stopRequested()) {
            hostFlags.stop = true;
            break;
        }
        if (session.expertMode) session.expertMode = false;
        if (hostState.ringHeard) {
            hostState.ringHeard = false;
            answerCall();
        } else {
            modemReadResponse(1000);
            if (std::strstr(serial.responseBuffer, "RING") != nullptr) answerCall();
        }
        if (keyWaiting()) {
            if (readKey() == '\r') {
                clearScreen();
                session.localMode = true;
                setCursor(1);
                session.currentUser = -1;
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
    session.localMode = false;
    console.normalAttr = console.frameAttr = console.titleAttr = makeAttr(7, 0);
    clearScreen();
    setCursor(0);
    putCentred(10, 1, 80, console.normalAttr, " Quayside - V" QUAYSIDE_VERSION " ");
    putCentred(15, 1, 80, console.normalAttr, "Initializing...");

    hostFlags.abort = allocateHostTables() != 0;
    std::memset(hostState.initString, 0, sizeof hostState.initString);
    std::memset(hostState.hangupString, 0, sizeof hostState.hangupString);
    std::memset(hostState.resetString, 0, sizeof hostState.resetString);
    std::memset(session.homeDir, 0, sizeof session.homeDir);
    std::memset(session.startDir, 0, sizeof session.startDir);
    std::memset(session.currentDir, 0, sizeof session.currentDir);
    std::memset(serial.responseBuffer, 0, sizeof serial.responseBuffer);

    session.expertMode = false;
    session.chdirLevel = session.bootLevel = session.overwriteLevel = session.sysopLevel = 11;
    session.viewLevel = 0;
    session.userCount = 0;
    session.accessCount = -1;

    session.homeDrive = currentDrive();
    if (!getCurrentDirectory(-1, session.homeDir, homeDirSize - 1) && !hostFlags.abort) {
        copyField(hostState.errorText, "Boot-Up path too long\n");
        hostFlags.abort = true;
    }
    if (!hostFlags.abort) hostFlags.abort = readConfiguration(1) != 0;
    if (!hostFlags.abort) warnAboutReadableConfiguration();
    if (session.debugMode) consoleReport("Debug ON\n");
    if (hostFlags.abort) return;

    const PortResources& resources = portResources[hostState.comPort - 1];
    serial.modemPort = serialOpen(resources.baseAddress, resources.vectorNumber);
    if (serial.modemPort == nullptr) {
        std::snprintf(hostState.errorText, sizeof hostState.errorText, "Failed to open COM%d\n",
                      hostState.comPort);
        hostState.abortDetail = serial.openFailure + "\n";
        // Most often a second host, such as a demo left running in another terminal.
        if (serial.openFailure.find(std::strerror(EADDRINUSE)) != std::string::npos)
            hostState.abortDetail += "Another Quayside (a demo left running?) may be using it.\n";
        hostFlags.abort = true;
        return;
    }
    portOpened = true;
    serialSetLine(serial.modemPort, hostState.baudRate, 'N', 8, 1);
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
    if (!session.debugMode) clearScreen();
    waitingScreen();
    std::memset(serial.responseBuffer, 0, sizeof serial.responseBuffer);
    callerLogSetPort(hostState.comPort);
    callerLog("host started");
    // Uploads cut off by a killed host left their hidden files behind.
    sweepStaleUploads();
}

// A run that never got going: the reason goes to the caller log, the system's words too.
void logStartUpFailure() {
    std::string detail = hostState.abortDetail;
    while (!detail.empty() && detail.back() == '\n')
        detail.pop_back();
    for (size_t at = detail.find('\n'); at != std::string::npos; at = detail.find('\n', at))
        detail.replace(at, 1, "; ");
    std::string reason = hostState.errorText;
    while (!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    if (hostState.comPort >= 1) callerLogSetPort(hostState.comPort);
    callerLog("host could not start: %s%s%s", reason.c_str(), detail.empty() ? "" : " - ",
              detail.c_str());
}

void exitHost(bool portOpened) {
    if (!portOpened && hostFlags.abort) logStartUpFailure();
    if (portOpened) {
        session.localMode = false;  // the host's own lines are the port's, not the last caller's
        session.currentUser = -1;
        std::string reason = hostFlags.abort ? hostState.errorText : "";
        while (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        callerLog("host stopped%s%s", reason.empty() ? "" : " after an abort: ", reason.c_str());
        serialClose(serial.modemPort);
    }
    serial.modemPort = nullptr;
    if (!session.debugMode) clearScreen();
    hostState.lastAbortReport.clear();
    if (hostFlags.abort) {
        hostState.lastAbortReport = "\n\n\nQuayside Execution Aborted!\n\n";
        hostState.lastAbortReport += hostState.errorText;
        hostState.lastAbortReport += "\n\n";
        hostState.lastAbortReport += hostState.abortDetail;
        consoleWrite(hostState.lastAbortReport.c_str());
    }
    selectDrive(session.homeDrive);
    setCurrentDirectory(session.homeDir);
    setCursor(1);
}

}  // namespace

const char* abortReport() {
    return hostState.lastAbortReport.c_str();
}

int runHost() {
    hostFlags = HostFlags{};
    hostState.ringHeard = false;
    hostState.abortDetail.clear();
    bool portOpened = false;
    startUp(portOpened);
    if (!hostFlags.abort) waitLoop();
    exitHost(portOpened);
    return hostFlags.abort ? 1 : 0;
}
