// A caller who keeps the line from going quiet when a transfer starts, in whole calls on
// the virtual clock: the opening purge gives up after ten seconds and the command fails,
// whichever way the file was to go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "files/transfer_fixture.h"

namespace {

struct TrickleCase {
    const char* name;
    const char* command;
    const char* failed;
};

class TrickledPurge : public TransferCall, public ::testing::WithParamInterface<TrickleCase> {};

TEST_P(TrickledPurge, GivesUpAfterTenSeconds) {
    const TrickleCase& c = GetParam();
    writeArea("DATA.BIN", awkwardBytes(1000));
    int64_t begunAt = -1;
    int64_t failedAt = -1;
    watcher = [&] {
        const std::string& seen = modem->callerReceived;
        if (begunAt < 0 && seen.find("(CTRL-X to Abort)") != std::string::npos)
            begunAt = elapsedMs();
        if (failedAt < 0 && seen.find(c.failed) != std::string::npos) failedAt = elapsedMs();
    };
    logOn("Mary Jones secret");
    modem->step("Select : ", 0, std::string(c.command) + "\r");
    modem->step("Enter a number : ", 0, "1\r");
    // A byte every 0.9 s for half a minute: never a quiet second.
    modem->step("(CTRL-X to Abort)", 0, "x");
    for (int i = 0; i < 33; ++i)
        modem->step("", 900, "x");
    modem->step("", 5000, "\r");  // at the pause after the result
    logOff();
    EXPECT_EQ(run(), 0);
    ASSERT_GE(begunAt, 0);
    ASSERT_GE(failedAt, 0);
    // The purge's ten seconds, the cancel sequence and the result line at 2400 bit/s.
    EXPECT_GE(failedAt - begunAt, 10000);
    EXPECT_LE(failedAt - begunAt, 10500);
    EXPECT_THAT(modem->callerReceived, ::testing::HasSubstr(c.failed));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TrickledPurge,
    ::testing::Values(TrickleCase{"Download", "D DATA.BIN", "\tDownload -- FAILED!! --\r\n"},
                      TrickleCase{"Upload", "U NEW.BIN", "\tUpload -- FAILED!! --\r\n"}),
    [](const ::testing::TestParamInfo<TrickleCase>& paramInfo) { return paramInfo.param.name; });

}  // namespace
