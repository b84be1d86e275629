// A real protocol peer (lrzsz, python3-xmodem) run as a child process on one end of a
// socket pair, and the engine's callbacks on the other end.
//
// The callbacks buffer both ways and divide every timeout by a fixed factor, so the
// engine's one-second purges and long waits cost a fraction of that in the tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "xmodem/xmodem.h"

struct PeerProcess {
    std::vector<std::string> argv;
    std::string workDir;  // the peer runs here (lrzsz refuses paths with directories)
    bool startAfterFirstSilence = false;  // start once the engine's purge is over
    pid_t pid = -1;
    int exitStatus = -1;
};

// Sets up the socket pair; the peer starts now or after the first quiet getByte.
void openPeerLink(PeerProcess* peer, int timeDivisor);
// Flushes, lets the peer finish (killing it after waitSeconds), closes the link.
void closePeerLink(PeerProcess* peer, int waitSeconds);

// The engine's link to the peer of the open peer link.
XferLink* peerLink();
