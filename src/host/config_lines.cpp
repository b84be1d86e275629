// The line reader and the value parsers of QUAYSIDE.CFG. Every value lands in a field of
// fixed width: a value longer than its field is cut to the field.
#include "host/config_lines.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dosname/dosname.h"

// Returns the next line that does not start with '#', or 1 with hostState.errorText set once the
// file is at its end. The line is zeroed before each read.
int readConfigLine(DosFile* file, char* line, bool* lineEnded) {
    do {
        std::memset(line, 0, configLineSize);
        // The end test comes before the read: a last line with its line end costs one
        // more read that yields an empty line.
        if (dosEof(file)) {
            copyField(hostState.errorText, "Fatal File Error!\n\n");
            return 1;
        }
        dosGets(line, configLineSize, file);
        size_t length = std::strlen(line);
        // An empty read leaves *lineEnded as it was; otherwise it says whether the read stopped at
        // a line end.
        if (lineEnded != nullptr && length > 0) *lineEnded = line[length - 1] == '\n';
    } while (line[0] == '#');
    return 0;
}

// Reads every remaining line only to learn whether the file's last non-empty read ended with a
// line end.
void skipToTheEnd(DosFile* file, bool& lineEnded) {
    char line[configLineSize];
    while (dosGets(line, configLineSize, file) != nullptr) {
        size_t length = std::strlen(line);
        if (length > 0) lineEnded = line[length - 1] == '\n';
    }
}

void copyValue(char* dest, const char* line, int column) {
    copyBounded(dest, configLineSize, line + column);
}

namespace {
bool isModemSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isStartCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '\\';
}

bool isUserSeparator(char c) {
    return c == ' ' || c == ',' || c == '\r' || c == '\n';
}
}  // namespace

// Drops everything from the first '#' after the key, trims trailing whitespace down to the key,
// and moves the value to the line's start. Example: "HANGUP=ATH0  # x" with keyLength 7 becomes
// "ATH0"; blanks right after the key are kept.
void cleanModemString(char* line, int keyLength) {
    char* hash = std::strchr(line + keyLength, '#');
    if (hash != nullptr) *hash = '\0';
    int end = static_cast<int>(std::strlen(line));
    while (end > keyLength && isModemSpace(line[end - 1]))
        line[--end] = '\0';
    std::memmove(line, line + keyLength, static_cast<size_t>(end - keyLength) + 1);
}

// value must hold maxLength+1 bytes. Only a value whose second character is ':' succeeds. Example:
// "C:\FILES more" gives "C:\FILES" and 0, while "FILES" gives -1.
int readStartDirectory(const char* text, char* value, int maxLength) {
    int length = 0;
    while (isStartCharacter(text[length]) && length < maxLength) {
        value[length] = text[length];
        ++length;
    }
    value[length] = '\0';
    return length >= 2 && value[1] == ':' ? 0 : -1;
}

// A trailing backslash is dropped only past three characters, so "C:\" stays whole but "C:\FILES\"
// becomes "C:\FILES".
int readAccessRule(const char* text, AccessEntry* rule) {
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) return -1;
    size_t length = static_cast<size_t>(comma - text);
    if (length > sizeof rule->path - 1) length = sizeof rule->path - 1;
    std::memcpy(rule->path, text, length);
    rule->path[length] = '\0';
    if (length > 3 && rule->path[length - 1] == '\\') rule->path[length - 1] = '\0';
    long level = 0;
    for (const char* digit = comma + 1; std::isdigit(static_cast<unsigned char>(*digit)); ++digit) {
        // Accumulation stops once the level passes 10. Example: "123" goes 1, 12, then stays at 12
        // and is stored as 10. No digit after the comma stores 0.
        if (level <= 10) level = level * 10 + (*digit - '0');  // anything above 10 is 10
    }
    rule->level = static_cast<int16_t>(level > 10 ? 10 : level);
    return 0;
}

namespace {
// A drive ("D:") or a full path of 8.3 names ("C:\", "C:\FILES\NEW"): what a current
// directory can be, so what a rule can match.
bool isRulePath(const std::string& path) {
    if (path.size() < 2 || std::isalpha(static_cast<unsigned char>(path[0])) == 0 ||
        path[1] != ':') {
        return false;
    }
    if (path.size() == 2) return true;
    if (path[2] != '\\') return false;
    if (path.size() == 3) return true;
    size_t start = 3;
    for (;;) {
        size_t end = path.find('\\', start);
        // With npos the substring runs to the end, so the last component is checked too.
        if (!isDosName(path.substr(start, end == std::string::npos ? end : end - start))) {
            return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}
}  // namespace

// The checks run in order, and the first one that fails names the slip. The path is judged after
// readAccessRule's trailing-backslash removal.
AccessSlip accessRuleSlip(const char* text) {
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) return AccessSlip::noComma;
    AccessEntry rule{};
    if (static_cast<size_t>(comma - text) > sizeof rule.path - 1) return AccessSlip::pathCut;
    readAccessRule(text, &rule);
    if (!isRulePath(rule.path)) return AccessSlip::notAPath;
    const char* after = comma + 1;
    if (std::isdigit(static_cast<unsigned char>(*after)) == 0) return AccessSlip::levelMissing;
    while (std::isdigit(static_cast<unsigned char>(*after)) != 0)
        ++after;
    return isRestOfLineEmpty(after) ? AccessSlip::none : AccessSlip::levelNotNumber;
}

// dest needs width+1 bytes; characters past width are skipped, not kept. Returns the position
// after one separator, so two separators in a row yield an empty field. At the line's end it
// returns -1, after which later calls give empty fields. Example: "JOHN,SMITH" from 0 gives "JOHN"
// and 5.
int nextUserField(int position, const char* line, char* dest, int width) {
    if (position < 0) return -1;
    int length = 0;
    while (!isUserSeparator(line[position]) && line[position] != '\0') {
        if (length < width) dest[length++] = line[position];
        ++position;
    }
    dest[length] = '\0';
    return line[position] == '\0' ? -1 : position + 1;
}

namespace {
// Whether the field at position is longer than width (it is cut to it).
bool fieldLongerThan(int position, const char* line, size_t width) {
    // The same scan as nextUserField without copying, so the cut can be reported before the field
    // is read.
    if (position < 0) return false;
    size_t length = 0;
    while (!isUserSeparator(line[position + static_cast<int>(length)]) &&
           line[position + static_cast<int>(length)] != '\0')
        ++length;
    return length > width;
}
}  // namespace

void readUserFields(const char* line, int keyLength, UserEntry* user, UserFieldSlips* slips) {
    char level[4] = {};
    bool cut = false;
    int position = keyLength;
    cut |= fieldLongerThan(position, line, sizeof user->firstName - 1);
    position = nextUserField(position, line, user->firstName, sizeof user->firstName - 1);
    cut |= fieldLongerThan(position, line, sizeof user->lastName - 1);
    position = nextUserField(position, line, user->lastName, sizeof user->lastName - 1);
    cut |= fieldLongerThan(position, line, sizeof user->password - 1);
    position = nextUserField(position, line, user->password, sizeof user->password - 1);
    // Only three characters are kept: "1000" is read as "100", which clamps to 10 and fails
    // levelInRange.
    nextUserField(position, line, level, sizeof level - 1);
    long number = std::strtol(level, nullptr, 10);
    user->level = static_cast<int16_t>(number < 0 ? 0 : number > 10 ? 10 : number);
    if (slips != nullptr) {
        // An absent level counts as a number and is stored as 0.
        slips->levelIsNumber = level[0] == '\0' || isNumber(level);
        slips->levelInRange = number >= 0 && number <= 10;
        slips->cut = cut;
    }
}

// Only blanks and line ends may come before the end or a '#' comment.
bool isRestOfLineEmpty(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return *text == '\0' || *text == '#';
}

// Allows leading blanks, one sign, at least one digit, then trailing whitespace only. Example: "
// -3\r\n" is true and "7a" is false.
bool isNumber(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '-' || *text == '+') ++text;
    if (std::isdigit(static_cast<unsigned char>(*text)) == 0) return false;
    while (std::isdigit(static_cast<unsigned char>(*text)) != 0)
        ++text;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return *text == '\0';
}
