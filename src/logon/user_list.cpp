// The V command: the configured users, for callers whose level reaches VIEW:.
#include <cstring>

#include "conversation/conversation.h"
#include "logon/logon.h"
#include "session/session.h"

void userListCommand(CommandLine&) {
    if (userTable[currentUser]->level < viewLevel) {
        newLines(3, Bell::ring);
        sendToCaller("\tSorry! Insufficient security to view User list.");
        newLines(2, Bell::none);
    } else {
        newLines(3, Bell::none);
        sendToCaller("\t\tCurrent User list : ");
        newLines(2, Bell::none);
        char entry[2 + sizeof UserEntry::firstName + 1 + sizeof UserEntry::lastName] = {};
        for (int i = 0; i < userCount; ++i) {
            std::strcpy(entry, "\t\t");
            std::strcat(entry, userTable[i]->firstName);
            std::strcat(entry, " ");
            std::strcat(entry, userTable[i]->lastName);
            sendToCaller(entry);
            newLines(1, Bell::none);
            // From the 21st name on, ask before every name that follows.
            if (i + 1 >= 21 && i + 1 < userCount && askContinue() == -1) break;
        }
    }
    if (!expertMode) pressEnterToContinue(60000);
}
