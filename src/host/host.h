// Host control: the host's own run-wide state, the configuration reader, the main loop
// and the program entry. The caller state and the tables live in the session below.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk/disk_space.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "session/session.h"

constexpr int errorTextSize = 80;

// The host's own run-wide state, as one record: a new one is the state before start-up.
struct HostState {
    char errorText[errorTextSize] = {};  // reason for an abort, printed at exit
    // From the configuration (QUAYSIDE.CFG)
    int comPort = 0;
    int baudRate = 0;
    bool ringbackEnabled = false;
    char initString[50] = {};
    char resetString[15] = {};
    char hangupString[15] = {};
    bool hangupGiven = false;
    // A RING that came while the host was busy hanging up or draining: answered at once.
    bool ringHeard = false;
    std::string lastAbortReport;  // what abortReport() gives after the run
    // The system's reason for a start-up failure, shown under the abort report: lines
    // naming the path or address and what the system said.
    std::string abortDetail;
    // Run at each pass of the wait loop, when set: a node's errands for its front door.
    std::function<void()> atWait;
};
extern HostState hostState;

// Creates (or clears, on a reload) the user and access tables; on failure errorText
// says so. 0 = success, 1 = failure.
int allocateHostTables();

// ---- Configuration (QUAYSIDE.CFG) ----

// The hang-up command for hangUp: the HANGUP: string, or null when none was given.
const char* configuredHangup();

// startUp 1: the full read; 0: the reload of a SysOp's W. 0 = success, 1 = failure.
int readConfiguration(int startUp);
// At start-up: a warning on the console when QUAYSIDE.CFG, which holds every password,
// can be read by other users of the machine.
void warnAboutReadableConfiguration();
// A SysOp's W: the tables cleared and re-read; 1 when that failed and the tables loaded
// before were kept.
int reloadConfiguration();

// ---- Main loop ----

// Runs the host from start-up to exit; returns the process's exit status
// (0 after a normal stop, 1 after an abort).
int runHost();
int goodbye();
void waitingScreen();
int detectRingback();
// The abort report of the last run ("" after a normal stop), printed by the program
// entry once the terminal is restored.
const char* abortReport();

// ---- The program on this platform ----

// What the command line asked for.
struct ProgramOptions {
    std::string comLines[5];                           // [1..4]: "" = the default line
    std::vector<std::pair<char, std::string>> drives;  // --drive L=DIR
    std::string logFile;                               // --log FILE: the caller log
    int64_t diskReserveMib = defaultDiskReserveMib;    // --disk-reserve MIB: left free by uploads
    int nodes = 1;                                     // --nodes N: a front door and N nodes
    int node = 0;             // --node K (hidden): node K behind a front door, which started it
    std::string hostKeyFile;  // --host-key FILE: the SSH key
    bool headless = false;
    bool help = false;
    bool version = false;
};
// False with error set for an unknown option or a malformed value.
bool parseProgramOptions(int argc, char** argv, ProgramOptions& options, std::string& error);
extern const char programHelp[];
// The whole program: options, platform set-up, the host's run, the terminal restored.
int quaysideMain(int argc, char** argv);

// Tests: every run-wide value (the session's, the deadline's too) back to its state
// before start-up.
void hostReset();
