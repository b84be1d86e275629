// One call: welcome, logon, bulletin, notices, then the command loop with its
// one-letter dispatch, until G, W, a failed logon or the inactivity goodbye.
#include <cstring>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/files.h"
#include "host/host.h"
#include "host/main_loop.h"
#include "logon/logon.h"
#include "mail/mail.h"
#include "serial/serial.h"
#include "session/caller_log.h"

namespace {

enum class Condition { none, notLocal, localOnly, sysop };

using CommandAction = void (*)(CommandLine& line);

struct CommandRow {
    char upper, lower, other;  // the letters that select the row
    Condition condition;
    CommandAction action;
};

void bulletinCommand(CommandLine&) {
    if (displayTextFile("QUAYSIDE.BUL", TextMode::plain) == 0) pressEnterToContinue(60000);
}

void enterMessageRow(CommandLine& line) {
    enterMessageCommand(line, 0);
}

void shellCommand(CommandLine&) {
    dosShell();
}

void goodbyeCommand(CommandLine&) {
    hostFlags.callDone = true;
    if (goodbye() == -1) {
        hostFlags.callDone = false;
        return;
    }
    // A caller lost inside the goodbye did not say goodbye: the log tells why the call ended.
    if (!waitInterrupted()) hostFlags.endReason = "goodbye (G)";
}

void expertCommand(CommandLine&) {
    session.expertMode = session.expertMode ? 0 : 1;
}

// W: log off with a reload of the users, rules, hang-up string and user list level.
void sysopReloadCommand(CommandLine&) {
    hostFlags.callDone = true;
    if (goodbye() == -1) {
        hostFlags.callDone = false;
        return;
    }
    // Logged here, while the caller's record is still there to name them.
    callerLog("hang-up: log off and reload (W)");
    hostFlags.endLogged = true;
    hangUp(serial.modemPort, configuredHangup());
    // A failed re-read keeps the old tables: the host is not left without users, and
    // nothing is left to report as an abort at exit.
    session.currentUser = -1;  // the call is over; its record may be gone
    if (reloadConfiguration() != 0) {
        callerLog("configuration reload failed, the users and rules before are kept: %s",
                  hostState.errorText);
    }
    hostFlags.answered = false;
    session.expertMode = false;
}

constexpr CommandRow commandTable[] = {
    {'B', 'b', 'B', Condition::none, bulletinCommand},
    {'C', 'c', 'C', Condition::none, changeDirectoryCommand},
    {'D', 'd', 'D', Condition::notLocal, downloadCommand},
    {'E', 'e', 'E', Condition::none, enterMessageRow},
    {'G', 'g', 'G', Condition::none, goodbyeCommand},
    {'H', 'h', '?', Condition::none, helpCommand},
    {'I', 'i', 'I', Condition::none, infoCommand},
    {'K', 'k', 'K', Condition::none, killMailCommand},
    {'L', 'l', 'L', Condition::none, listDirectoryCommand},
    {'R', 'r', 'R', Condition::none, readMailCommand},
    {'S', 's', 'S', Condition::localOnly, shellCommand},
    {'T', 't', 'T', Condition::none, typeFileCommand},
    {'U', 'u', 'U', Condition::notLocal, uploadCommand},
    {'V', 'v', 'V', Condition::none, userListCommand},
    {'W', 'w', 'W', Condition::sysop, sysopReloadCommand},
    {'X', 'x', 'X', Condition::none, expertCommand},
};

bool allowed(Condition condition) {
    switch (condition) {
        case Condition::none:
            return true;
        case Condition::notLocal:
            return !session.localMode;
        case Condition::localOnly:
            return session.localMode;
        case Condition::sysop:
            return !session.localMode && session.currentUser >= 0 &&
                   session.userTable[session.currentUser]->level >= session.bootLevel;
    }
    return false;
}

void dispatchCommand(CommandLine& line) {
    if (equalsIgnoringCase(line.text, "TIME")) {
        timeCommand(line);
        line.text[0] = '\0';
    }
    // Every row is tested on the line as it is now: a command that took the chained
    // argument has emptied it, so no later row matches.
    for (const CommandRow& row : commandTable) {
        char first = line.text[0];
        if (first == '\0') return;
        if (first != row.upper && first != row.lower && first != row.other) continue;
        if (allowed(row.condition)) row.action(line);
    }
}

void commandLoop() {
    hostFlags.callDone = false;
    while (!hostFlags.callDone) {
        showMenu();
        CommandLine line;
        if (readCallerLine(commandLineLength, line.text, Echo::characters, 120000) == -1) {
            hostFlags.callDone = true;
            // A caller who is gone, or a stop, ends the call without the goodbye.
            if (waitInterrupted()) return;
            newLines(1, Bell::ring);
            if (goodbye() == -1) hostFlags.callDone = false;
            continue;
        }
        if (line.text[0] != '\0') callerLog("command: %s", line.text);
        dispatchCommand(line);
        if (waitInterrupted()) hostFlags.callDone = true;
    }
}

}  // namespace

int goodbye() {
    char answer[2] = {};
    newLines(2, Bell::none);
    sendToCaller("    Leave a comment to the SysOp ([Y]/{N}) or [R]eturn to Quayside?  ");
    const int result = readCallerLine(1, answer, Echo::characters, 60000);
    if (waitInterrupted()) return 0;  // the caller is gone: no goodbye file, no pause
    if (result != -1) {
        if (answer[0] == 'Y' || answer[0] == 'y') {
            CommandLine noArgument;  // the comment is offered, not typed as a command
            enterMessageCommand(noArgument, 1);
            if (waitInterrupted()) return 0;  // lost inside the comment: as at the prompt
        }
        if (answer[0] == 'R' || answer[0] == 'r') return -1;
    }
    newLines(5, Bell::none);
    displayTextFile("QUAYSIDE.BYE", TextMode::plain);
    newLines(5, Bell::none);
    delayMs(3000);
    return 0;
}

void runCall() {
    displayTextFile("QUAYSIDE.WEL", TextMode::plain);
    newLines(1, Bell::none);
    session.currentUser = logonDialogue();
    if (session.currentUser < 0) {
        hostFlags.endReason = "logon failed";
        if (session.currentUser == -2) {
            hostFlags.stop = true;
            hostFlags.endReason = "stop at the keyboard";
        }
        return;
    }
    if (displayTextFile("QUAYSIDE.BUL", TextMode::plain) == 0) pressEnterToContinue(120000);
    mailNotices();
    commandLoop();
}
