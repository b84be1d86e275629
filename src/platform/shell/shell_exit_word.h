// Makes the operator's shell end on EXIT typed in any case, as its banner promises.
//
// A shell knows only its own lower-case exit. Every other spelling of the word becomes a
// function that calls it: bash imports them from the environment (exported functions),
// and a POSIX shell (sh, dash, ksh) reads them from the start-up file named by ENV, which
// then puts back the operator's own ENV and reads that file as before.
#pragma once

#include <string>
#include <vector>

struct ShellExitWord {
    std::vector<std::string> environment;  // "NAME=VALUE" entries to add for the child
    int startupFile = -1;                  // a descriptor the child must inherit, or -1
};

// Builds what the child shell at shellPath needs; the caller closes startupFile after the
// fork. oldEnv is the current ENV (null when unset).
ShellExitWord shellExitWord(const std::string& shellPath, const char* oldEnv);
