// The virtual modem's state machine on passed-in time: ringing, answering, data, the
// escape and its guard times, the ways a call ends, and the busy line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modem/modem.h"

namespace {

using ::testing::HasSubstr;

const std::string ring = "\r\nRING\r\n";
const std::string ok = "\r\nOK\r\n";
const std::string noCarrier = "\r\nNO CARRIER\r\n";

// The host's side: commands typed at a time, with echo off as the host sets it.
struct Host {
    VirtualModem modem;
    Host() {
        type("ATE0\r", 0);
        modem.toHost.clear();
    }
    void type(const std::string& text, int64_t at) {
        for (char c : text)
            modem.fromHost(static_cast<uint8_t>(c), at);
        modem.tick(at);
    }
    std::string read() {
        std::string text = modem.toHost;
        modem.toHost.clear();
        return text;
    }
    std::string callerReads() {
        std::string text = modem.toCaller;
        modem.toCaller.clear();
        return text;
    }
    // Caller rings at 1000 and the host answers at 2000.
    void connect() {
        EXPECT_TRUE(modem.offerCall(1000));
        type("ATA\r", 2000);
        read();
    }
};

TEST(VirtualModem, RingsUntilAnswered) {
    Host host;
    EXPECT_EQ(host.modem.nextDeadline(), -1);
    EXPECT_TRUE(host.modem.offerCall(1000));
    EXPECT_EQ(host.read(), ring);
    EXPECT_EQ(host.modem.nextDeadline(), 7000);
    host.modem.tick(6999);
    EXPECT_EQ(host.read(), "");
    host.modem.tick(7000);
    EXPECT_EQ(host.read(), ring);
    host.modem.tick(13000);
    EXPECT_EQ(host.read(), ring);
    host.type("ATS1?\r", 13500);
    EXPECT_EQ(host.read(), "\r\n003\r\n" + ok);
    host.modem.setSpeed(2400);
    host.type("ATA\r", 14000);
    EXPECT_EQ(host.read(), "\r\nCONNECT 2400\r\n");
    EXPECT_TRUE(host.modem.online());
    EXPECT_EQ(host.modem.nextDeadline(), -1);
}

TEST(VirtualModem, AutoAnswerAfterS0Rings) {
    Host host;
    host.type("ATS0=2\r", 0);
    host.read();
    host.modem.offerCall(1000);
    EXPECT_EQ(host.read(), ring);
    host.modem.tick(7000);
    EXPECT_EQ(host.read(), ring + "\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(host.modem.online());
}

TEST(VirtualModem, AnswerOrOnlineWithNobodyCalling) {
    Host host;
    host.read();
    host.type("ATA\r", 100);
    EXPECT_EQ(host.read(), noCarrier);
    host.type("ATO\r", 200);
    EXPECT_EQ(host.read(), noCarrier);
}

TEST(VirtualModem, DataPassesOnlyWhileOnline) {
    Host host;
    host.modem.offerCall(1000);
    host.modem.fromCaller("early", 5);  // not answered yet: dropped
    host.type("ATA\r", 2000);
    EXPECT_EQ(host.read(), ring + "\r\nCONNECT 9600\r\n");
    host.modem.fromCaller("hello\r", 6);
    EXPECT_EQ(host.read(), "hello\r");
    host.type("ATH\r", 3000);  // data, not a command, while online
    EXPECT_EQ(host.callerReads(), "ATH\r");
    EXPECT_TRUE(host.modem.online());
    EXPECT_FALSE(host.modem.offerCall(3500));  // a second caller finds the line busy
}

struct EscapeCase {
    const char* name;
    std::vector<std::pair<int64_t, char>> bytes;  // host bytes after the call is up at 2000
    int64_t checkAt;
    bool escaped;
};

class Escape : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, GuardTimes) {
    Host host;
    host.connect();
    for (auto [at, byte] : GetParam().bytes)
        host.type(std::string(1, byte), at);
    host.modem.tick(GetParam().checkAt);
    EXPECT_EQ(host.read(), GetParam().escaped ? ok : "");
    EXPECT_EQ(host.modem.online(), !GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Escape,
    testing::Values(
        // The host's way: a second of quiet, three '+' 50 ms apart, then quiet.
        EscapeCase{"HostEscape", {{3000, 'x'}, {4000, '+'}, {4050, '+'}, {4100, '+'}}, 5100, true},
        EscapeCase{
            "NotYetQuietAfter", {{3000, 'x'}, {4000, '+'}, {4050, '+'}, {4100, '+'}}, 5099, false},
        EscapeCase{
            "TooSoonAfterData", {{3000, 'x'}, {3500, '+'}, {3550, '+'}, {3600, '+'}}, 9000, false},
        EscapeCase{"DataAfterThePluses",
                   {{3000, 'x'}, {4000, '+'}, {4050, '+'}, {4100, '+'}, {4500, 'y'}},
                   9000,
                   false},
        EscapeCase{
            "PlusesTooFarApart", {{3000, 'x'}, {4000, '+'}, {5100, '+'}, {5150, '+'}}, 9000, false},
        EscapeCase{"FourPluses",
                   {{3000, 'x'}, {4000, '+'}, {4050, '+'}, {4100, '+'}, {4150, '+'}},
                   9000,
                   false},
        EscapeCase{"RightAfterConnect", {{2500, '+'}, {2550, '+'}, {2600, '+'}}, 9000, false}),
    [](const testing::TestParamInfo<EscapeCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

TEST(VirtualModem, EscapeKeepsTheCallAndPassesThePluses) {
    Host host;
    host.connect();
    host.type("bye+++", 4000);  // too close together to escape
    host.type("+", 5000);
    host.type("+", 5050);
    host.type("+", 5100);
    EXPECT_EQ(host.modem.nextDeadline(), 6100);
    host.modem.tick(6100);
    EXPECT_EQ(host.read(), ok);
    EXPECT_EQ(host.callerReads(), "bye++++++");
    host.modem.fromCaller("lost", 4);  // command mode: the caller's bytes go nowhere
    EXPECT_EQ(host.read(), "");
    host.type("ATO\r", 7000);
    EXPECT_EQ(host.read(), "\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(host.modem.online());
    EXPECT_FALSE(host.modem.takeHangUp());
}

// The host hands the modem runs of bytes at once; the escape must come out as if each
// byte had been handed over alone at the same time.
TEST(VirtualModem, RunsAtOnceEscapeExactlyAsBytesOneByOne) {
    uint32_t seed = 7;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (const char* registers : {"ATS12=50\r", "ATS12=0\r", "ATS2=200\r"}) {
        for (int trial = 0; trial < 300; ++trial) {
            Host single;
            Host runs;
            single.type(registers, 0);
            runs.type(registers, 0);
            single.connect();
            runs.connect();
            int64_t at = 3000;
            for (int step = 0; step < 12; ++step) {
                at += next(4) == 0 ? 0 : static_cast<int64_t>(next(1500));
                std::string run(next(6), '+');
                for (char& c : run)
                    if (next(5) == 0) c = 'x';
                for (char c : run)
                    single.modem.fromHost(static_cast<uint8_t>(c), at);
                runs.modem.fromHost(reinterpret_cast<const uint8_t*>(run.data()), run.size(), at);
                const int64_t check = at + static_cast<int64_t>(next(1200));
                single.modem.tick(check);
                runs.modem.tick(check);
                ASSERT_EQ(runs.modem.online(), single.modem.online())
                    << registers << " trial " << trial << " step " << step;
                ASSERT_EQ(runs.modem.nextDeadline(), single.modem.nextDeadline());
                if (!single.modem.online()) break;
                at = check;
            }
            EXPECT_EQ(runs.callerReads(), single.callerReads());
        }
    }
}

TEST(VirtualModem, EscapeWithOtherRegisters) {
    Host host;
    host.type("ATS2=42S12=5\r", 0);  // '*' and a tenth of a second
    host.connect();
    host.type("*", 2100);
    host.type("*", 2110);
    host.type("*", 2120);
    host.modem.tick(2220);
    EXPECT_EQ(host.read(), ok);
    host.type("ATS2=200O\r", 3000);  // above 127 disables the escape
    host.read();
    host.type("+", 5000);
    host.type("+", 5010);
    host.type("+", 5020);
    host.modem.tick(9000);
    EXPECT_TRUE(host.modem.online());
}

struct EndCase {
    const char* name;
    int how;  // 0 ATH0, 1 ATZ, 2 DTR drop online, 3 caller leaves online, 4 caller leaves in
              // command mode
    std::string hostReads;
    bool hangUp;  // the modem closes the caller's connection
};

class CallEnds : public testing::TestWithParam<EndCase> {};

TEST_P(CallEnds, EveryWay) {
    Host host;
    host.connect();
    const int how = GetParam().how;
    if (how == 0 || how == 1 || how == 4) {
        host.type("+", 4000);
        host.type("+", 4050);
        host.type("+", 4100);
        host.modem.tick(5100);
        EXPECT_EQ(host.read(), ok);
    }
    if (how == 0) host.type("ATH0\r", 6000);
    if (how == 1) host.type("ATZ\r", 6000);
    if (how == 2) host.modem.setDtr(false, 6000);
    if (how == 3 || how == 4) host.modem.callerLeft(6000);
    EXPECT_EQ(host.read(), GetParam().hostReads);
    EXPECT_EQ(host.modem.takeHangUp(), GetParam().hangUp);
    EXPECT_FALSE(host.modem.takeHangUp());
    EXPECT_FALSE(host.modem.hasCaller());
    // What the host still sends right after the end was meant for the caller: dropped.
    host.type("ATQ1\r", 6200);
    EXPECT_EQ(host.read(), "");
    host.modem.setDtr(true, 6500);
    // The line is free again and the next call is clean.
    EXPECT_TRUE(host.modem.offerCall(7000));
    host.type("ATA\r", 7300);
    EXPECT_THAT(host.read(), HasSubstr("CONNECT 9600"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CallEnds,
                         testing::Values(EndCase{"HangUpCommand", 0, ok, true},
                                         EndCase{"Reset", 1, ok + "", true},
                                         EndCase{"DtrDropped", 2, noCarrier, true},
                                         EndCase{"CallerLeftOnline", 3, noCarrier, false},
                                         EndCase{"CallerLeftInCommandMode", 4, noCarrier, false}),
                         [](const testing::TestParamInfo<EndCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

TEST(VirtualModem, CarrierFollowsTheCaller) {
    Host host;
    EXPECT_FALSE(host.modem.carrier());
    host.modem.offerCall(1000);
    EXPECT_FALSE(host.modem.carrier());  // ringing is not a call yet
    host.type("ATA\r", 2000);
    EXPECT_TRUE(host.modem.carrier());
    host.type("+", 4000);
    host.type("+", 4050);
    host.type("+", 4100);
    host.modem.tick(5100);
    EXPECT_TRUE(host.modem.carrier());  // escaped to command mode, still connected
    host.modem.callerLeft(6000);
    EXPECT_FALSE(host.modem.carrier());
}

// The host echoes what a caller typed until it notices the caller left: that echo must
// never be taken as commands ("ATQ1" would leave the modem silent for every restart).
TEST(VirtualModem, EchoAfterTheCallerLeftNeverReachesTheCommands) {
    Host host;
    host.connect();
    host.modem.callerLeft(3000);
    EXPECT_EQ(host.read(), noCarrier);
    host.type("yy\rATQ1\r", 3500);
    host.type("ATQ1\r", 4400);  // still within a guard time of the last echo
    EXPECT_EQ(host.read(), "");
    EXPECT_FALSE(host.modem.settings().quiet);
    host.type("AT\r", 5500);  // a second of quiet: the host's own restart
    EXPECT_EQ(host.read(), ok);
}

TEST(VirtualModem, RingingCallerWhoLeavesIsForgotten) {
    Host host;
    host.read();
    host.modem.offerCall(1000);
    EXPECT_FALSE(host.modem.offerCall(1500));
    host.modem.callerLeft(2000);
    host.modem.setDtr(false, 2100);
    EXPECT_EQ(host.read(), ring);
    EXPECT_FALSE(host.modem.takeHangUp());
    EXPECT_EQ(host.modem.nextDeadline(), -1);
}

TEST(VirtualModem, UnreadResultsAreCapped) {
    Host host;
    host.modem.offerCall(0);
    for (int64_t t = 0; t < 24LL * 3600 * 1000; t += ringIntervalMs)
        host.modem.tick(t);
    EXPECT_LE(host.modem.toHost.size(), VirtualModem::maxPendingReplies);
    EXPECT_EQ(host.modem.settings().sRegisters[atRegRingCount], 255);
}

}  // namespace
