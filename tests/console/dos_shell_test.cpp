// The command shell: its window, PROMPT for the child and back in capitals afterwards, and
// the real child shell run from $SHELL (including one that cannot be started).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "console/console.h"
#include "support/scratch_directory.h"

namespace {
// Filled by recordingShell while dosShell runs, for the tests to check after it returns.
std::string settingSeen;
std::string promptSeen;
std::string rowOneSeen;
// -2 is neither 0, which the shell should see, nor -1, the depth outside it, so a shell that never
// ran shows up.
int depthSeen = -2;

// Writes an executable shell script into the test's scratch directory.
std::string writeScript(const ScratchDirectory& directory, const std::string& body) {
    std::string script = directory.at("shell.sh");
    // The temporary stream is flushed and closed at the end of this statement, before chmod and
    // before anything runs the script.
    std::ofstream(script) << "#!/bin/sh\n" << body;
    chmod(script.c_str(), 0700);
    return script;
}

// Runs in place of the child shell and records what it would have seen: the prompt setting it was
// given, PROMPT in the environment, screen row 1 and the window depth.
int recordingShell(const char* setting) {
    settingSeen = setting;
    const char* prompt = std::getenv("PROMPT");
    promptSeen = prompt != nullptr ? prompt : "(unset)";
    char text[81];
    screenRowText(1, text);
    rowOneSeen = text;
    depthSeen = console.windowDepth;
    return 0;
}

// Keeps the test program's own PROMPT and SHELL as they were.
class DosShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        consoleReset();
        for (const char* name : {"PROMPT", "SHELL"}) {
            const char* value = std::getenv(name);
            // The comparison yields 0 for PROMPT and 1 for SHELL, so saved[0] holds PROMPT and
            // saved[1] holds SHELL; TearDown relies on this order.
            saved[name == std::string("SHELL")] =
                value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        const char* names[2] = {"PROMPT", "SHELL"};
        for (int i = 0; i < 2; ++i) {
            if (saved[i]) {
                setenv(names[i], saved[i]->c_str(), 1);
            } else {
                unsetenv(names[i]);
            }
        }
        consoleReset();
    }
    std::optional<std::string> saved[2];
};

TEST_F(DosShellTest, PromptForTheShellAndBackInCapitalsAfterwards) {
    struct Case {
        const char* before;  // null: not set
        const char* after;
    };
    // During the shell PROMPT is always "$P$$"; afterwards it comes back in capitals, cut to 20
    // characters (26 letters → A..T), and both unset and empty come back as a set, empty variable.
    const Case cases[] = {
        {"$p$g", "$P$G"},
        {nullptr, ""},
        {"", ""},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRST"},
        {"[$p] ready", "[$P] READY"},
    };
    setShellRunner(recordingShell);
    for (const Case& c : cases) {
        if (c.before != nullptr) {
            setenv("PROMPT", c.before, 1);
        } else {
            unsetenv("PROMPT");
        }
        dosShell();
        EXPECT_EQ(settingSeen, "PROMPT=$P$$");
        EXPECT_EQ(promptSeen, "$P$$");
        const char* after = std::getenv("PROMPT");
        // Stops the test on the first case whose PROMPT is gone and names that case.
        ASSERT_NE(after, nullptr) << (c.before ? c.before : "(unset)");
        EXPECT_STREQ(after, c.after);
    }
}

TEST_F(DosShellTest, BlankFullScreenWindowWhileTheShellRunsAndTheScreenAfterwards) {
    setShellRunner(recordingShell);
    putText(1, 1, 0x1E, "waiting for a call");
    putText(25, 60, 0x4F, "status");
    consoleGotoXY(12, 7);
    consoleTextAttr(0x1E);
    Cell before[screenRows * screenColumns];
    std::memcpy(before, videoMemory(), sizeof before);

    dosShell();
    EXPECT_EQ(depthSeen, 0);
    // The message is 36 characters, padded with 44 blanks to the full 80 columns of the shell's
    // window.
    EXPECT_EQ(rowOneSeen, "Type EXIT to return to program . . ." + std::string(44, ' '));

    // Every cell and attribute is compared with the copy taken before, so the screen must come
    // back exactly as it was.
    EXPECT_EQ(0, std::memcmp(before, videoMemory(), sizeof before));
    EXPECT_EQ(console.windowDepth, -1);
    EXPECT_EQ(consoleWhereX(), 12);
    EXPECT_EQ(consoleWhereY(), 7);
}

// Global so the lambda below can count without captures.
int cellsShowingThrough = 0;

TEST_F(DosShellTest, TheBlankWindowHidesEverythingBeneath) {
    setShellRunner([](const char*) {
        for (int row = 2; row <= screenRows; ++row) {
            for (int column = 1; column <= screenColumns; ++column) {
                Cell cell = screenCell(row, column);
                if (cell.character != ' ' || cell.attribute != 0x07) ++cellsShowingThrough;
            }
        }
        return 0;
    });
    cellsShowingThrough = 0;
    // The whole screen is filled in 0x4F with character 0xB1, so any cell below row 1 that is not
    // a grey-on-black blank while the shell runs is one showing through.
    fillArea(1, 1, 25, 80, 0x4F, 0xB1);
    dosShell();
    EXPECT_EQ(cellsShowingThrough, 0);  // below row 1 only blanks in light grey on black
    EXPECT_EQ(screenCell(25, 80).character, 0xB1);
}

// PROMPT for shells that read it, PS1 to the same effect for POSIX shells, and the
// shell asked to be interactive.
TEST_F(DosShellTest, RealShellGetsThePromptSettingAndRunsInteractive) {
    ScratchDirectory directory("shell");
    std::string seen = directory.at("prompt.txt");
    std::string script = writeScript(
        directory,
        "printf '%s|%s|%s' \"$PROMPT\" \"$PS1\" \"$*\" > \"$(dirname $0)/prompt.txt\"\n");
    ASSERT_FALSE(script.empty());
    setenv("SHELL", script.c_str(), 1);
    setenv("PROMPT", "$n$g", 1);

    dosShell();
    std::ifstream in(seen);
    std::stringstream got;
    got << in.rdbuf();
    // PROMPT is the setting, PS1 comes through unexpanded as the text "${PWD}$ ", and "-i" is the
    // only argument.
    EXPECT_EQ(got.str(), "$P$$|${PWD}$ |-i");
    EXPECT_STREQ(std::getenv("PROMPT"), "$N$G");
    EXPECT_EQ(console.windowDepth, -1);
}

TEST_F(DosShellTest, InterruptKeysDuringTheShellDoNotEndTheHost) {
    // The interrupt and quit keys reach the whole foreground group, the host included.
    ScratchDirectory directory("shell");
    std::string script = writeScript(directory, "kill -INT $PPID\nkill -QUIT $PPID\nsleep 0.2\n");
    ASSERT_FALSE(script.empty());
    setenv("SHELL", script.c_str(), 1);
    dosShell();
    EXPECT_EQ(console.windowDepth, -1);  // still here
    // With a null new action, sigaction only reads the current SIGINT handling.
    struct sigaction interrupt {};
    sigaction(SIGINT, nullptr, &interrupt);
    EXPECT_EQ(interrupt.sa_handler, SIG_DFL);  // and the host's own handling is back
}

TEST_F(DosShellTest, ShellThatCannotBeStartedReturnsAtOnce) {
    setenv("SHELL", "/nonexistent/quayside-shell", 1);
    putText(3, 3, 0x07, "kept");
    auto start = std::chrono::steady_clock::now();
    dosShell();
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Two seconds is the bound for "at once"; the restored cell at row 3 and the blank top-left
    // cell show that the screen came back even when the shell never started.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    EXPECT_EQ(screenCell(3, 3).character, 'k');
    EXPECT_EQ(screenCell(1, 1).character, ' ');
    EXPECT_EQ(console.windowDepth, -1);
}
}  // namespace
