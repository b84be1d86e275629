// The logon: first name, last name and password, which a caller who knows the dialogue
// may type ahead on one line. One attempt per call.
#include <cstring>

#include "conversation/conversation.h"
#include "logon/logon.h"
#include "serial/serial.h"
#include "session/caller_log.h"
#include "session/session.h"

namespace {
constexpr int logonLineLength = 60;
constexpr int passwordLength = 9;  // one more than a stored password holds
// One character more than the stored fields, so an over-long word never matches.
constexpr int firstNameSize = sizeof UserEntry::firstName + 1;
constexpr int lastNameSize = sizeof UserEntry::lastName + 1;
}  // namespace

int logonDialogue() {
    char line[logonLineLength + 1] = {};
    char firstName[firstNameSize] = {};
    char lastName[lastNameSize] = {};
    char password[passwordLength + 1] = {};
    drainInput(serial.modemPort);

    int position = 0;
    for (;;) {
        newLines(1, Bell::none);
        sendToCaller("    Enter First Name : ");
        int result = readCallerLine(logonLineLength, line, Echo::maskAfterTwoWords, 60000);
        // Before the time-out test: a local operator who stays silent stops the host too.
        if (line[0] == '\0' && session.localMode) return -2;
        if (result == -1) {
            callerLog("logon refused: no name given");
            return -1;  // a partly typed line does not help
        }
        if (line[0] != '\0') {
            position = nextWord(firstName, sizeof firstName, line, 0);
            break;
        }
    }

    if (position == 0) {
        zeroFill(sizeof line, line);
        sendToCaller("    Enter Last Name  : ");
        if (readCallerLine(logonLineLength, line, Echo::maskAfterOneWord, 60000) == -1) {
            callerLog("logon refused: %s (no last name given)", firstName);
            return -1;
        }
    }
    position = nextWord(lastName, sizeof lastName, line, position);

    int user = findUser(firstName, lastName);
    if (user < 0) {
        callerLog("logon refused: %s %s (not registered)", firstName, lastName);
        newLines(2, Bell::none);
        sendToCaller("\tSorry - you are not registered here!");
        newLines(2, Bell::none);
        return -1;
    }

    int result = 0;
    if (position != 0) {
        nextWord(password, sizeof password, line, position);  // echoed as asterisks
    } else {
        sendToCaller("    Enter Password : ");
        result = readCallerLine(passwordLength, password, Echo::asterisks, 60000);
    }
    newLines(1, Bell::none);
    if (result == -1) {
        callerLog("logon refused: %s %s (no password given)", firstName, lastName);
        return -1;
    }
    if (!equalsIgnoringCase(session.userTable[user]->password, password)) {
        callerLog("logon refused: %s %s (wrong password)", firstName, lastName);
        sendToCaller("\r\n\r\n\t\tInvalid Logon!!\r\n\r\n");
        return -1;
    }
    session.currentUser = user;  // so the log names the caller from this line on
    callerLog("logon accepted: %s %s", firstName, lastName);
    return user;
}
