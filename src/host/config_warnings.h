// The SysOp's warnings about QUAYSIDE.CFG: lines the reader reads as documented, or
// ignores, although they most likely meant something else, above all a rule that was
// meant to guard a directory and guards nothing. Told on the console at start-up and at
// a reload alike, never to a caller. A USER: line is never quoted: it holds a password.
#pragma once

#include "host/config_lines.h"

// Warning: QUAYSIDE.CFG: <before>"<the line, without its line end>"<after>
void warnAboutLine(const char* before, const char* line, const char* after);
// An ACCESS: line whose value is not "path,level" as written.
void warnAboutAccessRule(const char* line, int keyLength);
// An ACCESS: line beyond the 25 rules the table holds.
void warnAboutSurplusRule(const char* line);
// A 26th USER: line, which ends the reading.
void warnAboutSurplusUser();
// A user without a first name or a password, with a level that is no number or out of
// range, or with a field cut.
void warnAboutUser(const UserEntry& user, const UserFieldSlips& slips);
// A RINGBACK: value other than Y or N (it reads as off).
void warnAboutRingback(const char* line, int keyLength);
// A START: value that ends before its line does (at a blank or a dot, or cut).
void warnAboutStartDirectory(const char* line, int keyLength, const char* value);
// A modem string longer than its field.
void warnAboutModemString(const char* key, int width);
