// Mail: the mailbox files, the notices after logon, reading (R), the message editor (E,
// and the comment offered at goodbye) and deletion (K).
//
// Contract:
// - Three kinds of mailbox, one file each in homeDir: a user's personal mail in their
//   mailName with ".QS", the public board PUBLIC.QS and the comments to the SysOp
//   COMMENTS.QS. A mailbox has mail exactly when its file exists. The path is homeDir, a
//   backslash unless homeDir ends in one, and the name.
// - A file holds messages oldest first, every line ending in CR LF: "FROM: <first> <last>
//   on <Www Mmm dd hh:mm:ss yyyy>", two empty lines, 1 to 20 body lines of 1 to 70
//   printable characters, and a line ".". Readers end a message at any line beginning
//   with "."; the editor's instructions warn the writer about it.
// - A message is appended whole or not at all: if anything fails, the file is exactly as
//   it was before, the writer is told, and the editor keeps the message for another try.
//   Reading never changes a file; deletion removes a whole file after a Y.
// - Comments need sysopLevel to be read or deleted, public mail to be deleted; nobody
//   reads or deletes another user's personal mail.
// - Every prompt times out after 60 seconds (the local operator's menu choices wait);
//   a time-out ends the command without saving anything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversation/command_line.h"

// ---- Mailboxes and their files ----

enum class MailKind { none, personal, publicBoard, comments };

constexpr int mailPathSize = 80;
constexpr char publicMailName[] = "PUBLIC";
constexpr char commentsMailName[] = "COMMENTS";

// A mail name that is a board's (PUBLIC or COMMENTS, in any case): that user's personal
// mailbox would be the board's file, so the personal choice treats it as no mailbox.
bool mailNameIsBoard(const char* mailName);
// The path of a mailbox's file; for personal mail, the box of the user at index owner.
// false when it does not fit.
bool mailFilePath(MailKind kind, int owner, char* path, size_t size);
// The date text of a header: "Mon Jun 01 18:42:07 1992", local time.
void mailDateText(int64_t seconds, char* text, size_t size);
// The whole message as it goes to the file, with LF line ends (written as CR LF): the
// header for sender at the given moment, two empty lines, message lines 0 to lastLine,
// then ".". The length, or -1 when it does not fit in size.
int formatMessage(int sender, int64_t seconds, int lastLine, char* text, size_t size);
// Appends the message (messageLines 0 to lastLine, from currentUser, dated now) to the
// mailbox: 0 when saved, -1 when the mailbox is left as it was.
int saveMessage(MailKind kind, int addressee, int lastLine);

// ---- Notices and reading ----

void mailNotices();
void readMailCommand(CommandLine& line);

// ---- Message entry ----

constexpr int messageWidth = 70;
constexpr int messageMaxLines = 20;
constexpr int wrapLookBack = 20;
constexpr int32_t mailAnswerTimeoutMs = 60000;

// E (commentOnly 0), or the comment offered at goodbye (commentOnly 1, an empty line).
void enterMessageCommand(CommandLine& line, int commentOnly);
// Reads message lines into messageLines from line 0, wrapping at width: the index of
// the last line, or -1 when the first line was left empty or the time ran out.
int messageInput(int width, int32_t timeoutMs);
// Moves the last partial word of a full line to the start of nextLine (at most 20
// positions back, an apostrophe not counting); the line keeps its break character.
// The number of characters moved, 0 when there is no break point.
int wrapLastWord(char* line, char* nextLine);

// The pure core of messageInput: one key on the line being typed.
struct MessageInputState {
    char (*lines)[80];  // messageLines
    int width;
    int line;  // index of the line being typed
    int pos;   // cursor within it
};
struct KeyEffect {
    // Bytes the caller's screen needs, in order: the echo and a rub-out for every
    // character a wrap moves (apostrophes can stretch a word to nearly the whole line).
    char toCaller[4 + 3 * 80];
    int count;
    bool lineEnded;
};
KeyEffect messageKey(MessageInputState& state, int key);

// The editor's sub-commands: negative after a time-out.
int editMessageLine(int lastLine, char* scratch);
int deleteMessageLine(int lastLine, char* scratch);  // 1 when a line was deleted
int insertMessageLine(int lastLine, char* scratch);  // scratch: the inserted text, or ""
void listMessage(MailKind kind, int addressee, int lastLine, char* scratch);
// Asks for the receiver of a personal message: their index in userTable, -1 when nobody
// matches or no reply came, -2 when the reply held no name.
int findAddressee(char* firstName, char* lastName);

// ---- Deletion ----

void killMailCommand(CommandLine& line);
