// The mail notices after logon and the R command: a whole mailbox, message by message.
#include <cstdio>

#include "conversation/conversation.h"
#include "mail/mail.h"
#include "mail/mail_menus.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "session/session.h"

namespace {

const char* mailFileName(MailKind kind, char* path) {
    // displayTextFile looks in homeDir itself: only the name goes to it.
    switch (kind) {
        case MailKind::personal:
            std::snprintf(path, mailPathSize, "%s.QS",
                          session.userTable[session.currentUser]->mailName);
            return path;
        case MailKind::publicBoard:
            return "PUBLIC.QS";
        case MailKind::comments:
            return "COMMENTS.QS";
        case MailKind::none:
            break;
    }
    return "";
}

const char* noMailText(MailKind kind) {
    switch (kind) {
        case MailKind::personal:
            return "\t\tSorry - no personal mail to read. ";
        case MailKind::publicBoard:
            return "\t\tSorry - no public mail to read. ";
        default:
            return "\t\tSorry - no comments to the SysOp to read. ";
    }
}

// One notice: the first of them is set apart by three line ends.
void notice(bool& shown, Bell bell, const char* text) {
    if (!shown) newLines(3, bell);
    sendToCaller(text);
    newLines(2, Bell::none);
    shown = true;
}

}  // namespace

void mailNotices() {
    bool shown = false;
    if (mailboxExists(MailKind::personal, session.currentUser)) {
        notice(shown, Bell::ring, "\t\t>>> You have Personal mail waiting! <<<");
    }
    if (mailboxExists(MailKind::publicBoard, -1)) {
        notice(shown, Bell::none, "\t\t     There is Public mail to read");
    }
    if (userIsSysop() && mailboxExists(MailKind::comments, -1)) {
        notice(shown, Bell::none, "\t\t   There are SysOp Comments to read");
    }
    if (shown) pressEnterToContinue(mailAnswerTimeoutMs);
}

void readMailCommand(CommandLine& line) {
    char selection[2];
    if (!readMailSelection(line, readMailMenu, selection)) return;
    MailKind kind = mailKindOf(selection[0]);
    if (kind == MailKind::comments && !userIsSysop()) {
        newLines(2, Bell::ring);
        sendToCaller("\tSorry - Insufficient security level for SysOp function.");
        newLines(2, Bell::none);
    } else if (kind != MailKind::none) {
        char name[mailPathSize];
        // The board is read only as the board, never as someone's personal mail.
        if (ownMailboxIsBoard(kind, session.currentUser) ||
            displayTextFile(mailFileName(kind, name), TextMode::messages) < 0) {
            newLines(2, Bell::none);
            sendToCaller(noMailText(kind));
            newLines(2, Bell::none);
        }
    }
    if (!session.expertMode) pressEnterToContinue(120000);
}
