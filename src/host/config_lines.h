// Inside the configuration reader: reading its lines and taking their values apart.
#pragma once

#include "host/host.h"
#include "platform/disk/dos_file.h"

constexpr int configLineSize = 80;  // 79 characters and the terminator

// The next line that is not a comment; 1 at the end of the file ("Fatal File Error!").
// lineEnded, when given, tells after every read that found text (comments too) whether
// that text ended with a line end: after the last one, whether the file did.
int readConfigLine(DosFile* file, char* line, bool* lineEnded = nullptr);
// Reads past whatever is left after a reading that stopped early, for lineEnded alone.
void skipToTheEnd(DosFile* file, bool& lineEnded);
// The rest of the line from column on, line end included, for reading a number.
void copyValue(char* dest, const char* line, int column);
// Cuts the line at "#", drops trailing white space (never into the key) and moves the
// value to the start of the line.
void cleanModemString(char* line, int keyLength);
// A START: value: letters, digits, ":" and "\" with ":" second, at most maxLength of
// them; 0, or -1 when invalid.
int readStartDirectory(const char* text, char* value, int maxLength);
// Whether text is only white space, a "#" comment or nothing: what may follow a value
// that ends before its line does.
bool isRestOfLineEmpty(const char* text);
// An ACCESS: value "path,level", the path cut to its field; 0, or -1 without a comma.
int readAccessRule(const char* text, AccessEntry* rule);
// How an ACCESS: value departs from "path,level" (a drive D: or a full path C:\DIR, a
// comma, then the level's digits), for the SysOp's warning; it is read as documented
// all the same.
enum class AccessSlip { none, noComma, notAPath, pathCut, levelMissing, levelNotNumber };
AccessSlip accessRuleSlip(const char* text);
// What the USER: reader had to guess at: a level field that is there but no number (read
// either way), one outside 0..10 (clamped), a name or password longer than its field (cut
// to it).
struct UserFieldSlips {
    bool levelIsNumber = true;
    bool levelInRange = true;
    bool cut = false;
};
// The four USER: fields, each ended by one blank, comma, CR or LF.
void readUserFields(const char* line, int keyLength, UserEntry* user,
                    UserFieldSlips* slips = nullptr);
// A value made of an optional sign and digits, blanks and the line end around them.
bool isNumber(const char* text);
// One USER: field from position into dest (cut to width characters); the position after
// its separator, or -1 when the line ended first (and for a position of -1).
int nextUserField(int position, const char* line, char* dest, int width);
