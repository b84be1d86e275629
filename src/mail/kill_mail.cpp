// The K command: a whole mailbox removed after a Y.
#include <cstring>

#include "console/console.h"
#include "conversation/conversation.h"
#include "mail/mail.h"
#include "mail/mail_menus.h"
#include "platform/disk/dos_file_version.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "session/session.h"

namespace {

struct KillTexts {
    const char* missing;
    const char* question;
};

KillTexts killTexts(MailKind kind) {
    switch (kind) {
        case MailKind::personal:
            return {"\t\tNo Personal mail to delete.",
                    "    Ready to delete ALL of your Personal mail. "};
        case MailKind::publicBoard:
            return {"\t\tNo Public messages to delete.", "\tReady to delete ALL Public messages. "};
        default:
            return {"\t\tNo SysOp Comments to delete.", "\tReady to delete ALL SysOp Comments. "};
    }
}

void killMailbox(MailKind kind) {
    KillTexts texts = killTexts(kind);
    char path[mailPathSize];
    if (!mailboxExists(kind, session.currentUser) ||
        !mailFilePath(kind, session.currentUser, path, sizeof path)) {
        sendToCaller(texts.missing);
        newLines(2, Bell::none);
        return;
    }
    // What the caller is asked about: a message another node saves to the mailbox after
    // this moment is no part of it, and the delete is then refused.
    DosFileVersion asked;
    const bool known = dosFileVersion(path, asked);
    sendToCaller(texts.question);
    sendToCaller(" Continue ([Y]/{N}) ? : ");
    char answer[2] = {};
    // What was typed counts even when the answer timed out.
    if (session.localMode) {
        localReadField(1, answer);
    } else {
        readCallerLine(1, answer, Echo::characters, mailAnswerTimeoutMs);
    }
    newLines(2, Bell::none);
    if (answer[0] != 'Y' && answer[0] != 'y') return;
    const bool removed = known && dosRemoveVersion(path, asked) == 0;
    sendToCaller(removed ? "\t\t\t\tMail deleted. " : "\t\t\tMail not deleted. ");
    newLines(3, Bell::none);
}

}  // namespace

void killMailCommand(CommandLine& line) {
    newLines(3, Bell::none);
    char selection[2];
    MailKind kind = MailKind::none;
    if (readMailSelection(line, killMailMenu, selection)) kind = mailKindOf(selection[0]);
    if ((kind == MailKind::publicBoard || kind == MailKind::comments) && !userIsSysop()) {
        sendToCaller("\tSorry - Insufficient security level for SysOp function.");
        newLines(3, Bell::none);
        kind = MailKind::none;
    }
    if (kind != MailKind::none) killMailbox(kind);
    if (!session.expertMode) pressEnterToContinue(mailAnswerTimeoutMs);
}
