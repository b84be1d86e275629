// The real peer as a child process, and the engine's buffered socket callbacks.
#include "xmodem/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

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

PeerLink peerLink;

void startPeer() {
    PeerProcess* peer = peerLink.peer;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(peerLink.childFd, 0);
        dup2(peerLink.childFd, 1);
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
    close(peerLink.childFd);
    peerLink.childFd = -1;
}

bool flushOut() {
    size_t done = 0;
    while (done < peerLink.outLen && !peerLink.broken) {
        ssize_t n = send(peerLink.fd, peerLink.out + done, peerLink.outLen - done, MSG_NOSIGNAL);
        if (n < 0) {
            peerLink.broken = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    peerLink.outLen = 0;
    return !peerLink.broken;
}

}  // namespace

void openPeerLink(PeerProcess* peer, int timeDivisor) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    peerLink.peer = peer;
    peerLink.fd = fds[0];
    peerLink.childFd = fds[1];
    peerLink.timeDivisor = timeDivisor;
    peerLink.inPos = peerLink.inLen = peerLink.outLen = 0;
    peerLink.broken = false;
    if (!peer->startAfterFirstSilence) startPeer();
}

void closePeerLink(PeerProcess* peer, int waitSeconds) {
    flushOut();
    if (peerLink.childFd >= 0) close(peerLink.childFd);
    peerLink.childFd = -1;
    if (peer->pid > 0) {
        int status = 0;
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
    close(peerLink.fd);
    peerLink.fd = -1;
    peerLink.peer = nullptr;
}

int peerPutByte(uint8_t byte) {
    if (peerLink.outLen == sizeof peerLink.out && !flushOut()) return 1;
    peerLink.out[peerLink.outLen++] = byte;
    return peerLink.broken ? 1 : 0;
}

int peerGetByte(int32_t timeoutMs, int* errorFlag) {
    if (errorFlag != nullptr) *errorFlag = 0;
    flushOut();  // whatever we sent must reach the peer before we wait for its answer
    if (peerLink.inPos == peerLink.inLen) {
        pollfd entry{peerLink.fd, POLLIN, 0};
        int waitMs = timeoutMs / peerLink.timeDivisor;
        if (poll(&entry, 1, waitMs) <= 0) {
            if (peerLink.peer != nullptr && peerLink.peer->pid < 0) startPeer();
            return -1;
        }
        ssize_t n = read(peerLink.fd, peerLink.in, sizeof peerLink.in);
        if (n <= 0) return -1;  // the peer has gone: nothing more will come
        peerLink.inPos = 0;
        peerLink.inLen = static_cast<size_t>(n);
    }
    return peerLink.in[peerLink.inPos++];
}

void peerWaitSent() {
    flushOut();
}
