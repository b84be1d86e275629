// The real peer as a child process, and the engine's buffered socket link to it.
#include "xmodem/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// The state of the one socket link. in[inPos..inLen) holds bytes read but not yet taken,
// out[0..outLen) holds bytes not yet sent, and broken stays set from a failed send until the next
// openPeerLink.
struct PeerLink {
    PeerProcess* peer = nullptr;
    int fd = -1;
    int childFd = -1;
    int timeDivisor = 1;
    uint8_t in[65536];
    size_t inPos = 0;
    size_t inLen = 0;
    uint8_t out[65536];
    size_t outLen = 0;
    bool broken = false;
};

// A single instance shared by the free functions and PeerXferLink; openPeerLink resets it, so only
// one link exists at a time.
PeerLink peerState;

void startPeer() {
    PeerProcess* peer = peerState.peer;
    pid_t pid = fork();
    // In the child, the socket end becomes standard input and output. Exit code 126 means workDir
    // could not be entered, and 127 means execv failed; closePeerLink reports either as
    // exitStatus.
    if (pid == 0) {
        dup2(peerState.childFd, 0);
        dup2(peerState.childFd, 1);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        if (!peer->workDir.empty() && chdir(peer->workDir.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (std::string& arg : peer->argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    peer->pid = pid;
    // The parent drops its copy of the child's end, so that when the child exits, a read on fd
    // sees end of file.
    close(peerState.childFd);
    peerState.childFd = -1;
}

bool flushOut() {
    size_t done = 0;
    // Partial sends are retried until all is out. MSG_NOSIGNAL turns a closed peer into an error
    // rather than SIGPIPE, and on error the buffered bytes are discarded.
    while (done < peerState.outLen && !peerState.broken) {
        ssize_t n = send(peerState.fd, peerState.out + done, peerState.outLen - done, MSG_NOSIGNAL);
        if (n < 0) {
            peerState.broken = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    peerState.outLen = 0;
    return !peerState.broken;
}

}  // namespace

void openPeerLink(PeerProcess* peer, int timeDivisor) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    peerState.peer = peer;
    peerState.fd = fds[0];
    peerState.childFd = fds[1];
    peerState.timeDivisor = timeDivisor;
    peerState.inPos = peerState.inLen = peerState.outLen = 0;
    peerState.broken = false;
    // With startAfterFirstSilence the fork waits for the first poll timeout in peerGetByte.
    if (!peer->startAfterFirstSilence) startPeer();
}

void closePeerLink(PeerProcess* peer, int waitSeconds) {
    flushOut();
    // A child end still open here means the peer never started.
    if (peerState.childFd >= 0) close(peerState.childFd);
    peerState.childFd = -1;
    if (peer->pid > 0) {
        int status = 0;
        // The child is polled every 10 ms for up to waitSeconds; a peer ended by a signal is
        // recorded as 128. If no status was recorded, it is killed and reaped.
        for (int waited = 0; waited < waitSeconds * 100; ++waited) {
            if (waitpid(peer->pid, &status, WNOHANG) == peer->pid) {
                peer->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                break;
            }
            usleep(10000);
        }
        if (peer->exitStatus < 0) {
            kill(peer->pid, SIGKILL);
            waitpid(peer->pid, &status, 0);
        }
    }
    close(peerState.fd);
    peerState.fd = -1;
    peerState.peer = nullptr;
}

namespace {

int peerPutByte(uint8_t byte) {
    // When the buffer is full it is flushed first; if that fails, the byte is not stored.
    if (peerState.outLen == sizeof peerState.out && !flushOut()) return 1;
    peerState.out[peerState.outLen++] = byte;
    return peerState.broken ? 1 : 0;
}

int peerGetByte(int32_t timeoutMs, int* errorFlag) {
    if (errorFlag != nullptr) *errorFlag = 0;
    flushOut();  // whatever we sent must reach the peer before we wait for its answer
    if (peerState.inPos == peerState.inLen) {
        pollfd entry{peerState.fd, POLLIN, 0};
        // With divisor 4, an engine wait of 10000 ms polls for 2500 ms.
        int waitMs = timeoutMs / peerState.timeDivisor;
        if (poll(&entry, 1, waitMs) <= 0) {
            // The timeout is the silence that starts a delayed peer, whose pid is still negative;
            // the call itself still reports a timeout.
            if (peerState.peer != nullptr && peerState.peer->pid < 0) startPeer();
            return -1;
        }
        // Up to 64 KiB is read at once, and later calls are served from the buffer.
        ssize_t n = read(peerState.fd, peerState.in, sizeof peerState.in);
        if (n <= 0) return -1;  // the peer has gone: nothing more will come
        peerState.inPos = 0;
        peerState.inLen = static_cast<size_t>(n);
    }
    return peerState.in[peerState.inPos++];
}

// The buffered socket as the engine's link.
class PeerXferLink : public XferLink {
  public:
    int putByte(uint8_t byte) override { return peerPutByte(byte); }
    int getByte(int32_t timeoutMs, int* errorFlag) override {
        return peerGetByte(timeoutMs, errorFlag);
    }
    void waitSent() override { flushOut(); }
    // The engine's time runs timeDivisor times faster than the wall clock, as its waits do.
    int64_t clockMs() override {
        // With divisor 4, one wall-clock second reads as 4000 ms, so the engine's shortened waits
        // and its elapsed time agree.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() *
               peerState.timeDivisor;
    }
};

PeerXferLink peerXferLink;

}  // namespace

XferLink* peerLink() {
    return &peerXferLink;
}
