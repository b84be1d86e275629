// The operator's shell ends on EXIT in any case, and on exit: real bash and dash run
// interactively on a pseudo-terminal, the way the operator meets them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/shell/child_shell.h"
#include "support/scratch_directory.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
struct ShellRun {
    std::string output;
    int status = -1;  // the helper's exit status; -1 when it had to be killed
};

// Runs childShellRun in a helper process whose terminal is a fresh pseudo-terminal, types
// input there and collects everything the shell writes until the helper ends (10 s limit).
ShellRun runOnTerminal(const char* shell, const std::string& input) {
    ShellRun run;
    int master = -1;
    pid_t helper = forkpty(&master, nullptr, nullptr, nullptr);
    if (helper == 0) {
        setenv("SHELL", shell, 1);
        setenv("HOME", "/nonexistent", 1);  // no personal start-up files
        setenv("PS1", "$ ", 1);
        _exit(childShellRun(nullptr, nullptr) == 0 ? 0 : 1);
    }
    if (helper < 0) return run;
    ssize_t typed = write(master, input.data(), input.size());
    (void)typed;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) {
            kill(helper, SIGKILL);
            break;
        }
        char buffer[512];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the helper and the shell have closed the terminal
        run.output.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    waitpid(helper, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    close(master);
    return run;
}

struct Case {
    const char* name;
    const char* shell;
    const char* word;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ShellExitWordTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShellExitWordTest, TheWordEndsTheShellAndNothingTypedAfterItRuns) {
    const Case& c = GetParam();
    if (access(c.shell, X_OK) != 0) GTEST_SKIP() << c.shell << " is not installed";
    std::string input = std::string("echo ran-$((6*7))\n") + c.word + "\necho after-$((6*7))\n";
    ShellRun run = runOnTerminal(c.shell, input);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("ran-42")) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("after-42"))) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("not found"))) << run.output;
}

const Case cases[] = {
    {"BashCapitals", "/bin/bash", "EXIT"},  {"BashMixedCase", "/bin/bash", "eXiT"},
    {"BashLowerCase", "/bin/bash", "exit"}, {"DashCapitals", "/bin/dash", "EXIT"},
    {"DashMixedCase", "/bin/dash", "Exit"}, {"DashLowerCase", "/bin/dash", "exit"},
};

INSTANTIATE_TEST_SUITE_P(Shells, ShellExitWordTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

TEST(ShellExitWord, TheOperatorsOwnStartupFileStillRunsUnderDash) {
    if (access("/bin/dash", X_OK) != 0) GTEST_SKIP() << "dash is not installed";
    ScratchDirectory directory("env");
    std::string startup = directory.at("shrc");
    FILE* file = std::fopen(startup.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("echo own-start-up-$((6*7))\n", file);
    std::fclose(file);
    setenv("ENV", startup.c_str(), 1);

    ShellRun run = runOnTerminal("/bin/dash", "echo \"env=$ENV\"\nEXIT\n");
    unsetenv("ENV");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("own-start-up-42")) << run.output;
    EXPECT_THAT(run.output, HasSubstr("env=" + startup)) << run.output;
}
}  // namespace
