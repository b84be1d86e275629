// The session: what the features share about the host's callers and the caller on the
// line now. The user and access-path tables with their lookups, the security thresholds
// read from the configuration, and the run-wide caller state (local or remote, expert
// menus, who is logged on, where in the file area).
//
// The configuration reader fills it, the host's loop sets the caller state, and the
// features below the host read it; it depends on the platform only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
// Creates the records once and clears them (a reload finds them in place). 0, or 1 when
// memory ran out (the records that could be made are there and cleared).
int allocateTables();
void releaseTables();  // at exit
// Derives the personal mail file's base name from the user's names.
void makeMailName(UserEntry* user);
// The last entry whose names equal first and last, ASCII case ignored; -1 for none.
int findUser(const char* first, const char* last);
// Equality ignoring the case of the ASCII letters only.
bool equalsIgnoringCase(const char* a, const char* b);

// ---- Run-wide caller state ----

constexpr int homeDirSize = 64;
constexpr int messageLineCount = 20;
constexpr int messageLineSize = 80;

// The session's run-wide state, as one record: a new one is the state before start-up.
struct SessionState {
    UserEntry* userTable[userTableSize] = {};
    AccessEntry* accessTable[accessTableSize] = {};
    int userCount = 0;     // loaded users
    int accessCount = -1;  // index of the last loaded rule, -1 for none
    // Security thresholds (BOOT:, OVERWRITE:, SYSOP:, VIEW:, CHDIR:)
    int bootLevel = 11, overwriteLevel = 11, sysopLevel = 11, viewLevel = 0, chdirLevel = 11;
    char homeDir[homeDirSize] = {};     // "C:\" and the path the host was started from
    char startDir[homeDirSize] = {};    // START: root of the file area
    char currentDir[homeDirSize] = {};  // the caller's position in the file area
    char messageLines[messageLineCount][messageLineSize] = {};
    int homeDrive = 0;        // 0 = A
    int startDrive = 0;       // drive of START:
    bool localMode = false;   // the caller is the local operator: nothing goes to the line
    bool expertMode = false;  // short prompts
    bool debugMode = false;   // modem dialogue shown on the console
    int currentUser = -1;     // index in userTable, -1 before a local logon
    // The caller log's file (-1: none), whether it goes to standard error too, and the
    // line named in it.
    int logFile = -1;
    bool logToStandardError = true;
    char logPortName[8] = "COM1";
    std::string hostKeyFile;  // the SSH line's private key, by its real path ("": none)
    int logNode = 0;          // behind a front door: the node's number, named on every line
    std::function<void(const std::string& caller, const std::string& event)> logTap;
};
extern SessionState session;

// Tests: tables released and every value back to its state before start-up.
void sessionReset();
