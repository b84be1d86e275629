// The transfer link over the serial port, on the virtual clock through the in-memory
// line: bounded waits, the carrier, and the transmit ring drained before waitSent returns.
#include "serial/serial_link.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/line/com_ports.h"
#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"
#include "support/memory_line.h"

namespace {

// The port setup matches the line tests. startMs is taken last, so elapsedMs counts from the
// moment the test body begins.
class SerialLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useVirtualClock(1700000000, 0);
        deadlineReset();
        serialReset();
        comReset();
        comSetFactory(1, [this] { return line.borrow(); });
        serial.modemPort = serialOpen(0x3F8, 0x0C);
        ASSERT_NE(serial.modemPort, nullptr);
        serialSetLine(serial.modemPort, 2400, 'N', 8, 1);
        startMs = clockMillis(now());
    }
    void TearDown() override {
        idleSetHook(nullptr);
        serialReset();
        useRealClock();
    }
    int64_t elapsedMs() const { return clockMillis(now()) - startMs; }
    // The loop puts bytes until serialPut reports a full ring. Nothing pumps meanwhile, so the
    // loop always ends.
    void fillTransmitRing() {
        while (serialPut('x', serial.modemPort) == 0) {
        }
    }
    MemoryLine line;
    int64_t startMs = 0;
};

// The hook feeds 'A' only when the elapsed time is exactly 300 ms. getByte returns it right then
// and clears errorFlag from 1 to 0. A zero timeout returns -1 without letting any time pass. A
// 2000 ms timeout ends near 2300 ms.
TEST_F(SerialLinkTest, GetByteTakesWhatArrivesAndTimesOutOnTheDeadline) {
    SerialLink link(serial.modemPort);
    idleSetHook([this] {
        if (elapsedMs() == 300) line.feed("A");
    });
    int errorFlag = 1;
    EXPECT_EQ(link.getByte(1000, &errorFlag), 'A');
    EXPECT_EQ(errorFlag, 0);
    EXPECT_EQ(elapsedMs(), 300);
    EXPECT_EQ(link.getByte(0, nullptr), -1);  // no wait at all
    EXPECT_EQ(elapsedMs(), 300);
    EXPECT_EQ(link.getByte(2000, nullptr), -1);
    EXPECT_NEAR(static_cast<double>(elapsedMs()), 2300, 2);
}

// The first put waits on a full ring until the pump at 500 ms makes room. With the hook removed,
// the second put gives up after SerialLink::putWaitMs and reports failure.
TEST_F(SerialLinkTest, PutByteWaitsForRoomButNotForever) {
    SerialLink link(serial.modemPort);
    fillTransmitRing();
    idleSetHook([this] {
        if (elapsedMs() == 500) line.pump();  // the line sends what was queued
    });
    EXPECT_EQ(link.putByte('y'), 0);
    EXPECT_EQ(elapsedMs(), 500);

    idleSetHook(nullptr);  // from now on the line never takes another byte
    fillTransmitRing();
    int64_t before = elapsedMs();
    EXPECT_NE(link.putByte('z'), 0);
    EXPECT_NEAR(static_cast<double>(elapsedMs() - before), SerialLink::putWaitMs, 2);
}

// The frame is about three ring-fulls, and the hook pumps every 10 ms. putBytes returns 0 once the
// whole frame is queued, and the final pump sends the tail.
TEST_F(SerialLinkTest, PutBytesQueuesAFrameLongerThanTheRingAsTheLineTakesIt) {
    SerialLink link(serial.modemPort);
    std::string frame;
    for (int i = 0; i < 3000; ++i)
        frame.push_back(static_cast<char>(i * 7));
    idleSetHook([this] {
        if (elapsedMs() % 10 == 0) line.pump();
    });
    EXPECT_EQ(link.putBytes(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()), 0);
    line.pump();
    EXPECT_EQ(line.sent, frame);

    // With the carrier absent, putBytes fails and queues none of "abc", so sent stays equal to the
    // frame.
    line.carrierState = Carrier::absent;  // nothing more is queued for a caller who left
    EXPECT_NE(link.putBytes(reinterpret_cast<const uint8_t*>("abc"), 3), 0);
    line.pump();
    EXPECT_EQ(line.sent, frame);
}

// An absent carrier makes putByte fail at once. getByte still returns bytes that arrived earlier,
// then -1 with no waiting. waitSent returns at 0 ms even with a full ring.
TEST_F(SerialLinkTest, LostCarrierEndsEveryWaitAtOnce) {
    SerialLink link(serial.modemPort);
    line.feed("Q");
    EXPECT_FALSE(link.carrierLost());
    line.carrierState = Carrier::absent;
    EXPECT_TRUE(link.carrierLost());
    EXPECT_NE(link.putByte('a'), 0);
    EXPECT_EQ(link.getByte(10000, nullptr), 'Q');  // what arrived before still counts
    EXPECT_EQ(link.getByte(10000, nullptr), -1);
    fillTransmitRing();
    link.waitSent();
    EXPECT_EQ(elapsedMs(), 0);
    line.carrierState = Carrier::present;
    EXPECT_FALSE(link.carrierLost());
}

TEST_F(SerialLinkTest, WaitSentReturnsOnceTheTransmitRingIsEmpty) {
    SerialLink link(serial.modemPort);
    for (char c : std::string("block"))
        ASSERT_EQ(link.putByte(static_cast<uint8_t>(c)), 0);
    idleSetHook([this] {
        if (elapsedMs() == 40) line.pump();
    });
    link.waitSent();
    EXPECT_EQ(elapsedMs(), 40);
    EXPECT_EQ(line.sent, "block");
}

TEST_F(SerialLinkTest, StopRequestEndsAWait) {
    SerialLink link(serial.modemPort);
    idleSetHook([this] {
        // A stop requested at 100 ms ends a 60 s getByte with -1. deadlineReset is called again,
        // as SetUp does, so the stop request is not left in place after this test.
        if (elapsedMs() == 100) requestStop();
    });
    EXPECT_EQ(link.getByte(60000, nullptr), -1);
    EXPECT_EQ(elapsedMs(), 100);
    deadlineReset();
}

}  // namespace
