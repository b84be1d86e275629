// The mailbox files: their names and paths, and a message turned into the lines the file
// keeps, appended whole.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "mail/mail.h"
#include "platform/disk/dos_append.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "session/session.h"

namespace {

// Indexed by tm_wday, where 0 is Sunday.
constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by tm_mon, where 0 is January.
constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The longest message: the header with both full names and the date, two empty lines,
// twenty full lines and the terminator.
constexpr size_t messageTextSize = 128 + messageMaxLines * (messageWidth + 1) + 8;

}  // namespace

// The comparison ignores case, so a mail name such as "public" also counts as the board.
bool mailNameIsBoard(const char* mailName) {
    return equalsIgnoringCase(mailName, publicMailName) ||
           equalsIgnoringCase(mailName, commentsMailName);
}

bool mailFilePath(MailKind kind, int owner, char* path, size_t size) {
    const char* name = nullptr;
    switch (kind) {
        case MailKind::personal:
            // An owner outside the user table has no path.
            if (owner < 0 || owner >= session.userCount) return false;
            name = session.userTable[owner]->mailName;
            break;
        case MailKind::publicBoard:
            name = publicMailName;
            break;
        case MailKind::comments:
            name = commentsMailName;
            break;
        case MailKind::none:
            return false;
    }
    size_t home = std::strlen(session.homeDir);
    // With homeDir "C:\QS" the path is "C:\QS\PUBLIC.QS"; with "C:\" it is "C:\PUBLIC.QS", not a
    // doubled backslash.
    const char* separator = home > 0 && session.homeDir[home - 1] == '\\' ? "" : "\\";
    int length = std::snprintf(path, size, "%s%s%s.QS", session.homeDir, separator, name);
    // snprintf returns the length it needed, so a value of size or more means the path was cut
    // short.
    return length > 0 && static_cast<size_t>(length) < size;
}

void mailDateText(int64_t seconds, char* text, size_t size) {
    time_t when = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&when, &local);
    // The % 7 and % 12 keep both table indexes in range.
    std::snprintf(text, size, "%s %s %02d %02d:%02d:%02d %4d", weekdays[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
}

int formatMessage(int sender, int64_t seconds, int lastLine, char* text, size_t size) {
    // The sender must index userTable, and lastLine must be 0 to 19.
    if (sender < 0 || sender >= session.userCount || lastLine < 0 || lastLine >= messageMaxLines) {
        return -1;
    }
    char date[40];
    mailDateText(seconds, date, sizeof date);
    const UserEntry* from = session.userTable[sender];
    // The three line ends close the header and add the two empty lines.
    int length =
        std::snprintf(text, size, "FROM: %s %s on %s\n\n\n", from->firstName, from->lastName, date);
    // snprintf returns the length it needed even when it cuts the output. The loop therefore stops
    // as soon as length reaches size.
    for (int i = 0; i <= lastLine && length >= 0 && static_cast<size_t>(length) < size; ++i) {
        // %.*s writes at most 70 characters of each line, even if one holds more.
        length += std::snprintf(text + length, size - static_cast<size_t>(length), "%.*s\n",
                                messageWidth, session.messageLines[i]);
    }
    if (length < 0 || static_cast<size_t>(length) >= size) return -1;
    length += std::snprintf(text + length, size - static_cast<size_t>(length), ".\n");
    // The final "." must also fit, or the whole message is refused.
    return static_cast<size_t>(length) < size ? length : -1;
}

int saveMessage(MailKind kind, int addressee, int lastLine) {
    char path[mailPathSize];
    char text[messageTextSize];
    if (!mailFilePath(kind, addressee, path, sizeof path)) return -1;
    // The sender is always the logged-on user, and the date is the current moment.
    int length = formatMessage(session.currentUser, now().seconds, lastLine, text, sizeof text);
    if (length < 0) return -1;
    // The appending routine's result is returned unchanged: 0 when appended.
    return dosAppendWhole(path, text, static_cast<size_t>(length));
}
