// The V command: the configured users, for callers whose level reaches VIEW:.
#include <cstring>

#include "conversation/conversation.h"
#include "logon/logon.h"
#include "session/session.h"

void userListCommand(CommandLine&) {
    if (session.userTable[session.currentUser]->level < session.viewLevel) {
        newLines(3, Bell::ring);
        sendToCaller("\tSorry! Insufficient security to view User list.");
        newLines(2, Bell::none);
    } else {
        newLines(3, Bell::none);
        sendToCaller("\t\tCurrent User list : ");
        newLines(2, Bell::none);
        char entry[2 + sizeof UserEntry::firstName + 1 + sizeof UserEntry::lastName] = {};
        for (int i = 0; i < session.userCount; ++i) {
            std::strcpy(entry, "\t\t");
            std::strcat(entry, session.userTable[i]->firstName);
            std::strcat(entry, " ");
            std::strcat(entry, session.userTable[i]->lastName);
            sendToCaller(entry);
            newLines(1, Bell::none);
            // From the 21st name on, ask before every name that follows.
            if (i + 1 >= 21 && i + 1 < session.userCount && askContinue() == -1) break;
        }
    }
    if (!session.expertMode) pressEnterToContinue(60000);
}
