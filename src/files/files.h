// The file area: the caller's commands that list, enter, show, fetch and send files
// through the drive layer, under the security levels of the configuration.
//
// A caller stands in the current directory of the current drive; `currentDir` names
// that position as last accepted. C moves it under CHDIR: and the ACCESS: rules (the
// first rule that matches decides, a position no rule names is open), L lists it, and
// T, D and U take plain 8.3 names inside it only (see path_security.h).
#pragma once

#include "conversation/command_line.h"
#include "files/path_security.h"

// ---- Commands ----
void listDirectoryCommand(CommandLine& line);    // L
void changeDirectoryCommand(CommandLine& line);  // C
void typeFileCommand(CommandLine& line);         // T

// ---- Change directory and the access rules ----

// 0 on success (currentDir then names the new position), -1 after telling the caller
// why; a refusal leaves every drive and directory as it was.
int changeDirectory(const char* path);
// 1 when the caller's level admits the drive (an upper-case letter), -1 when a drive
// rule refuses it.
int driveAllowed(char letter);
// 1 when the caller's level admits the current directory, -1 when a directory rule
// refuses it (the position of currentDir is then current again).
int pathAllowed();
