// QUAYSIDE.CFG: the settings, the modem strings, the thresholds, the file area's root,
// the access-path rules and the users. Read in full at start-up; a SysOp's W re-reads
// the hang-up string, the user list level, the rules and the users.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/config_lines.h"
#include "host/config_warnings.h"
#include "host/host.h"
#include "mail/mail.h"
#include "platform/disk/dos_file.h"
#include "platform/disk/drives.h"
#include "platform/disk/file_trouble.h"
#include "platform/screen/screen.h"

namespace {

constexpr char configName[] = "QUAYSIDE.CFG";

// What the start-up read has seen, for the checks at its end.
struct ReadState {
    bool startUp = true;
    bool stop = false;  // an out-of-range PORT: or BAUD:, or a 26th user
    bool portRead = false, baudRead = false, initRead = false, userRead = false;
    bool startRead = false, ringbackRead = false, chdirRead = false;
    bool lineEnded = true;  // the file's last line ends with a line end (it is not cut)
};

using KeyHandler = void (*)(char* line, int keyLength, ReadState& state);

// The number after a key, as strtol reads it, cut to its low 16 bits.
int16_t readNumber(const char* line, int column) {
    char value[configLineSize] = {};
    copyValue(value, line, column);
    long number = std::strtol(value, nullptr, 10);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(number)));
}

// A threshold: 0..10 as read, anything else admits nobody; an empty value everybody.
// A value that is there but no number is read the same way, and the SysOp is told.
int readLevel(const char* line, int column) {
    char value[configLineSize] = {};
    copyValue(value, line, column);
    // A comment after the number does no harm ("BOOT:5 # nobody below 5").
    char* comment = std::strchr(value, '#');
    if (comment != nullptr && comment != value) *comment = '\0';
    if (!isNumber(value) && value[0] != '\0' && value[0] != '\r' && value[0] != '\n') {
        warnAboutLine("the level in ", line, " is not a number");
    }
    int number = readNumber(line, column);
    return number >= 0 && number <= 10 ? number : 11;
}

void debugKey(char*, int, ReadState&) {
    session.debugMode = true;
}

void portKey(char* line, int keyLength, ReadState& state) {
    int number = readNumber(line, keyLength);
    if (number < 1 || number > 4) {
        state.stop = true;
        return;
    }
    hostState.comPort = number;
    state.portRead = true;
}

void baudKey(char* line, int keyLength, ReadState& state) {
    int number = readNumber(line, keyLength);
    if (number != 300 && number != 1200 && number != 2400 && number != 4800 && number != 9600) {
        state.stop = true;
        return;
    }
    hostState.baudRate = number;
    state.baudRead = true;
}

void ringbackKey(char* line, int keyLength, ReadState& state) {
    warnAboutRingback(line, keyLength);
    hostState.ringbackEnabled = line[keyLength] == 'Y' || line[keyLength] == 'y';
    state.ringbackRead = true;
}

// A modem string keeps room for the CR the reader appends.
void storeModemString(char* field, size_t size, char* line, int keyLength) {
    const std::string key(line, static_cast<size_t>(keyLength));
    cleanModemString(line, keyLength);
    if (std::strlen(line) > size - 2) warnAboutModemString(key.c_str(), static_cast<int>(size - 2));
    copyBounded(field, size - 1, line);
    std::strcat(field, "\r");
}

void initKey(char* line, int keyLength, ReadState& state) {
    storeModemString(hostState.initString, sizeof hostState.initString, line, keyLength);
    state.initRead = true;
}

void resetKey(char* line, int keyLength, ReadState&) {
    storeModemString(hostState.resetString, sizeof hostState.resetString, line, keyLength);
}

void hangupKey(char* line, int keyLength, ReadState&) {
    storeModemString(hostState.hangupString, sizeof hostState.hangupString, line, keyLength);
    hostState.hangupGiven = true;
}

void bootKey(char* line, int keyLength, ReadState&) {
    session.bootLevel = readLevel(line, keyLength);
}

void overwriteKey(char* line, int keyLength, ReadState&) {
    session.overwriteLevel = readLevel(line, keyLength);
}

void sysopKey(char* line, int keyLength, ReadState&) {
    session.sysopLevel = readLevel(line, keyLength);
}

void viewKey(char* line, int keyLength, ReadState&) {
    session.viewLevel = readLevel(line, keyLength);
}

void chdirKey(char* line, int keyLength, ReadState& state) {
    session.chdirLevel = readLevel(line, keyLength);
    state.chdirRead = true;
}

void startKey(char* line, int keyLength, ReadState& state) {
    char value[configLineSize] = {};
    if (readStartDirectory(line + keyLength, value, homeDirSize - 1) != 0) {
        // A later START: replaces an earlier one whole, a faulty one too.
        session.startDir[0] = '\0';
        session.currentDir[0] = '\0';
        state.startRead = false;
        return;
    }
    warnAboutStartDirectory(line, keyLength, value);
    copyField(session.startDir, value);
    copyField(session.currentDir, value);
    state.startRead = true;
}

void accessKey(char* line, int keyLength, ReadState&) {
    if (session.accessCount + 1 >= accessTableSize) {
        warnAboutSurplusRule(line);
        return;
    }
    warnAboutAccessRule(line, keyLength);
    AccessEntry rule{};
    if (readAccessRule(line + keyLength, &rule) != 0) return;
    ++session.accessCount;
    *session.accessTable[session.accessCount] = rule;
}

void userKey(char* line, int keyLength, ReadState& state) {
    if (session.userCount >= userTableSize) {
        warnAboutSurplusUser();
        state.stop = true;
        return;
    }
    UserEntry* user = session.userTable[session.userCount];
    UserFieldSlips slips;
    readUserFields(line, keyLength, user, &slips);
    // Read as documented all the same; the SysOp is told on the console, never the caller.
    warnAboutUser(*user, slips);
    makeMailName(user);
    ++session.userCount;
    state.userRead = true;
}

struct ConfigKey {
    const char* key;
    bool onReload;
    KeyHandler handle;
};

// Tried in this order; every key that matches a line is processed.
constexpr ConfigKey configKeys[] = {
    {"DBUG", false, debugKey},
    {"PORT:", false, portKey},
    {"BAUD:", false, baudKey},
    {"RINGBACK:", false, ringbackKey},
    {"INIT:", false, initKey},
    {"RESET:", false, resetKey},
    {"HANGUP:", true, hangupKey},
    {"BOOT:", false, bootKey},
    {"OVERWRITE:", false, overwriteKey},
    {"SYSOP:", false, sysopKey},
    {"VIEW:", true, viewKey},
    {"START:", false, startKey},
    {"CHDIR:", false, chdirKey},
    {"ACCESS:", true, accessKey},
    {"USER:", true, userKey},
};

bool keyMatches(const char* line, const char* key) {
    for (; *key != '\0'; ++key, ++line) {
        if (std::toupper(static_cast<unsigned char>(*line)) != *key) return false;
    }
    return true;
}

// A "WORD:" at the start of a line that no key matches but that shares its start with one
// (BAUDRATE: for BAUD:, HANG: for HANGUP:) is most likely a slip: the SysOp is told.
void warnAboutLookAlikeKey(const char* line) {
    char word[16] = {};
    size_t length = 0;
    while (length + 1 < sizeof word && std::isalpha(static_cast<unsigned char>(line[length]))) {
        word[length] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[length])));
        ++length;
    }
    if (length < 3 || line[length] != ':') return;
    for (const ConfigKey& key : configKeys) {
        const size_t keyLength = std::strcspn(key.key, ":");
        if (keyLength == length && std::strncmp(word, key.key, length) == 0) return;
    }
    for (const ConfigKey& key : configKeys) {
        const size_t keyLength = std::strcspn(key.key, ":");
        const size_t common = keyLength < length ? keyLength : length;
        if (std::strncmp(word, key.key, common) == 0) {
            consoleReport("Warning: QUAYSIDE.CFG: %s: is not a key (%s?); the line is ignored\n",
                          word, key.key);
            return;
        }
    }
}

void processLine(char* line, ReadState& state) {
    bool matched = false;
    for (const ConfigKey& key : configKeys) {
        if (state.stop) return;
        if (!keyMatches(line, key.key)) continue;
        matched = true;
        if (!state.startUp && !key.onReload) continue;
        key.handle(line, static_cast<int>(std::strlen(key.key)), state);
    }
    if (!matched) warnAboutLookAlikeKey(line);
}

void readLines(DosFile* file, ReadState& state) {
    char line[configLineSize];
    while (!state.stop && readConfigLine(file, line, &state.lineEnded) == 0)
        processLine(line, state);
    if (state.stop) skipToTheEnd(file, state.lineEnded);
}

// No user whose level reaches BOOT: means nobody could ever reload again. Above 10 the
// W command is switched off by the start-up read, whatever the users.
bool someoneCanReload() {
    if (session.bootLevel > 10) return true;
    for (int i = 0; i < session.userCount; ++i) {
        if (session.userTable[i]->level >= session.bootLevel) return true;
    }
    return false;
}

// Users whose mail lands in one file: the names stay (stored mail relies on them), but
// the SysOp is told whose mail would be shared.
void reportMailNameClashes() {
    for (int i = 0; i < session.userCount; ++i) {
        const UserEntry* user = session.userTable[i];
        for (const char* board : {publicMailName, commentsMailName}) {
            if (equalsIgnoringCase(user->mailName, board)) {
                consoleReport("Warning: the mail of %s %s goes to %s.QS, a board of its own\n",
                              user->firstName, user->lastName, board);
            }
        }
        for (int j = i + 1; j < session.userCount; ++j) {
            const UserEntry* other = session.userTable[j];
            if (equalsIgnoringCase(user->mailName, other->mailName)) {
                consoleReport("Warning: %s %s and %s %s share the mail file %s.QS\n",
                              user->firstName, user->lastName, other->firstName, other->lastName,
                              user->mailName);
            }
        }
    }
}

int reportFailure() {
    consoleReport("Config file error occurred\n");
    consoleReport("%s\n", hostState.errorText);
    return 1;
}

int startUpRead() {
    ReadState state;
    DosFile* file = dosOpen(configName, "r");
    if (file != nullptr) {
        readLines(file, state);
        dosClose(file);
    }
    const char* failure = nullptr;
    if (file == nullptr) {
        failure = "Unable to find QUAYSIDE.CFG";
    } else if (!state.portRead) {
        failure = "Invalid COM Port";
    } else if (!state.baudRead) {
        failure = "Invalid Baud Rate";
    } else if (!state.initRead) {
        failure = "Missing Modem Initialization string";
    } else if (!state.userRead) {
        failure = "No Users Defined";
    } else if (!state.startRead) {
        failure = "No Start-Up directory assigned";
    }
    if (!state.ringbackRead) hostState.ringbackEnabled = true;
    if (!state.chdirRead) session.chdirLevel = -1;
    // Read as it stands all the same: only the reload, which replaces working tables,
    // refuses a file that may have been cut while it was being saved.
    if (file != nullptr && !state.lineEnded) {
        consoleReport(
            "Warning: QUAYSIDE.CFG: the last line has no line end; the file may be "
            "cut short\n");
    }
    if (failure != nullptr) {
        copyField(hostState.errorText, failure);
        // The documented text, and under the abort report the file and the system's reason
        // (no permission, a directory in its place, an empty file).
        hostState.abortDetail = fileReadTrouble(configName);
        if (!hostState.abortDetail.empty()) hostState.abortDetail += "\n";
        return reportFailure();
    }
    reportMailNameClashes();
    return 0;
}

int reloadRead() {
    ReadState state;
    state.startUp = false;
    session.userCount = 0;
    session.accessCount = -1;
    selectDrive(session.homeDrive);
    copyField(session.currentDir, session.homeDir);
    if (setCurrentDirectory(session.currentDir) != 0) {
        copyField(hostState.errorText, "Error accessing Start-up directory!");
        return reportFailure();
    }
    DosFile* file = dosOpen(configName, "r");
    if (file == nullptr) return reportFailure();
    readLines(file, state);
    dosClose(file);
    // Each of these would lock the SysOp out: a failed reload, and the tables stay.
    const char* failure = nullptr;
    if (!state.lineEnded) {
        // A file cut while an editor was saving it: its last user may be half a line.
        failure = "The last line has no line end: the file may be cut short";
    } else if (session.userCount == 0) {
        failure = "No Users Defined";
    } else if (!someoneCanReload()) {
        failure = "No user reaches the BOOT: level: nobody could reload again";
    }
    if (failure != nullptr) {
        copyField(hostState.errorText, failure);
        return reportFailure();
    }
    reportMailNameClashes();
    return 0;
}

}  // namespace

int readConfiguration(int startUp) {
    session.debugMode = false;
    return startUp ? startUpRead() : reloadRead();
}
