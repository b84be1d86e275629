// The E command and the goodbye comment: choose the mailbox (and the addressee), type
// the text, then edit until the message is saved or given up.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "conversation/conversation.h"
#include "mail/mail.h"
#include "mail/mail_menus.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "session/caller_log.h"
#include "session/session.h"

namespace {

// The screen shown before typing starts: it warns against a period in the first column because
// readers end a message at any line beginning with ".".
const char* const instructionLines[] = {
    "\r\n\r\n",
    "      Enter the text of your message (20 lines maximum). Your input\r\n",
    "      will automatically wrap to the next line. Enter a blank line\r\n",
    "      when finished. DO NOT enter a period in the first column.\r\n",
    "\r\n\r\n",
};
// The count 5 must match the entries of instructionLines, since sendScreen receives only the
// table.
const ScreenTable instructions{5, instructionLines};
// Seven segments of ten marks frame exactly 70 columns, the messageWidth. The two spaces and "["
// take three columns, as the line prompt " 1[" does, so the marks stand above the typed
// characters.
constexpr char ruler[] =
    "  [....+....|....+....|....+....|....+....|....+....|....+....|....+....|]";
// Each letter offered here is matched, in either case, by a case of the switch in editMessage.
constexpr char editorPrompt[] =
    "    [S]ave, [A]bort, [L]ist, [I]nsert / [E]dit / [D]elete line? : ";

// kind none means no mailbox was chosen. addressee stays -1 unless the message is personal.
// lastLine is the index of the last text line, with -1 meaning there is no text.
struct Message {
    MailKind kind = MailKind::none;
    int addressee = -1;
    int lastLine = -1;
};

// The mailbox from the menu or the chained letter; none ends the command.
Message chooseMailbox(CommandLine& line) {
    Message message;
    char selection[2];
    // A timed-out menu answer returns kind none, so the command ends.
    if (!readMailSelection(line, enterMessageMenu, selection)) return message;
    // Any letter other than P, U or C yields none, which passes straight through to the caller's
    // check.
    MailKind kind = mailKindOf(selection[0]);
    if (kind == MailKind::personal) {
        // The buffers are one larger than the name fields, matching the sizes findAddressee hands
        // to nextWord.
        char first[sizeof UserEntry::firstName + 1] = {};
        char last[sizeof UserEntry::lastName + 1] = {};
        message.addressee = findAddressee(first, last);
        // Both -1 (no match or no reply) and -2 (no name) are negative and leave kind none.
        if (message.addressee < 0) return message;
    }
    // kind is set only after a personal addressee was found, so a failed lookup never yields a
    // mailbox.
    message.kind = kind;
    return message;
}

// The log names the mailbox and the addressee, never the text.
void logSavedMessage(MailKind kind, int addressee) {
    // userTable is indexed only with an addressee inside 0 to userCount-1.
    if (kind == MailKind::personal && addressee >= 0 && addressee < session.userCount) {
        callerLog("mail saved: personal to %s %s", session.userTable[addressee]->firstName,
                  session.userTable[addressee]->lastName);
    } else {
        callerLog("mail saved: %s",
                  kind == MailKind::publicBoard ? "public message" : "comment to the SysOp");
    }
}

// The editor loop; returns when the message was saved or given up.
void editMessage(Message& message) {
    // A single buffer serves every sub-command in turn. For I, it returns the inserted text.
    char scratch[messageLineSize];
    newLines(2, Bell::none);
    for (;;) {
        // Zeroed so that an empty reply falls to default and the prompt repeats.
        char selection[2] = {};
        sendToCaller(editorPrompt);
        // A time-out leaves the editor without saving.
        if (readCallerLine(1, selection, Echo::characters, mailAnswerTimeoutMs) == -1) return;
        newLines(1, Bell::none);
        switch (selection[0]) {
            case 'D':
            case 'd': {
                // A negative result means a time-out. Otherwise it is the number of lines removed,
                // 1 when a line was deleted.
                int deleted = deleteMessageLine(message.lastLine, scratch);
                if (deleted < 0) return;
                message.lastLine -= deleted;
                // Deleting the only line (lastLine 0 to -1) leaves no text, so the editor ends
                // without a save.
                if (message.lastLine < 0) return;
                break;
            }
            case 'E':
            case 'e':
                if (editMessageLine(message.lastLine, scratch) < 0) return;
                break;
            case 'I':
            case 'i':
                // lastLine 19 means all 20 lines are used. The insert is refused and the loop
                // continues.
                if (message.lastLine >= messageMaxLines - 1) {
                    newLines(1, Bell::ring);
                    sendToCaller("\t\tMessage at maximum line count!");
                    newLines(2, Bell::none);
                    break;
                }
                if (insertMessageLine(message.lastLine, scratch) < 0) return;
                // An empty scratch means nothing was inserted, so the line count grows only when
                // text arrived.
                if (scratch[0] != '\0') ++message.lastLine;
                break;
            case 'L':
            case 'l':
                listMessage(message.kind, message.addressee, message.lastLine, scratch);
                break;
            case 'S':
            case 's':
                // saveMessage returns 0 only when the message was appended. Only then is the save
                // logged and the editor left.
                if (saveMessage(message.kind, message.addressee, message.lastLine) == 0) {
                    logSavedMessage(message.kind, message.addressee);
                    return;
                }
                // Nothing was written: the message stays here for another S or an A.
                newLines(2, Bell::ring);
                sendToCaller("\t\t >>> Error opening mailfile! <<<");
                newLines(2, Bell::none);
                break;
            case 'A':
            case 'a':
                // The text is dropped without a save. It stays in messageLines until the next
                // command clears them.
                return;
            default:
                break;
        }
    }
}

}  // namespace

int findAddressee(char* firstName, char* lastName) {
    // 48 characters of reply plus the terminator.
    char reply[49] = {};
    newLines(1, Bell::none);
    sendToCaller("\tSend message to : ");
    // At the local console an empty field counts as no reply.
    if (session.localMode) {
        localReadField(48, reply);
        if (reply[0] == '\0') return -1;
    } else if (readCallerLine(48, reply, Echo::characters, mailAnswerTimeoutMs) == -1) {
        return -1;
    }
    // A single word is taken as both names: the second search finds it again.
    int next = nextWord(firstName, sizeof UserEntry::firstName + 1, reply, 0);
    nextWord(lastName, sizeof UserEntry::lastName + 1, reply, next);
    // -2 when the reply held no word at all, for example only spaces.
    if (firstName[0] == '\0') return -2;
    int user = findUser(firstName, lastName);
    if (user >= 0) return user;
    char notFound[80];
    // snprintf cuts a long reply to fit the 80 bytes.
    std::snprintf(notFound, sizeof notFound, "\tSorry! Could not find %s", reply);
    newLines(2, Bell::ring);
    sendToCaller(notFound);
    newLines(2, Bell::none);
    if (!session.expertMode) pressEnterToContinue(mailAnswerTimeoutMs);
    return -1;
}

void enterMessageCommand(CommandLine& line, int commentOnly) {
    newLines(2, Bell::none);
    // Clearing every line matters because messageInput treats text already in a line as a word
    // carried over by a wrap. Lines left from an earlier message would be resent.
    zeroFill(sizeof session.messageLines, session.messageLines);
    Message message;
    // The goodbye comment skips the menu and always goes to the SysOp's comments.
    if (commentOnly) {
        message.kind = MailKind::comments;
    } else {
        message = chooseMailbox(line);
        if (message.kind == MailKind::none) return;
    }
    sendScreen(instructions);
    sendToCaller(ruler);
    newLines(1, Bell::none);
    // messageInput returns the index of the last typed line. It returns -1 for an empty first line
    // or a time-out, and then the editor is never entered.
    message.lastLine = messageInput(messageWidth, mailAnswerTimeoutMs);
    if (message.lastLine < 0) return;
    editMessage(message);
}
