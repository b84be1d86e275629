// Start-up, the waiting screen, the local logon and stop, and the start-up failures.
#include <gtest/gtest.h>

#include "host/host.h"
#include "support/host_fixture.h"

namespace {

using StartUp = HostRun;

TEST_F(StartUp, InitialisesModemShowsWaitingScreenAndStopsOnLocalEnterEnter) {
    keyAt(2000, "\r");
    keyAt(5000, "\r");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem->commands, (std::vector<std::string>{"ATE0V1"}));
    EXPECT_EQ(line->speed, 2400);
    EXPECT_EQ(abortReport(), std::string());
    // Nothing of the local logon went to the line.
    EXPECT_EQ(line->sent, "ATE0V1\r");
}

}  // namespace
