// The single deadline: millisecond arithmetic, the 950 ms rule, and expiry strictly
// after the deadline's reading.
#include "platform/time/deadline.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/time/clock.h"

namespace {

constexpr int64_t second = 1700000000;

struct DeadlineCase {
    int armedAtMs;
    int32_t intervalMs;
    int64_t expectedSecond;  // relative to the arming second
    int expectedMillis;
};

class Deadline : public ::testing::TestWithParam<DeadlineCase> {
  protected:
    void TearDown() override { useRealClock(); }
};

TEST_P(Deadline, ArmsAndExpiresAtTheFirstReadingPastIt) {
    const DeadlineCase& c = GetParam();
    useVirtualClock(second, c.armedAtMs);
    deadlineStart(c.intervalMs);
    EXPECT_EQ(platform().deadline.deadlineSeconds, second + c.expectedSecond);
    EXPECT_EQ(platform().deadline.deadlineMillis, c.expectedMillis);
    int64_t deadline = (second + c.expectedSecond) * 1000 + c.expectedMillis;
    useVirtualClock(deadline / 1000, static_cast<int>(deadline % 1000));
    EXPECT_EQ(deadlineExpired(), 0);
    advanceVirtualClock(1);
    EXPECT_EQ(deadlineExpired(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Deadline,
    ::testing::Values(DeadlineCase{480, 500, 1, 0},  // 980 moves on
                      DeadlineCase{600, 500, 1, 100}, DeadlineCase{900, 50, 0, 950},  // 950 stays
                      // 990 lies in the last 50 ms: moved on too
                      DeadlineCase{990, 1000, 2, 0}, DeadlineCase{500, 0, 0, 500},
                      DeadlineCase{999, 999, 1, 998}, DeadlineCase{0, 120000, 120, 0},
                      DeadlineCase{960, 1990, 2, 950}),
    // Named by the arming millisecond and the interval, e.g. "At480Plus500".
    [](const ::testing::TestParamInfo<DeadlineCase>& paramInfo) {
        return "At" + std::to_string(paramInfo.param.armedAtMs) + "Plus" +
               std::to_string(paramInfo.param.intervalMs);
    });

TEST(DelayMs, WaitsOnTheVirtualClock) {
    useVirtualClock(second, 0);
    delayMs(3000);
    ClockReading after = now();
    EXPECT_EQ(after.seconds, second + 3);
    EXPECT_EQ(after.millis, 1);
    useRealClock();
}

}  // namespace
