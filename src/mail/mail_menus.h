// What the three mail commands share: the mailbox menus, the choice of a mailbox by a
// chained letter or from a menu, and the tests of who may do what.
#pragma once

#include "conversation/conversation.h"
#include "mail/mail.h"

extern const ScreenTable readMailMenu;
extern const ScreenTable enterMessageMenu;
extern const ScreenTable killMailMenu;

// The one-letter choice: the chained argument of the command line when there is one
// (no menu), else the menu and one key (without a time limit at the local console).
// false when the caller's answer timed out.
bool readMailSelection(CommandLine& line, const ScreenTable& menu, char* selection);
// P, U or C in either case; none for anything else.
MailKind mailKindOf(char letter);
// The logged-on user reaches the SysOp's mailboxes.
bool userIsSysop();
// A personal mailbox whose file would be a board's (the owner's mail name is a board's).
bool ownMailboxIsBoard(MailKind kind, int owner);
// The mailbox's file can be opened for reading; a personal mailbox that would be a board
// never exists.
bool mailboxExists(MailKind kind, int owner);
