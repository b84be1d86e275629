// fork and exec of a node: descriptors moved into place, the parent's death signal set,
// nothing but async-signal-safe calls between fork and exec.
#include "frontdoor/node_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/system/system_call.h"

namespace {

// Far above the descriptors the child's places are taken from.
constexpr int parkingFloor = 64;

// Child side: source put at target (without close-on-exec); -1 leaves target alone.
void place(int parked, int target) {
    if (parked >= 0) dup2(parked, target);
}

[[noreturn]] void runChild(const NodeLaunch& launch, char* const* argv, pid_t parent) {
    // The node ends with the front door, even one killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Parked first, so that no source is overwritten by another's target.
    const int channel = fcntl(launch.channel, F_DUPFD_CLOEXEC, parkingFloor);
    const int output =
        launch.output >= 0 ? fcntl(launch.output, F_DUPFD_CLOEXEC, parkingFloor) : -1;
    const int errors =
        launch.errors >= 0 ? fcntl(launch.errors, F_DUPFD_CLOEXEC, parkingFloor) : -1;
    const int screen =
        launch.screen >= 0 ? fcntl(launch.screen, F_DUPFD_CLOEXEC, parkingFloor) : -1;
    place(output, STDOUT_FILENO);
    place(errors, STDERR_FILENO);
    place(channel, 3);
    if (screen >= 0) {
        place(screen, 4);
    } else {
        close(4);
    }
    execv("/proc/self/exe", argv);
    _exit(127);
}

}  // namespace

pid_t launchNode(const NodeLaunch& launch, std::string& failure) {
    std::vector<std::string> words = {"quayside"};
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        failure = osFailure("fork", "a node", errno);
        return -1;
    }
    if (child == 0) runChild(launch, argv.data(), parent);
    return child;
}
