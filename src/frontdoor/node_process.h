// A node as a child process: the same binary run again with the hidden --node option,
// its unix socket to the front door on descriptor 3 and, when the front door paints the
// board, the terminal for a local logon's screen on descriptor 4.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct NodeLaunch {
    std::vector<std::string> arguments;  // after the program name
    int channel = -1;                    // becomes descriptor 3
    int output = -1;                     // standard output (-1: the front door's own)
    int errors = -1;                     // standard error (-1: the front door's own)
    int screen = -1;                     // becomes descriptor 4 when not -1
};

// Forks and execs the running binary; the child's pid, or -1 with failure set. The child
// gets SIGTERM when the front door dies, so no node outlives it.
pid_t launchNode(const NodeLaunch& launch, std::string& failure);
