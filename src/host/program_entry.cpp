// The program on this platform: the command line, the drives, the lines behind the COM
// ports, the local screen and keyboard, the signals that stop the host cleanly, then
// the host's run and its abort report once the terminal is back to normal.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontdoor/front_door.h"
#include "host/host.h"
#include "host/node_link.h"
#include "host/ssh_line.h"
#include "platform/disk/disk_space.h"
#include "platform/disk/drives.h"
#include "platform/line/com_ports.h"
#include "platform/line/line_address.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminal_painter.h"
#include "platform/time/idle.h"
#include "quayside_version.h"
#include "session/caller_log.h"

namespace {

// A node's descriptors, as its front door sets them up: the socket between them, and the
// terminal for a local logon's screen when the front door paints the board.
constexpr int nodeChannelFd = 3;
constexpr int nodeScreenFd = 4;

void stopOnSignal(int) {
    requestStop();
}

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a caller who leaves must not end the host
}

std::string realDirectory(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// Maps the drives and makes the directory the host was started in current, as a drive
// path: C:\ by default.
bool setUpDrives(const ProgramOptions& options, std::string& error) {
    std::string roots[26];
    for (const auto& [letter, directory] : options.drives) {
        if (!drivesMap(letter, directory)) {
            error = "--drive " + std::string(1, letter) + "=" + directory + ": not a directory";
            return false;
        }
        roots[letter - 'A'] = realDirectory(directory);
    }
    std::string startedIn = realDirectory(".");
    if (roots['C' - 'A'].empty()) {
        drivesMap('C', startedIn);
        roots['C' - 'A'] = startedIn;
    }
    for (int drive = 0; drive < 26; ++drive) {
        const std::string& root = roots[drive];
        if (root.empty()) continue;
        bool inside = startedIn == root || (startedIn.compare(0, root.size(), root) == 0 &&
                                            (root == "/" || startedIn[root.size()] == '/'));
        if (!inside) continue;
        std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\";
        std::string rest = startedIn.substr(root == "/" ? 1 : root.size());
        for (char& c : rest) {
            if (c == '/') c = '\\';
        }
        if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
        path += rest;
        if (selectDrive(drive) != 0 || setCurrentDirectory(path.c_str()) != 0) {
            error = "the directory the host was started in cannot be named as " + path;
            return false;
        }
        return true;
    }
    error = "the directory the host was started in (" + startedIn + ") is on no mapped drive";
    return false;
}

// False with error set when an SSH line's host key cannot be used.
bool setUpComPorts(const ProgramOptions& options, std::string& error) {
    std::shared_ptr<const SshHostKey> hostKey;
    for (int com = 1; com <= comPortCount; ++com) {
        std::string text =
            options.comLines[com].empty() ? defaultLineAddress : options.comLines[com];
        LineAddress line;
        std::string ignored;
        if (!parseLineAddress(text, line, ignored)) continue;  // checked with the options
        if (line.kind != LineKind::ssh) {
            comSetFactory(com, [line]() { return makeLineBackend(line); });
            continue;
        }
        if (hostKey == nullptr) hostKey = loadSshHostKey(options.hostKeyFile, error);
        if (hostKey == nullptr) return false;
        comSetFactory(com, sshLineFactory(line, hostKey));
    }
    return true;
}

// With an ssh: line: the key, read or made once here, its fingerprint shown and logged
// once; the nodes are told its path and only read it. False with error set when it
// cannot be used.
bool setUpFrontDoorKey(const ProgramOptions& options, FrontDoorOptions& door, std::string& error) {
    const bool anySsh = std::any_of(door.lines.begin(), door.lines.end(), [](const auto& line) {
        return line.address.kind == LineKind::ssh;
    });
    if (!anySsh) return true;
    door.hostKey = loadSshHostKey(options.hostKeyFile, error);
    if (door.hostKey == nullptr) return false;
    door.nodeArguments.push_back("--host-key");
    door.nodeArguments.push_back(session.hostKeyFile);
    return true;
}

// Several lines: the front door, with the lines to listen on and what every node is told.
int runFrontDoorProgram(const ProgramOptions& options) {
    FrontDoorOptions door;
    door.nodes = options.nodes;
    door.headless = options.headless;
    for (int com = 1; com <= comPortCount; ++com) {
        FrontDoorLine line;
        line.com = com;
        std::string ignored;  // checked with the options
        if (!options.comLines[com].empty() &&
            parseLineAddress(options.comLines[com], line.address, ignored))
            door.lines.push_back(line);
    }
    if (door.lines.empty()) {
        FrontDoorLine line;
        std::string ignored;
        parseLineAddress(defaultLineAddress, line.address, ignored);
        door.lines.push_back(line);
    }
    for (const auto& [letter, directory] : options.drives) {
        door.nodeArguments.push_back("--drive");
        door.nodeArguments.push_back(std::string(1, letter) + "=" + directory);
    }
    if (!options.logFile.empty()) {
        door.nodeArguments.push_back("--log");
        door.nodeArguments.push_back(options.logFile);
    }
    door.nodeArguments.push_back("--disk-reserve");
    door.nodeArguments.push_back(std::to_string(options.diskReserveMib));
    std::string error;
    if (!setUpFrontDoorKey(options, door, error)) {
        std::fprintf(stderr, "quayside: %s\n", error.c_str());
        callerLogClose();
        return 1;
    }
    installStopSignals();
    std::string report;
    const int status = runFrontDoor(door, report);
    callerLogClose();
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    return status;
}

// One node behind a front door: the single-line host on the front door's callers.
int runNodeProgram(const ProgramOptions& options) {
    const int screen = fcntl(nodeScreenFd, F_GETFD) >= 0 ? nodeScreenFd : -1;
    std::shared_ptr<const SshHostKey> hostKey;
    if (!options.hostKeyFile.empty()) {
        std::string error;
        hostKey = readNodeSshHostKey(options.hostKeyFile, error);
        if (hostKey == nullptr) {
            std::fprintf(stderr, "quayside: %s\n", error.c_str());
            return 1;
        }
    }
    NodeLink link(eventLoop(), options.node, nodeChannelFd, screen, hostKey);
    for (int com = 1; com <= comPortCount; ++com)
        comSetFactory(com, [&link]() { return link.makeBackend(); });
    hostState.atWait = [&link] { link.atWait(); };
    installStopSignals();
    const int status = runHost();
    hostState.atWait = nullptr;
    if (abortReport()[0] != '\0') link.sendAbort(abortReport());
    callerLogClose();
    keyboardStop();
    screenStopPainter();
    return status;
}

}  // namespace

int quaysideMain(int argc, char** argv) {
    ProgramOptions options;
    std::string error;
    if (!parseProgramOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quayside: %s\nTry quayside --help.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(programHelp, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("Quayside " QUAYSIDE_VERSION);
        return 0;
    }
    if (!options.logFile.empty() && !callerLogOpen(options.logFile.c_str(), error)) {
        std::fprintf(stderr, "quayside: --log %s\n", error.c_str());
        return 2;
    }
    if (!setUpDrives(options, error)) {
        std::fprintf(stderr, "quayside: %s\n", error.c_str());
        return 2;
    }
    // The loop exists before the signals that wake it do.
    if (!eventLoop().failure().empty()) {
        std::fprintf(stderr, "quayside: %s\n", eventLoop().failure().c_str());
        return 1;
    }
    diskSetReserve(options.diskReserveMib * 1024 * 1024);
    if (options.node > 0) return runNodeProgram(options);
    if (options.nodes > 1) return runFrontDoorProgram(options);
    if (!setUpComPorts(options, error)) {
        std::fprintf(stderr, "quayside: %s\n", error.c_str());
        callerLogClose();
        return 1;
    }
    installStopSignals();
    screenStartPainter(options.headless);
    keyboardStart();
    int status = runHost();
    callerLogClose();
    keyboardStop();
    screenStopPainter();
    std::fputs(abortReport(), stdout);
    std::fflush(stdout);
    return status;
}
