// Logon: the logon dialogue and the user list (V).
#pragma once

#include "conversation/command_line.h"

// The index of the user in userTable, -1 when the logon failed or timed out, -2 when
// the local operator left the first name empty (stop the host).
int logonDialogue();
void userListCommand(CommandLine& line);
