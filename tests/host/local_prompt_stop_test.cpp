// The operator's prompts that have no time limit (the file name of T, Continue?, the mail
// menus, the addressee, the new path of C): a stop request (SIGTERM) there, with a key
// already typed, ends the local logon and the host at once, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "platform/time/deadline.h"
#include "support/host_fixture.h"

namespace {

struct PromptCase {
    const char* name;
    const char* command;  // typed at the menu, ENTER included
    const char* prompt;   // shown on the local screen once the command waits
};

class LocalPromptStop : public HostRun, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(LocalPromptStop, StopEndsThePromptAndTheHostAtOnce) {
    std::string longFile;
    for (int number = 1; number <= 60; ++number)
        longFile += "Line " + std::to_string(number) + " of the tide table\r\n";
    writeFile("FILES/LONG.TXT", longFile);
    keyAt(1500, "\r");  // local logon
    keyAt(3000, "Mary Jones secret\r");
    keyAt(6000, GetParam().command);
    int64_t promptAt = -1;
    int64_t stoppedAt = -1;
    watcher = [&] {
        if (promptAt < 0) {
            for (int row = 1; row <= 25 && promptAt < 0; ++row) {
                if (screenRow(row).find(GetParam().prompt) != std::string::npos)
                    promptAt = elapsedMs();
            }
            if (promptAt >= 0) keyAt(promptAt + 200, "X");  // an answer begun, not ended
        } else if (stoppedAt < 0 && elapsedMs() >= promptAt + 5000) {
            stoppedAt = elapsedMs();
            requestStop();
        }
    };
    EXPECT_EQ(run(10 * 60 * 1000), 0);
    ASSERT_GE(promptAt, 0) << "never shown: " << GetParam().prompt;
    ASSERT_GE(stoppedAt, 0);
    EXPECT_LT(elapsedMs() - stoppedAt, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, LocalPromptStop,
    ::testing::Values(PromptCase{"TypeFileName", "T\r", "Enter Filename :"},
                      PromptCase{"TypeContinue", "T LONG.TXT\r", "Continue? ({Y}/[N])"},
                      PromptCase{"ReadMailMenu", "R\r", "Select One"},
                      PromptCase{"MessageAddressee", "E P\r", "Send message to :"},
                      PromptCase{"ChangeDirectoryPath", "C\r", "Enter new path :"}),
    [](const ::testing::TestParamInfo<PromptCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

}  // namespace
