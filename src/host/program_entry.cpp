// The program on this platform: the command line, the drives, the lines behind the COM
// ports, the local screen and keyboard, the signals that stop the host cleanly, then
// the host's run and its abort report once the terminal is back to normal.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "host/ssh_line.h"
#include "platform/disk/drives.h"
#include "platform/line/com_ports.h"
#include "platform/line/line_address.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminal_painter.h"
#include "platform/time/idle.h"
#include "quayside_version.h"
#include "session/caller_log.h"

namespace {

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
