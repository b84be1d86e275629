// The mailbox menus and the shared choice of a mailbox.
#include "mail/mail_menus.h"

#include <cstring>

#include "console/console.h"
#include "platform/disk/dos_file.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "serial/serial.h"
#include "session/session.h"

namespace {

// Each menu's letters are those mailKindOf understands: P, U and C.
const char* const readMailLines[] = {
    "\r\n\r\n",
    "                Select mail to read :\r\n\r\n",
    "                       [P]ersonal mail\r\n",
    "                       p[U]blic mail\r\n",
    "                       [C]omments to the SysOp\r\n\r\n",
    "                       Select One : ",
};
const char* const enterMessageLines[] = {
    "\r\n\r\n",
    "                Select a mail message type :\r\n\r\n",
    "                       [P]ersonal mail (private)\r\n",
    "                       p[U]blic mail\r\n",
    "                       [C]omment to the SysOp\r\n\r\n",
    "                       Select One : ",
};
const char* const killMailLines[] = {
    "\r\n\r\n",
    "                Select mail to delete :\r\n\r\n",
    "                       [P]ersonal mail (yours)\r\n",
    "                       p[U]blic mail\r\n",
    "                       [C]omments to the SysOp\r\n\r\n",
    "                       Select One : ",
};

}  // namespace

// Six entries each, the count of lines in every array above.
const ScreenTable readMailMenu{6, readMailLines};
const ScreenTable enterMessageMenu{6, enterMessageLines};
const ScreenTable killMailMenu{6, killMailLines};

bool readMailSelection(CommandLine& line, const ScreenTable& menu, char* selection) {
    // Both bytes are cleared so that an empty answer leaves '\0', which mailKindOf maps to none.
    selection[0] = selection[1] = '\0';
    // The command letter, any one separator, then the chained choice.
    if (std::strlen(line.text) > 2) {
        line.takeArgument(selection, 1);
        return true;
    }
    sendScreen(menu);
    bool answered = true;
    // At the local console there is no time-out, so answered stays true.
    if (session.localMode) {
        localReadField(1, selection);
    } else {
        answered = readCallerLine(1, selection, Echo::characters, mailAnswerTimeoutMs) != -1;
    }
    newLines(1, Bell::none);
    return answered;
}

MailKind mailKindOf(char letter) {
    switch (letter) {
        case 'P':
        case 'p':
            return MailKind::personal;
        case 'U':
        case 'u':
            return MailKind::publicBoard;
        case 'C':
        case 'c':
            return MailKind::comments;
        default:
            return MailKind::none;
    }
}

// The index is checked before userTable is read. A level equal to sysopLevel also qualifies.
bool userIsSysop() {
    return session.currentUser >= 0 && session.currentUser < session.userCount &&
           session.userTable[session.currentUser]->level >= session.sysopLevel;
}

bool ownMailboxIsBoard(MailKind kind, int owner) {
    return kind == MailKind::personal && owner >= 0 && owner < session.userCount &&
           mailNameIsBoard(session.userTable[owner]->mailName);
}

bool mailboxExists(MailKind kind, int owner) {
    char path[mailPathSize];
    // A board is never anybody's personal mailbox: no notice, and K P finds nothing.
    if (ownMailboxIsBoard(kind, owner)) return false;
    if (!mailFilePath(kind, owner, path, sizeof path)) return false;
    // Opening for reading serves as the existence test, and the file is closed again at once.
    DosFile* file = dosOpen(path, "r");
    if (file == nullptr) return false;
    dosClose(file);
    return true;
}
