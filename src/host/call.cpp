// One call: welcome, logon, bulletin, notices, then the command loop with its
// one-letter dispatch, until G, W, a failed logon or the inactivity goodbye.
#include <cstring>

#include "console/console.h"
#include "conversation/conversation.h"
#include "host/host.h"
#include "host/main_loop.h"
#include "logon/logon.h"
#include "mail/mail.h"
#include "serial/serial.h"

namespace {

enum class Condition { none, notLocal, localOnly, sysop };

using CommandAction = void (*)();

struct CommandRow {
    char upper, lower, other;  // the letters that select the row
    Condition condition;
    CommandAction action;
};

void run(void (*handler)()) {
    if (handler != nullptr) handler();
}

void bulletinCommand() {
    if (displayTextFile("QUAYSIDE.BUL", 0) == 0) pressEnterToContinue(60000);
}

void changeDirectoryRow() {
    run(commandHandlers.changeDirectory);
}
void downloadRow() {
    run(commandHandlers.download);
}
void enterMessageRow() {
    enterMessageCommand(0);
}
void listDirectoryRow() {
    run(commandHandlers.listDirectory);
}
void typeFileRow() {
    run(commandHandlers.typeFile);
}
void uploadRow() {
    run(commandHandlers.upload);
}

void goodbyeCommand() {
    hostFlags.callDone = 1;
    if (goodbye() == -1) hostFlags.callDone = 0;
}

void expertCommand() {
    expertMode = expertMode ? 0 : 1;
}

// W: log off with a reload of the users, rules, hang-up string and user list level.
void sysopReloadCommand() {
    hostFlags.callDone = 1;
    if (goodbye() == -1) {
        hostFlags.callDone = 0;
        return;
    }
    hangUp(modemPort);
    allocateTables();
    hostFlags.abort = readConfiguration(0);
    hostFlags.answered = 0;
    expertMode = 0;
}

constexpr CommandRow commandTable[] = {
    {'B', 'b', 'B', Condition::none, bulletinCommand},
    {'C', 'c', 'C', Condition::none, changeDirectoryRow},
    {'D', 'd', 'D', Condition::notLocal, downloadRow},
    {'E', 'e', 'E', Condition::none, enterMessageRow},
    {'G', 'g', 'G', Condition::none, goodbyeCommand},
    {'H', 'h', '?', Condition::none, helpCommand},
    {'I', 'i', 'I', Condition::none, infoCommand},
    {'K', 'k', 'K', Condition::none, killMailCommand},
    {'L', 'l', 'L', Condition::none, listDirectoryRow},
    {'R', 'r', 'R', Condition::none, readMailCommand},
    {'S', 's', 'S', Condition::localOnly, dosShell},
    {'T', 't', 'T', Condition::none, typeFileRow},
    {'U', 'u', 'U', Condition::notLocal, uploadRow},
    {'V', 'v', 'V', Condition::none, userListCommand},
    {'W', 'w', 'W', Condition::sysop, sysopReloadCommand},
    {'X', 'x', 'X', Condition::none, expertCommand},
};

bool allowed(Condition condition) {
    switch (condition) {
        case Condition::none:
            return true;
        case Condition::notLocal:
            return !localMode;
        case Condition::localOnly:
            return localMode != 0;
        case Condition::sysop:
            return !localMode && currentUser >= 0 && userTable[currentUser]->level >= bootLevel;
    }
    return false;
}

void dispatchCommand() {
    if (equalsIgnoringCase(responseBuffer, "TIME")) {
        timeCommand();
        responseBuffer[0] = '\0';
    }
    // Every row is tested on the buffer as it is now: a handler that took the chained
    // argument has emptied it, so no later row matches.
    for (const CommandRow& row : commandTable) {
        char first = responseBuffer[0];
        if (first == '\0') return;
        if (first != row.upper && first != row.lower && first != row.other) continue;
        if (allowed(row.condition)) row.action();
    }
}

void commandLoop() {
    hostFlags.callDone = 0;
    while (!hostFlags.callDone) {
        showMenu();
        if (readCallerLine(70, responseBuffer, echoCharacters, 120000) == -1) {
            newLines(1, 1);
            hostFlags.callDone = 1;
            responseBuffer[0] = '\0';
            if (hostStopRequested()) return;
            if (goodbye() == -1) hostFlags.callDone = 0;
            continue;
        }
        dispatchCommand();
    }
}

}  // namespace

int goodbye() {
    char answer[2] = {};
    newLines(2, 0);
    sendToCaller("    Leave a comment to the SysOp ([Y]/{N}) or [R]eturn to Quayside?  ");
    if (readCallerLine(1, answer, echoCharacters, 60000) != -1) {
        if (answer[0] == 'Y' || answer[0] == 'y') enterMessageCommand(1);
        if (answer[0] == 'R' || answer[0] == 'r') return -1;
    }
    newLines(5, 0);
    displayTextFile("QUAYSIDE.BYE", 0);
    newLines(5, 0);
    delayMs(3000);
    return 0;
}

void runCall() {
    displayTextFile("QUAYSIDE.WEL", 0);
    newLines(1, 0);
    currentUser = logonDialogue();
    responseBuffer[0] = '\0';
    if (currentUser < 0) {
        if (currentUser == -2) hostFlags.stop = 1;
        return;
    }
    if (displayTextFile("QUAYSIDE.BUL", 0) == 0) pressEnterToContinue(120000);
    mailNotices();
    commandLoop();
}
