// The event loop: sources, timers, before-sleep hooks and the wake-up, and idle() over it.
#include "platform/time/event_loop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Real time passes in these tests: a turn's sleep is what is under test.
class EventLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(loop.failure().empty()) << loop.failure();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    }
    void TearDown() override {
        close(pair[0]);
        close(pair[1]);
    }
    void drain() {
        char bytes[64];
        while (read(pair[0], bytes, sizeof bytes) > 0) {
        }
    }

    EventLoop loop;
    int pair[2] = {-1, -1};
};

TEST_F(EventLoopTest, AReadySourceEndsTheSleepAndItsCallbackSeesTheEvent) {
    short seen = 0;
    loop.addSource(pair[0], POLLIN, [&](short revents) { seen = revents; });
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    const auto start = Clock::now();
    loop.turn(5000);
    EXPECT_LT(msSince(start), 2000);
    EXPECT_TRUE(seen & POLLIN);
}

TEST_F(EventLoopTest, AnUnwatchedSourceNeitherWakesNorIsCalled) {
    int calls = 0;
    const int source = loop.addSource(pair[0], POLLIN, [&](short) { ++calls; });
    loop.setEvents(source, EventLoop::unwatched);
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    loop.turn(30);
    EXPECT_EQ(calls, 0);
    loop.setEvents(source, POLLIN);
    loop.turn(5000);
    EXPECT_EQ(calls, 1);
    loop.removeSource(source);
    loop.turn(30);
    EXPECT_EQ(calls, 1);
}

TEST_F(EventLoopTest, ATimerBoundsTheSleepAndFallsDueOnce) {
    int fired = 0;
    loop.addTimer(loop.nowMs() + 40, [&] { ++fired; });
    const auto start = Clock::now();
    while (fired == 0 && msSince(start) < 5000)
        loop.turn(-1);
    EXPECT_EQ(fired, 1);
    EXPECT_GE(msSince(start), 39);
    loop.turn(20);
    EXPECT_EQ(fired, 1);
}

TEST_F(EventLoopTest, ACancelledTimerNeverFires) {
    bool fired = false;
    const int timer = loop.addTimer(loop.nowMs(), [&] { fired = true; });
    loop.cancelTimer(timer);
    loop.turn(10);
    EXPECT_FALSE(fired);
}

TEST_F(EventLoopTest, NewsFromAHookEndsTheTurnWithoutSleeping) {
    loop.addBeforeSleep([&] { loop.news(); });
    const auto start = Clock::now();
    loop.turn(5000);
    EXPECT_LT(msSince(start), 2000);
}

// The wake-up is written after the last look and before the sleep (a signal handler's
// stop request arriving at that moment): that sleep ends at once, and the one after it
// sleeps again, because the wake-up was drained rather than left to end every poll.
TEST_F(EventLoopTest, AWakeUpBetweenTheLookAndTheSleepEndsThatSleepOnly) {
    loop.beforePollForTest = [&] { loop.wakeUp(); };
    auto start = Clock::now();
    loop.turn(5000);
    EXPECT_LT(msSince(start), 2000);

    loop.beforePollForTest = nullptr;
    start = Clock::now();
    loop.turn(150);
    EXPECT_GE(msSince(start), 140);
}

TEST_F(EventLoopTest, ManyWakeUpsAreDrainedByOneTurn) {
    for (int i = 0; i < 1000; ++i)
        loop.wakeUp();
    loop.turn(0);
    const auto start = Clock::now();
    loop.turn(100);
    EXPECT_GE(msSince(start), 90);
}

TEST_F(EventLoopTest, ACallbackMayRemoveASourceThatIsReadyInTheSameTurn) {
    int secondCalls = 0;
    int second = 0;
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, other), 0);
    loop.addSource(pair[0], POLLIN, [&](short) {
        loop.removeSource(second);
        drain();
    });
    second = loop.addSource(other[0], POLLIN, [&](short) { ++secondCalls; });
    ASSERT_EQ(write(pair[1], "x", 1), 1);
    ASSERT_EQ(write(other[1], "y", 1), 1);
    loop.turn(1000);
    EXPECT_EQ(secondCalls, 0);
    close(other[0]);
    close(other[1]);
}

// idle() over the run's loop, on the real clock.
class IdleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useRealClock();
        idleReset();
        deadlineReset();
    }
    void TearDown() override {
        idleReset();
        deadlineReset();
    }
};

TEST_F(IdleTest, SleepsUntilTheArmedDeadlineAndNoLonger) {
    deadlineStart(120);
    const auto start = Clock::now();
    while (!deadlineExpired() && msSince(start) < 5000)
        idle();
    EXPECT_GE(msSince(start), 110);
    EXPECT_LT(msSince(start), 1000);
}

// A deadline long passed bounds no sleep: a loop waiting without one (a local prompt's
// readKey) sleeps a whole tick per turn instead of spinning.
TEST_F(IdleTest, APassedDeadlineDoesNotMakeItSpin) {
    deadlineStart(0);
    const auto start = Clock::now();
    int turns = 0;
    while (msSince(start) < 300) {
        idle();
        ++turns;
    }
    EXPECT_LE(turns, 2);
}

TEST_F(IdleTest, AStopRequestEndsTheSleepAtOnce) {
    deadlineStart(60000);
    eventLoop().beforePollForTest = [] { requestStop(); };
    const auto start = Clock::now();
    idle();
    EXPECT_LT(msSince(start), 500);
    EXPECT_TRUE(stopRequested());
}

}  // namespace
