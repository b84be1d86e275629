// The port's rings and the modem dialogue over the in-memory line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/line/com_ports.h"
#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"
#include "serial/serial.h"
#include "support/memory_line.h"

namespace {

// Each test opens the modem port against the one MemoryLine the fixture owns, so what the line
// recorded can still be read after the port lets go of its backend.
class SerialLine : public ::testing::Test {
  protected:
    void SetUp() override {
        useVirtualClock(1700000000, 0);
        deadlineReset();
        serialReset();
        comReset();
        // The factory is registered before serialOpen so that the port's backend is a borrow of
        // `line` rather than a line of its own.
        comSetFactory(1, [this] { return line.borrow(); });
        serial.modemPort = serialOpen(0x3F8, 0x0C);
        ASSERT_NE(serial.modemPort, nullptr);
        serialSetLine(serial.modemPort, 2400, 'N', 8, 1);
    }
    void TearDown() override {
        // The hook is cleared first because it captures `this` and must not run once the fixture
        // is torn down.
        idleSetHook(nullptr);
        serialReset();
        useRealClock();
    }
    // The far end feeds these bytes at these virtual times (ms from now).
    void schedule(std::vector<std::pair<int64_t, std::string>> script) {
        int64_t start = clockMillis(now());
        // The hook holds its own mutable copy of the script and clears each entry once it is fed,
        // so each entry is fed only once. Offsets count from when schedule was called. An empty
        // script still installs a hook that pumps the line on every call, which lets waits that
        // need the transmit ring drained make progress.
        idleSetHook([this, start, script]() mutable {
            for (auto& [at, bytes] : script) {
                // Example: {50, "\r\nRING\r\n"} is fed on the first hook call that falls at least
                // 50 ms after schedule ran.
                if (!bytes.empty() && clockMillis(now()) - start >= at) {
                    line.feed(bytes);
                    bytes.clear();
                }
            }
            line.pump();
        });
    }
    MemoryLine line;
};

// serialPut returns 0 while there is room and -1 once the ring is full, which here happens after
// 1023 bytes. One pump empties the ring, so the next put succeeds.
TEST_F(SerialLine, TransmitRingHolds1023Bytes) {
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ(serialPut(static_cast<uint8_t>(i), serial.modemPort), 0);
    EXPECT_EQ(serialPut('x', serial.modemPort), -1);
    line.pump();  // the line sends everything
    EXPECT_EQ(line.sent.size(), 1023u);
    EXPECT_EQ(serialPut('x', serial.modemPort), 0);
}

TEST_F(SerialLine, RunsPutAndTakenAtOnceKeepTheirOrderAcrossTheRingsEnd) {
    std::string sent;
    std::string taken;
    uint8_t chunk[700];
    // Runs of uneven length walk the ring's start and end round; each is checked as it leaves.
    for (int round = 0; round < 9; ++round) {
        std::string run;
        for (int i = 0; i < 300 + 97 * round; ++i)
            run.push_back(static_cast<char>(sent.size() + run.size()));
        const size_t queued = serialPutBytes(reinterpret_cast<const uint8_t*>(run.data()),
                                             run.size(), serial.modemPort);
        EXPECT_EQ(queued, std::min<size_t>(run.size(), 1023));
        sent += run.substr(0, queued);
        // The ring is drained in chunks of up to 700 bytes until takeBytesToSend returns 0. A run
        // that wraps past the ring's end must still come out in order.
        for (size_t got; (got = serial.modemPort->takeBytesToSend(chunk, sizeof chunk)) > 0;)
            taken.append(reinterpret_cast<const char*>(chunk), got);
        ASSERT_EQ(taken, sent) << "round " << round;
    }
    EXPECT_TRUE(serial.modemPort->sendQueueEmpty());
    EXPECT_EQ(serial.modemPort->takeBytesToSend(chunk, sizeof chunk), 0u);
}

// feed pumps once, so only 1023 of the 1100 bytes enter the receive ring. The other 77 stay in
// line.waiting until a later pump finds room.
TEST_F(SerialLine, FullReceiveRingKeepsTheFirst1023InOrder) {
    std::string bytes;
    for (int i = 0; i < 1100; ++i)
        bytes.push_back(static_cast<char>(i % 251));
    line.feed(bytes);
    std::string got;
    for (int byte; (byte = serialGet(serial.modemPort)) >= 0;)
        got.push_back(static_cast<char>(byte));
    EXPECT_EQ(got, bytes.substr(0, 1023));
    line.pump();  // nothing was thrown away: the rest arrives once there is room
    for (int byte; (byte = serialGet(serial.modemPort)) >= 0;)
        got.push_back(static_cast<char>(byte));
    EXPECT_EQ(got, bytes);
}

TEST_F(SerialLine, BytesLeftQueuedAcrossSetLineWaitForTheNextPut) {
    serialPut('a', serial.modemPort);
    serialSetLine(serial.modemPort, 9600, 'N', 8, 1);
    line.pump();
    // The pump right after the line change moves nothing, while the later put sends both bytes in
    // queue order at the new speed.
    EXPECT_EQ(line.sent, "");
    serialPut('b', serial.modemPort);
    line.pump();
    EXPECT_EQ(line.sent, "ab");
    EXPECT_EQ(line.speed, 9600);
}

// At 78 characters there is no break. At 79 the break follows the last character. At 80 the break
// comes before the 80th character. At 158 there is one break after each run of 79.
TEST_F(SerialLine, SendStringBreaksAfterEvery79Characters) {
    struct {
        size_t length;
        std::string expected;
    } cases[] = {{78, std::string(78, 'x')},
                 {79, std::string(79, 'x') + "\r\n"},
                 {80, std::string(79, 'x') + "\r\nx"},
                 {158, std::string(79, 'x') + "\r\n" + std::string(79, 'x') + "\r\n"}};
    for (const auto& c : cases) {
        // sent is cleared before each case so that each case compares only its own output.
        line.sent.clear();
        modemSendString(std::string(c.length, 'x').c_str(), 1000);
        line.pump();
        EXPECT_EQ(line.sent, c.expected) << c.length;
    }
}

// 3000 bytes exceed the ring, so modemSendString has to wait, and the empty script's hook drains
// the line meanwhile. Expected size: 3000 / 79 = 37 breaks of two bytes each, which gives 3074
// bytes.
TEST_F(SerialLine, SendStringWaitsOutAFullRing) {
    schedule({});
    std::string text(3000, 'y');
    modemSendString(text.c_str(), 1000);
    line.pump();
    EXPECT_EQ(line.sent.size(), 3000u + 2 * (3000 / 79));
}

// The lines are joined without their CR LF. RING arrives at 50 ms, and 100 ms of quiet after it
// ends the read at about 150 ms, well before the 5000 ms limit.
TEST_F(SerialLine, ResponseLinesAreJoinedAndEndAfter100Quiet) {
    schedule({{0, "\r\nOK\r\n"}, {50, "\r\nRING\r\n"}});
    int64_t start = clockMillis(now());
    modemReadResponse(5000);
    EXPECT_STREQ(serial.responseBuffer, "OKRING");
    EXPECT_NEAR(static_cast<double>(clockMillis(now()) - start), 150, 3);
}

TEST_F(SerialLine, SilentLineGivesAnEmptyResponseAfterTheTimeout) {
    schedule({});
    int64_t start = clockMillis(now());
    modemReadResponse(5000);
    EXPECT_STREQ(serial.responseBuffer, "");
    EXPECT_NEAR(static_cast<double>(clockMillis(now()) - start), 5000, 2);
}

// The 1023 'a' bytes fill the receive ring, while "bc" waits on the line. The response stops at
// 1023 characters, and 'b' is still the next byte once the line is pumped.
TEST_F(SerialLine, LongResponseStopsAt1023AndLeavesTheRest) {
    line.feed(std::string(1023, 'a'));
    line.feed("bc");
    schedule({});
    modemReadResponse(1000);
    EXPECT_EQ(std::string(serial.responseBuffer), std::string(1023, 'a'));
    line.pump();
    EXPECT_EQ(serialGet(serial.modemPort), 'b');
}

// The gaps of 900 ms between bytes are each under a second, so the drain ends one second after
// 'c', at 2800 ms, with nothing left to read.
TEST_F(SerialLine, DrainWaitsForASecondOfQuiet) {
    schedule({{0, "a"}, {900, "b"}, {1800, "c"}});
    int64_t start = clockMillis(now());
    drainInput(serial.modemPort);
    EXPECT_NEAR(static_cast<double>(clockMillis(now()) - start), 2800, 3);
    EXPECT_EQ(serialGet(serial.modemPort), -1);
}

TEST_F(SerialLine, EscapeKeepsItsGuardTimes) {
    std::vector<int64_t> plusAt;
    int64_t start = clockMillis(now());
    // The hook stamps every byte the line sends with its elapsed time. The escape must send three
    // bytes: the first after at least 1000 ms of quiet, all three within about 100 ms, and then at
    // least 2000 ms more before modemEscape returns.
    idleSetHook([&] {
        size_t before = line.sent.size();
        line.pump();
        for (size_t i = before; i < line.sent.size(); ++i)
            plusAt.push_back(clockMillis(now()) - start);
    });
    modemEscape();
    ASSERT_EQ(plusAt.size(), 3u);
    EXPECT_GE(plusAt[0], 1000);
    EXPECT_NEAR(static_cast<double>(plusAt[2] - plusAt[0]), 100, 5);
    EXPECT_GE(clockMillis(now()) - start - plusAt[2], 2000);
}

}  // namespace
