// The editor's line commands after the text is typed: edit (replace a string in a
// line), delete, insert and list.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conversation/conversation.h"
#include "mail/mail.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/deadline.h"
#include "session/session.h"

namespace {

// Seven groups of ten marks, '+' at each fifth column and '|' at each tenth; the two spaces and
// '[' match the "%2d[" prefix of showNumberedLine, so the marks sit over the text columns.
constexpr char ruler[] =
    "  [....+....|....+....|....+....|....+....|....+....|....+....|....+....|]";

// Asks for a line number (0 when none was typed); false after a time-out.
bool askLineNumber(const char* prompt, int& number) {
    // Room for two digits and the terminator.
    char typed[3] = {};
    sendToCaller(prompt);
    if (readCallerLine(2, typed, Echo::characters, mailAnswerTimeoutMs) == -1) return false;
    newLines(1, Bell::none);
    // atoi yields 0 for an empty or non-numeric answer, which every caller refuses as out of
    // range.
    number = std::atoi(typed);
    return true;
}

// Asks for an edit string: -1 after a time-out, else its length.
int askString(const char* prompt, char* text) {
    sendToCaller(prompt);
    // The 40 characters read fit the callers' 41-byte buffers; an empty answer returns 0, which
    // editMessageLine takes as giving up.
    if (readCallerLine(40, text, Echo::characters, mailAnswerTimeoutMs) == -1) return -1;
    newLines(1, Bell::none);
    return static_cast<int>(std::strlen(text));
}

void showNumberedLine(int number, const char* text, const char* end = "") {
    char shown[messageWidth + 24];  // the number, the bracket, the text and its line end
    // number % 100 keeps the number in two columns, %.*s stops the text at messageWidth characters
    // and %.2s the line end at two; number 7 with "Hi" shows " 7[Hi".
    std::snprintf(shown, sizeof shown, "%2d[%.*s%.2s", number % 100, messageWidth, text, end);
    sendToCaller(shown);
}

}  // namespace

int editMessageLine(int lastLine, char* /*scratch*/) {
    int number = 0;
    if (!askLineNumber("Message line number to edit : ", number)) return -1;
    // lastLine is the index of the last line, so numbers 1 to lastLine + 1 name typed lines;
    // anything else, 0 included, does nothing.
    if (number < 1 || number > lastLine + 1) return 0;
    char* text = session.messageLines[number - 1];
    showNumberedLine(number, text);
    newLines(2, Bell::none);

    char old[41] = {};
    char replacement[41] = {};
    int length = askString("Enter string to be replaced : ", old);
    // A time-out returns -1 and an empty string 0, both before anything changes.
    if (length <= 0) return length;
    length = askString("   Enter replacement string : ", replacement);
    if (length <= 0) return length;

    // Only the first occurrence is replaced.
    const char* found = std::strstr(text, old);
    if (found == nullptr) {
        sendToCaller("\tSource string not found!");
        newLines(1, Bell::ring);
        return 0;
    }
    // edited gets the text before the match, then the replacement: "hello world" with "world" to
    // "there" copies 6 characters, appends 5, then an empty tail, giving "hello there".
    char edited[messageLineSize] = {};
    int size = static_cast<int>(found - text);
    std::memcpy(edited, text, static_cast<size_t>(size));
    for (const char* c = replacement; *c != '\0'; ++c) {
        edited[size++] = *c;
        if (size >= messageWidth - 1) {
            // The replacement ran to the 69th column: the rest of it and the tail go.
            edited[messageWidth - 1] = '\0';
            copyField(session.messageLines[number - 1], edited);
            // This path stores the cut line without showing it.
            return 0;
        }
    }
    // The tail after the old string is appended, at most up to messageWidth characters in all, and
    // the line is cut there.
    std::strncat(edited, found + std::strlen(old), static_cast<size_t>(messageWidth - size));
    edited[messageWidth] = '\0';
    copyField(session.messageLines[number - 1], edited);
    newLines(1, Bell::none);
    showNumberedLine(number, session.messageLines[number - 1]);
    newLines(2, Bell::none);
    return 0;
}

int deleteMessageLine(int lastLine, char* scratch) {
    int number = 0;
    if (!askLineNumber("Message line number to delete : ", number)) return -1;
    if (number < 1 || number > lastLine + 1) return 0;
    std::snprintf(scratch, messageLineSize, " Delete line #%d? ([Y]/{N}) ", number);
    sendToCaller(scratch);
    char answer[2] = {};
    if (readCallerLine(1, answer, Echo::characters, mailAnswerTimeoutMs) == -1) return -1;
    newLines(1, Bell::none);
    if (answer[0] != 'Y' && answer[0] != 'y') return 0;
    // Lines below move up one; the slot at lastLine keeps its old text, and the 1 returned tells
    // the caller a line went.
    for (int i = number - 1; i < lastLine; ++i)
        copyField(session.messageLines[i], session.messageLines[i + 1]);
    return 1;
}

// Returns -1 only after a time-out, 0 otherwise, inserted or not.
int insertMessageLine(int lastLine, char* scratch) {
    scratch[0] = '\0';
    int after = 0;
    if (!askLineNumber("   Insert line after line #", after)) return -1;
    // The last test keeps a free slot at lastLine + 1 for the line pushed down.
    if (after < 1 || after > lastLine + 1 || lastLine + 1 >= messageMaxLines) return 0;
    sendToCaller(ruler);
    newLines(1, Bell::none);
    showNumberedLine(after, session.messageLines[after - 1]);
    newLines(1, Bell::none);
    char prompt[16];
    std::snprintf(prompt, sizeof prompt, "%2d[", after + 1);
    sendToCaller(prompt);
    if (readCallerLine(messageWidth, scratch, Echo::characters, mailAnswerTimeoutMs) == -1) {
        scratch[0] = '\0';
        return -1;
    }
    newLines(2, Bell::none);
    if (scratch[0] == '\0') return 0;
    // Moving from the bottom up copies each line before it is overwritten; the new text then takes
    // index after, shown as number after + 1.
    for (int i = lastLine + 1; i > after; --i)
        copyField(session.messageLines[i], session.messageLines[i - 1]);
    copyField(session.messageLines[after], scratch);
    return 0;
}

void listMessage(MailKind kind, int addressee, int lastLine, char* scratch) {
    // Any kind other than personal or public board is headed as a comment to the sysop.
    if (kind == MailKind::personal) {
        std::snprintf(scratch, messageLineSize, " Your message to %s %s :\r\n\n",
                      session.userTable[addressee]->firstName,
                      session.userTable[addressee]->lastName);
    } else if (kind == MailKind::publicBoard) {
        copyBounded(scratch, messageLineSize, "Your Public message :\r\n\n");
    } else {
        copyBounded(scratch, messageLineSize, "Your SysOp comment :\r\n\n");
    }
    newLines(2, Bell::none);
    sendToCaller(scratch);
    for (int i = 0; i <= lastLine; ++i) {
        showNumberedLine(i + 1, session.messageLines[i], "\r\n");
    }
    newLines(1, Bell::none);
}
