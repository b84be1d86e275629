// Logon: the logon dialogue, the word splitter and the user list (V).
#pragma once

#include "conversation/command_line.h"

// The index of the user in userTable, -1 when the logon failed or timed out, -2 when
// the local operator left the first name empty (stop the host).
int logonDialogue();
// Copies the word at or after position into dest (at most destSize - 1 characters) and
// returns the position of the next word, or 0 when none follows. Callers give one
// character more than the stored field holds, so a longer word never matches.
int nextWord(char* dest, int destSize, const char* line, int position);
void userListCommand(CommandLine& line);
