// The warnings of the configuration reader, each in the same form: what was read and
// what it is taken as.
#include "host/config_warnings.h"

#include <cstdio>
#include <cstring>

#include "platform/screen/screen.h"

// Quotes the line only up to its first CR or LF, so "BOOT:x\r\n" prints as "BOOT:x" and nothing
// after the line end reaches the console.
void warnAboutLine(const char* before, const char* line, const char* after) {
    consoleReport("Warning: QUAYSIDE.CFG: %s\"%.*s\"%s\n", before,
                  static_cast<int>(std::strcspn(line, "\r\n")), line, after);
}

void warnAboutAccessRule(const char* line, int keyLength) {
    // accessRuleSlip classifies only the value after the key, and each kind of slip gets exactly
    // one warning; a well-formed rule stays silent.
    switch (accessRuleSlip(line + keyLength)) {
        case AccessSlip::none:
            return;
        case AccessSlip::noComma:
            warnAboutLine("", line, " has no comma; the rule is ignored");
            return;
        case AccessSlip::notAPath:
            warnAboutLine("the path in ", line,
                          " is no drive (D:) or full path (C:\\FILES); the rule guards nothing");
            return;
        case AccessSlip::pathCut:
            warnAboutLine("the path in ", line,
                          " is longer than 62 characters; the rule guards what is left of it");
            return;
        case AccessSlip::levelMissing:
            warnAboutLine("the level in ", line, " is not a number; the rule admits everybody");
            return;
        case AccessSlip::levelNotNumber:
            warnAboutLine("the level in ", line, " is not a number");
            return;
    }
}

void warnAboutSurplusRule(const char* line) {
    warnAboutLine("more than 25 ACCESS: rules; ", line, " is ignored");
}

void warnAboutSurplusUser() {
    consoleReport(
        "Warning: QUAYSIDE.CFG: more than 25 users; the 26th USER: line and every "
        "line after it are ignored\n");
}

// The checks are independent, so one user can raise several lines; only the names are printed,
// never the password.
void warnAboutUser(const UserEntry& user, const UserFieldSlips& slips) {
    if (user.firstName[0] == '\0') {
        consoleReport(
            "Warning: QUAYSIDE.CFG: user %s %s has no first name (a blank after "
            "USER:?); every field is read one place on\n",
            user.firstName, user.lastName);
    }
    if (user.password[0] == '\0') {
        consoleReport("Warning: QUAYSIDE.CFG: user %s %s has no password\n", user.firstName,
                      user.lastName);
    }
    if (!slips.levelIsNumber) {
        consoleReport("Warning: QUAYSIDE.CFG: the level of user %s %s is not a number\n",
                      user.firstName, user.lastName);
    }
    // Checked only when the level is a number, so a level that is no number is never reported
    // twice; user.level is printed as stored after readUserFields, so "12" shows here as its
    // clamped value.
    if (slips.levelIsNumber && !slips.levelInRange) {
        consoleReport(
            "Warning: QUAYSIDE.CFG: the level of user %s %s is outside 0 to 10 and is "
            "read as %d\n",
            user.firstName, user.lastName, user.level);
    }
    if (slips.cut) {
        consoleReport(
            "Warning: QUAYSIDE.CFG: a name or the password of user %s %s is longer "
            "than its field (15, 30, 8) and is cut\n",
            user.firstName, user.lastName);
    }
}

void warnAboutRingback(const char* line, int keyLength) {
    char value = line[keyLength];
    // Only the first character of the value is looked at: "Yes" and "no" pass silently, "ON"
    // warns.
    if (value == 'Y' || value == 'y' || value == 'N' || value == 'n') return;
    warnAboutLine("the value in ", line, " is not Y or N; ringback is off");
}

void warnAboutStartDirectory(const char* line, int keyLength, const char* value) {
    // value is what readStartDirectory kept, so this points just past it. For "START:C:\FILES.OLD"
    // the value is "C:\FILES", ".OLD" is left over, and the warning says it is read as C:\FILES.
    if (isRestOfLineEmpty(line + keyLength + std::strlen(value))) return;
    char after[configLineSize + 16];
    // The buffer holds the 12-character prefix plus a value up to a full line; snprintf cuts
    // anything longer.
    std::snprintf(after, sizeof after, " is read as %s", value);
    warnAboutLine("the directory in ", line, after);
}

void warnAboutModemString(const char* key, int width) {
    // width is the field size less two, as storeModemString passes it: 13 for the 15-byte hang-up
    // field.
    consoleReport(
        "Warning: QUAYSIDE.CFG: the modem string of %s is longer than %d characters "
        "and is cut\n",
        key, width);
}
