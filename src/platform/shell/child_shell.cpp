// The child shell: fork and exec with an exec-failure pipe, the terminal handed over and
// taken back, the interrupt keys kept off the host while the shell has them.
#include "platform/shell/child_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen/keyboard.h"
#include "platform/screen/terminal_painter.h"
#include "platform/shell/shell_exit_word.h"
#include "platform/system/system_call.h"
#include "platform/time/idle.h"

extern char** environ;

namespace {
// $SHELL, looked up along PATH when it names no directory.
std::string shellPath() {
    const char* shell = std::getenv("SHELL");
    std::string name = (shell != nullptr && shell[0] != '\0') ? shell : "/bin/sh";
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(start, end - start);
        candidate = (candidate.empty() ? std::string(".") : candidate) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

// The host's environment with the settings added, each replacing one of the same name.
// Built before fork, so that the child makes only async-signal-safe calls.
std::vector<std::string> childEnvironment(const std::vector<std::string>& settings) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const std::string& setting : settings) {
            size_t nameLength = setting.find('=') + 1;
            replaced = replaced || std::strncmp(*entry, setting.c_str(), nameLength) == 0;
        }
        if (!replaced) entries.emplace_back(*entry);
    }
    for (const std::string& setting : settings)
        entries.push_back(setting);
    return entries;
}
// PS1 for POSIX shells to the effect of a PROMPT setting's codes: $P the directory, $G >,
// $L <, $B |, $Q =, $$ a dollar, $_ a new line; other codes show nothing. A blank follows,
// so that typing does not run into the prompt.
struct PromptCode {
    char code;
    const char* text;
};
constexpr PromptCode promptCodes[] = {{'P', "${PWD}"}, {'G', ">"},  {'L', "<"}, {'B', "|"},
                                      {'Q', "="},      {'_', "\n"}, {'$', "$"}};

std::string posixPrompt(const char* promptValue) {
    std::string ps1;
    for (const char* p = promptValue; *p != '\0'; ++p) {
        if (*p != '$' || p[1] == '\0') {
            ps1 += *p;
            continue;
        }
        const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(*++p)));
        for (const PromptCode& row : promptCodes)
            if (row.code == code) ps1 += row.text;
    }
    return ps1 + " ";
}

// Waits for the shell to end through the event loop, so that the line is served meanwhile.
// Without a pidfd (an old kernel) the wait blocks, as it must end all the same.
void waitForChild(pid_t child) {
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidFd >= 0) {
        bool ended = false;
        EventLoop& loop = eventLoop();
        const int source = loop.addSource(pidFd, POLLIN, [&ended, &loop](short) {
            ended = true;
            loop.news();
        });
        while (!ended)
            idle();
        loop.removeSource(source);
        close(pidFd);
    } else {
        osNoteFailure(false, "pidfd_open", "the shell", errno);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}
}  // namespace

int childShellRun(const char* environmentSetting, const char* banner) {
    std::string shell = shellPath();
    ShellExitWord exitWord = shellExitWord(shell, std::getenv("ENV"));
    std::vector<std::string> settings = exitWord.environment;
    if (environmentSetting != nullptr && std::strchr(environmentSetting, '=') != nullptr) {
        settings.emplace_back(environmentSetting);
        // Shells that do not read PROMPT get the same prompt through PS1.
        if (std::strncmp(environmentSetting, "PROMPT=", 7) == 0)
            settings.push_back("PS1=" + posixPrompt(environmentSetting + 7));
    }
    std::vector<std::string> environment = childEnvironment(settings);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Interactive whatever its input and error output are: the operator gets a prompt.
    char interactive[] = "-i";
    char* argv[] = {shell.data(), interactive, nullptr};

    // Tells the parent whether exec worked: closed on exec, or carries errno.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        osNoteFailure(false, "pipe2", "the shell's exec report", errno);
        if (exitWord.startupFile >= 0) close(exitWord.startupFile);
        return -1;
    }

    bool wasPainting = screenPainting();
    bool wasRaw = keyboardRaw();
    screenSuspend();
    if (wasPainting) {
        // A clean screen: nothing of what the terminal showed before the host shows through.
        std::string text = "\033[H\033[2J";
        if (banner != nullptr) text += std::string(banner) + "\n";
        ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        (void)written;
    }
    keyboardStop();

    // The interrupt keys go to the whole foreground group: only the shell may act on them.
    struct sigaction ignore {
    }, oldInterrupt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    pid_t child = fork();
    const int forkError = errno;
    if (child == 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(SIGINT, &standard, nullptr);
        sigaction(SIGQUIT, &standard, nullptr);
        // The shell writes its prompt to standard error: on the terminal, not into a log
        // that standard error may be going to.
        if (isatty(STDOUT_FILENO) && !isatty(STDERR_FILENO)) dup2(STDOUT_FILENO, STDERR_FILENO);
        execve(argv[0], argv, envp.data());
        int error = errno;
        ssize_t written = write(report[1], &error, sizeof error);
        (void)written;
        _exit(127);
    }
    close(report[1]);
    if (exitWord.startupFile >= 0) close(exitWord.startupFile);
    int result = -1;
    if (child > 0) {
        int error = 0;
        ssize_t got;
        do {
            got = read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        result = got == 0 ? 0 : -1;
        if (got > 0) osNoteFailure(false, "execve", shell, error);
        waitForChild(child);
    } else {
        osNoteFailure(false, "fork", "the shell", forkError);
    }
    close(report[0]);

    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (wasRaw) keyboardStart();
    screenResume();
    return result;
}
