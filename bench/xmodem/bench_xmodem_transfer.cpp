// Measures the engine against lrzsz on one machine: a 16 MiB file over a socket pair,
// 1K-XModem CRC and 128-byte XModem CRC, with the engine sending to rx, sx sending to the
// engine, and sx sending to rx as the reference. Prints wall time and CPU time per MiB.
//
// Run by hand from an optimised build: bench_xmodem_transfer [MiB] [rounds]
// Each pair runs `rounds` times (3 by default) and the best round is shown, as other work
// on the machine only ever makes a round slower.
// The peer is started once the engine's opening purge is over (as a caller starts the
// receiver when the host says so), and the clock starts with it, for all three pairs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "xmodem/xmodem.h"

namespace {

// The engine's end of the socket pair, buffered both ways so that the callbacks cost a
// few instructions per byte and the engine itself is what is measured.
struct BenchLink {
    int fd = -1;
    int childFd = -1;
    std::vector<std::string> peerArgv;
    std::string workDir;
    pid_t peerPid = -1;
    double startSeconds = 0;
    uint8_t in[1 << 16];
    size_t inPos = 0;
    size_t inLen = 0;
    uint8_t out[1 << 16];
    int32_t receiveTimeoutMs = -1;  // the socket's SO_RCVTIMEO, set when it changes
    size_t outLen = 0;
};

BenchLink link;

double wallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double cpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& dir, int fd) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 0);
        dup2(fd, 1);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void startPeer() {
    link.startSeconds = wallSeconds();
    link.peerPid = spawn(link.peerArgv, link.workDir, link.childFd);
    close(link.childFd);
    link.childFd = -1;
}

bool flushOut() {
    size_t done = 0;
    while (done < link.outLen) {
        ssize_t n = send(link.fd, link.out + done, link.outLen - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    link.outLen = 0;
    return true;
}

int benchPutByte(uint8_t byte) {
    if (link.outLen == sizeof link.out && !flushOut()) return 1;
    link.out[link.outLen++] = byte;
    return 0;
}

// Waits in a blocking recv with the socket's receive time-out rather than in poll: a
// sleeping reader is woken more cheaply, on both sides of the link.
int benchGetByte(int32_t timeoutMs, int* errorFlag) {
    if (errorFlag != nullptr) *errorFlag = 0;
    if (link.inPos < link.inLen) return link.in[link.inPos++];
    if (link.outLen > 0 && !flushOut()) return -1;
    ssize_t n = 0;
    if (timeoutMs <= 0) {
        n = recv(link.fd, link.in, sizeof link.in, MSG_DONTWAIT);
    } else {
        if (timeoutMs != link.receiveTimeoutMs) {
            timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
            setsockopt(link.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            link.receiveTimeoutMs = timeoutMs;
        }
        n = recv(link.fd, link.in, sizeof link.in, 0);
    }
    if (n <= 0) {
        if (timeoutMs > 0 && link.peerPid < 0) startPeer();  // the purge is over
        return -1;
    }
    link.inPos = 1;
    link.inLen = static_cast<size_t>(n);
    return link.in[0];
}

// The socket as the engine's link.
class SocketXferLink : public XferLink {
  public:
    int putByte(uint8_t byte) override { return benchPutByte(byte); }
    int getByte(int32_t timeoutMs, int* errorFlag) override {
        return benchGetByte(timeoutMs, errorFlag);
    }
    void waitSent() override { flushOut(); }
    int64_t clockMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

struct Measure {
    double wall = 0;
    double engineCpu = 0;  // the engine's process, callbacks included
    double peerCpu = 0;    // the lrzsz process(es)
    int engineResult = -1;
    bool peerOk = false;
};

std::vector<uint8_t> readAll(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* stream = fopen(path.c_str(), "rb");
    if (stream == nullptr) return data;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    fclose(stream);
    return data;
}

// The received file is the sent one followed by nothing but 0x1A padding: at most one
// block, as a file that fills its last block exactly is followed by a block of padding.
bool sameUpToPadding(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& received) {
    if (received.size() < sent.size() || received.size() - sent.size() > 1024) return false;
    if (memcmp(sent.data(), received.data(), sent.size()) != 0) return false;
    for (size_t i = sent.size(); i < received.size(); ++i) {
        if (received[i] != ctlPad) return false;
    }
    return true;
}

Measure runEngine(bool engineSends, int blockLength, const std::string& dir,
                  const std::string& sourcePath) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    link.fd = fds[0];
    link.childFd = fds[1];
    link.peerPid = -1;
    link.inPos = link.inLen = link.outLen = 0;
    link.receiveTimeoutMs = -1;
    link.workDir = dir;
    const std::string received = dir + "/received.bin";
    remove(received.c_str());
    if (engineSends) {
        link.peerArgv = {"/usr/bin/rx", "-q", "-c", "received.bin"};
    } else {
        link.peerArgv = {"/usr/bin/sx", "-q", "source.bin"};
        if (blockLength == 1024) link.peerArgv.insert(link.peerArgv.begin() + 2, "-k");
    }

    Measure measure;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    FILE* stream =
        fopen(engineSends ? sourcePath.c_str() : received.c_str(), engineSends ? "rb" : "wb");
    setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    StdioXferFile file(stream);
    SocketXferLink engineLink;
    if (engineSends) {
        measure.engineResult = xmodemSend(blockLength, &file, &engineLink);
    } else {
        measure.engineResult = xmodemReceive(&file, &engineLink);
    }
    flushOut();
    fclose(stream);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    int status = 0;
    rusage peerUsage{};
    if (link.peerPid > 0) wait4(link.peerPid, &status, 0, &peerUsage);
    measure.wall = wallSeconds() - link.startSeconds;
    close(link.fd);
    if (link.childFd >= 0) close(link.childFd);
    measure.engineCpu = cpuSeconds(after) - cpuSeconds(before);
    measure.peerCpu = cpuSeconds(peerUsage);
    measure.peerOk = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                     sameUpToPadding(readAll(sourcePath), readAll(received));
    return measure;
}

Measure runReference(int blockLength, const std::string& dir, const std::string& sourcePath) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    const std::string received = dir + "/received.bin";
    remove(received.c_str());
    std::vector<std::string> sender = {"/usr/bin/sx", "-q", "source.bin"};
    if (blockLength == 1024) sender.insert(sender.begin() + 2, "-k");
    Measure measure;
    double start = wallSeconds();
    pid_t receiverPid = spawn({"/usr/bin/rx", "-q", "-c", "received.bin"}, dir, fds[1]);
    pid_t senderPid = spawn(sender, dir, fds[0]);
    close(fds[0]);
    close(fds[1]);
    int senderStatus = 0;
    int receiverStatus = 0;
    rusage senderUsage{};
    rusage receiverUsage{};
    wait4(senderPid, &senderStatus, 0, &senderUsage);
    wait4(receiverPid, &receiverStatus, 0, &receiverUsage);
    measure.wall = wallSeconds() - start;
    measure.engineCpu = cpuSeconds(senderUsage);  // the program in the sender's seat
    measure.peerCpu = cpuSeconds(receiverUsage);
    measure.engineResult = 0;
    measure.peerOk = WIFEXITED(senderStatus) && WEXITSTATUS(senderStatus) == 0 &&
                     WIFEXITED(receiverStatus) && WEXITSTATUS(receiverStatus) == 0 &&
                     sameUpToPadding(readAll(sourcePath), readAll(received));
    return measure;
}

// The better of two rounds: each figure at its lowest; a failed round spoils the result.
Measure best(const Measure& a, const Measure& b) {
    Measure m;
    m.wall = std::min(a.wall, b.wall);
    m.engineCpu = std::min(a.engineCpu, b.engineCpu);
    m.peerCpu = std::min(a.peerCpu, b.peerCpu);
    m.engineResult = a.engineResult != 0 ? a.engineResult : b.engineResult;
    m.peerOk = a.peerOk && b.peerOk;
    return m;
}

void printRow(const char* name, const Measure& m, double mib, const char* engineRole,
              const char* peerRole) {
    printf("%-30s %8.3f s %8.2f MiB/s  %s %7.2f ms/MiB  %s %7.2f ms/MiB  %s\n", name, m.wall,
           mib / m.wall, engineRole, 1000 * m.engineCpu / mib, peerRole, 1000 * m.peerCpu / mib,
           m.engineResult == 0 && m.peerOk ? "ok" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    const int mib = argc > 1 ? atoi(argv[1]) : 16;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    char dirTemplate[] = "/tmp/xmodem-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string source = dir + "/source.bin";
    {
        std::mt19937_64 random(2026);
        std::vector<uint8_t> data(static_cast<size_t>(mib) << 20);
        for (size_t i = 0; i < data.size(); i += 8) {
            uint64_t value = random();
            memcpy(data.data() + i, &value, 8);
        }
        FILE* stream = fopen(source.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), stream);
        fclose(stream);
    }
    printf(
        "%d MiB of random data over a socket pair, best of %d rounds; CPU time per MiB moved\n\n",
        mib, rounds);
    bool allOk = true;
    for (int blockLength : {1024, 128}) {
        printf("%s CRC\n", blockLength == 1024 ? "1K-XModem" : "XModem (128-byte blocks)");
        Measure reference = runReference(blockLength, dir, source);
        Measure send = runEngine(true, blockLength, dir, source);
        Measure receive = runEngine(false, blockLength, dir, source);
        for (int round = 1; round < rounds; ++round) {
            reference = best(reference, runReference(blockLength, dir, source));
            send = best(send, runEngine(true, blockLength, dir, source));
            receive = best(receive, runEngine(false, blockLength, dir, source));
        }
        printRow("  sx -> rx (reference)", reference, mib, "sx    ", "rx    ");
        printRow("  engine send -> rx", send, mib, "engine", "rx    ");
        printRow("  sx -> engine receive", receive, mib, "engine", "sx    ");
        printf("  time ratio engine/lrzsz: send %.2f, receive %.2f\n", send.wall / reference.wall,
               receive.wall / reference.wall);
        printf(
            "  CPU ratio engine/lrzsz in the same seat: send %.2f (vs sx), receive %.2f (vs "
            "rx)\n\n",
            send.engineCpu / reference.engineCpu, receive.engineCpu / reference.peerCpu);
        allOk = allOk && send.engineResult == 0 && send.peerOk && receive.engineResult == 0 &&
                receive.peerOk && reference.peerOk;
    }
    remove(source.c_str());
    remove((dir + "/received.bin").c_str());
    rmdir(dir.c_str());
    return allOk ? 0 : 1;
}
