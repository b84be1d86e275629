// Host control: the run-wide state of the host, its deadline timer, the user and
// access-path tables, the configuration reader and the main loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ---- Bounded text copies: every copy into a fixed field goes through here ----

// Copies at most count characters of source (stopping at its end) into a field of size
// bytes, never writing past it, and always terminates.
void copyBounded(char* field, size_t size, const char* source, size_t count = SIZE_MAX);
template <size_t N>
void copyField(char (&field)[N], const char* source, size_t count = SIZE_MAX) {
    copyBounded(field, N, source, count);
}

// ---- Run-wide state (set at start-up, see mainLoop) ----

constexpr int homeDirSize = 64;
constexpr int errorTextSize = 80;
constexpr int messageLineCount = 20;
constexpr int messageLineSize = 80;

extern char homeDir[homeDirSize];      // "C:\" and the path the host was started from
extern char startDir[homeDirSize];     // START: root of the file area
extern char currentDir[homeDirSize];   // the caller's position in the file area
extern char errorText[errorTextSize];  // reason for an abort, printed at exit
extern char messageLines[messageLineCount][messageLineSize];
extern int homeDrive;    // 0 = A
extern int startDrive;   // drive of START:
extern int localMode;    // the caller is the local operator: nothing goes to the line
extern int expertMode;   // short prompts
extern int debugMode;    // modem dialogue shown on the console
extern int currentUser;  // index in userTable, -1 before a local logon
extern int normalAttr, frameAttr, titleAttr;

// ---- Deadline timer: the single deadline every timed wait uses ----

extern int32_t deadlineSeconds;
extern int16_t deadlineMillis;
int deadlineStart(int32_t intervalMs);
int deadlineExpired();
int delayMs(int32_t intervalMs);

// ---- User and access-path tables ----

struct UserEntry {
    char firstName[16];
    char lastName[31];
    char password[9];
    int16_t level;
    char mailName[9];
};

struct AccessEntry {
    char path[63];
    int16_t level;
};

constexpr int userTableSize = 25;
constexpr int accessTableSize = 25;
extern UserEntry* userTable[userTableSize];
extern AccessEntry* accessTable[accessTableSize];
extern int userCount;    // loaded users
extern int accessCount;  // index of the last loaded rule, -1 for none

int allocateTables();
void releaseTables();  // at exit
// Derives the personal mail file's base name from the user's names.
void makeMailName(UserEntry* user);
// The last entry whose names equal first and last, ASCII case ignored; -1 for none.
int findUser(const char* first, const char* last);
// Equality ignoring the case of the ASCII letters only.
bool equalsIgnoringCase(const char* a, const char* b);

// ---- Configuration (QUAYSIDE.CFG) ----

extern int comPort;
extern int baudRate;
extern int ringbackEnabled;
extern char initString[50];
extern char resetString[15];
extern char hangupString[15];
extern int hangupGiven;
extern int bootLevel, overwriteLevel, sysopLevel, viewLevel, chdirLevel;

// startUp 1: the full read; 0: the reload of a SysOp's W. 0 = success, 1 = failure.
int readConfiguration(int startUp);

// ---- Main loop ----

// Runs the host from start-up to exit; returns the process's exit status
// (0 after a normal stop, 1 after an abort).
int runHost();
int goodbye();
void waitingScreen();
int detectRingback();
// Asks the host to stop (SIGTERM, SIGINT): waits end as if timed out, the call is hung
// up and the host exits. Safe to call from a signal handler.
void requestStop();
bool hostStopRequested();
// The abort report of the last run ("" after a normal stop), printed by the program
// entry once the terminal is restored.
const char* abortReport();

// Command handlers that later subsystems provide; a row whose handler is not there does
// nothing, like a refused command.
struct CommandHandlers {
    void (*changeDirectory)() = nullptr;       // C
    void (*download)() = nullptr;              // D
    void (*enterMessage)(int kind) = nullptr;  // E, and a comment from the goodbye
    void (*killMail)() = nullptr;              // K
    void (*listDirectory)() = nullptr;         // L
    void (*readMail)() = nullptr;              // R
    void (*typeFile)() = nullptr;              // T
    void (*upload)() = nullptr;                // U
    void (*mailNotices)() = nullptr;           // after the logon
};
extern CommandHandlers commandHandlers;

// ---- The program on this platform ----

// What the command line asked for.
struct ProgramOptions {
    std::string comLines[5];                           // [1..4]: "" = the default line
    std::vector<std::pair<char, std::string>> drives;  // --drive L=DIR
    bool headless = false;
    bool help = false;
    bool version = false;
};
// False with error set for an unknown option or a malformed value.
bool parseProgramOptions(int argc, char** argv, ProgramOptions& options, std::string& error);
extern const char programHelp[];
// The whole program: options, platform set-up, the host's run, the terminal restored.
int quaysideMain(int argc, char** argv);

// Tests: every run-wide value back to its state before start-up.
void hostReset();
