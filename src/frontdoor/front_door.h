// The front door: several lines, one BBS. With --nodes N the program starts a front door
// and N nodes; each node is the single-line host, unchanged, in its own process and the
// same BBS directory.
//
// Contract:
// - The front door owns the listeners of the virtual-modem lines (telnet, raw TCP, SSH;
//   each listener keeps its kind, and the kind goes to the node with the caller). An
//   accepted caller is handed to a free node with SCM_RIGHTS; from then on its bytes go
//   straight between caller and node (an SSH caller's handshake too: the node speaks SSH
//   with it). With every node busy, the caller gets the busy text; an SSH caller gets it
//   over SSH, from the front door's own handshake with it.
// - The SSH host key is read (or made) once, before the front door starts, and its path
//   goes to the nodes with their arguments.
// - A node that ends is started again after a pause; its callers were hung up when it
//   ended. A node that does not take a caller handed to it in time is stopped and
//   restarted, and the caller hears the busy text.
// - SIGTERM, SIGINT or SIGHUP stop every node and the front door, which exits 0 within
//   two seconds. A first node that cannot start ends the run with its abort report, as a
//   single-line host reports it.
// - The local screen shows the node board; ENTER there logs on locally at a free node,
//   whose screen has the terminal until that logon ends.
// - Everything waits in the one event loop; nothing blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/line/line_address.h"
#include "ssh/ssh_host_key.h"

struct FrontDoorLine {
    int com = 1;  // the COM port it was given for, as reports name it
    LineAddress address;
};

struct FrontDoorOptions {
    int nodes = 1;
    std::vector<FrontDoorLine> lines;
    std::vector<std::string> nodeArguments;     // every node gets these (--drive, --log)
    std::shared_ptr<const SshHostKey> hostKey;  // with an ssh: line: for its busy callers
    bool headless = false;
};

// The largest --nodes.
constexpr int maxNodes = 32;

// Runs the front door until a stop; the process's exit status (0 after a stop, 1 after
// a failure of its own or of the first node's start, whose report is put in abortReport
// for the program to print once the terminal is back to normal).
int runFrontDoor(const FrontDoorOptions& options, std::string& abortReport);
