// The TCP virtual modem on the event loop. Callers are socketpairs handed over as if
// accepted, or loopback connections to the real listener where accepting is the point; the
// host is a fake device on the test's thread; the modem's times run on the virtual clock.
#include "platform/line/tcp_modem_backend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "line/fake_line_device.h"
#include "platform/time/clock.h"

namespace {

using ::testing::HasSubstr;

const std::string ring = "\r\nRING\r\n";
const std::string ok = "\r\nOK\r\n";
const std::string connect9600 = "\r\nCONNECT 9600\r\n";
const std::string noCarrier = "\r\nNO CARRIER\r\n";

// S12 as the modem starts: fifty fiftieths of a second.
constexpr int64_t guardMs = 1000;

// The kernel's least send buffer for the modem's end: a few KB, so that what is queued for
// a caller who does not read stays in the modem rather than in the socket.
constexpr int smallSendBuffer = 1;

std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

// Letters in a run, so that a byte lost or out of order shows.
std::string letters(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// A caller's end of the line, non-blocking; what it reads is collected as the loop turns.
class Caller {
  public:
    explicit Caller(int fd) : fd_(fd) {
        if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    Caller(Caller&& other) noexcept
        : got(std::move(other.got)), ended(other.ended), fd_(std::exchange(other.fd_, -1)) {}
    Caller& operator=(Caller&&) = delete;
    ~Caller() { hangUp(); }

    void hangUp() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Short texts, which the socket always takes at once.
    void send(std::string_view text) {
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // Sends what the socket takes now; what is left of text.
    std::string_view sendSome(std::string_view text) {
        const ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent > 0) text.remove_prefix(static_cast<size_t>(sent));
        return text;
    }
    // What has come goes to got; the end of the connection sets ended.
    void read() {
        char buffer[4096];
        while (fd_ >= 0 && !ended) {
            const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
            if (count > 0) {
                got.append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
                ended = true;
            } else if (errno == EAGAIN) {
                return;
            }
        }
    }
    // The connection was reset (after the modem's FIN, the kernel says EPIPE).
    bool wasReset() const {
        int error = 0;
        socklen_t length = sizeof error;
        EXPECT_EQ(getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length), 0);
        return error != 0;
    }
    // Socketpairs: whether bytes the caller sent are still waiting for the modem to read.
    bool unreadByModem() const {
        int queued = 0;
        EXPECT_EQ(ioctl(fd_, SIOCOUTQ, &queued), 0) << strerror(errno);
        return queued > 0;
    }
    // Socketpairs: the modem closed its end altogether, not only its sending half.
    bool modemClosed() const {
        pollfd fd{fd_, 0, 0};
        return poll(&fd, 1, 0) == 1 && (fd.revents & POLLHUP) != 0;
    }

    std::string got;
    bool ended = false;

  private:
    int fd_;
};

class TcpModem : public testing::Test {
  protected:
    virtual bool telnetMode() const { return false; }
    virtual bool onVirtualClock() const { return true; }

    void SetUp() override {
        if (onVirtualClock()) useVirtualClock(1'700'000'000, 0);
        backend = std::make_unique<TcpModemBackend>(loop, "127.0.0.1", 0, telnetMode());
        ASSERT_TRUE(backend->start(device)) << backend->failure();
        ASSERT_GT(backend->boundPort(), 0);
        backend->setSpeed(9600);
        backend->setModemControl(true, true);
        // As the host does: echo off, results in words.
        device.put(*backend, "ATE0V1\r");
        ASSERT_THAT(device.waitFor(loop, ok), HasSubstr(ok));
    }
    void TearDown() override {
        backend.reset();
        useRealClock();
        EXPECT_EQ(device.overruns, 0);
    }

    // A caller handed to the modem on a socketpair, as if the listener had accepted it.
    Caller dialIn(int modemSendBuffer = 0) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            ADD_FAILURE() << "socketpair: " << strerror(errno);
            return Caller(-1);
        }
        if (modemSendBuffer > 0) {
            EXPECT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &modemSendBuffer,
                                 sizeof modemSendBuffer),
                      0);
        }
        backend->takeCaller(ends[0]);
        return Caller(ends[1]);
    }
    // A caller over loopback TCP to the modem's listener.
    Caller dial() {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(backend->boundPort()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "connect: " << strerror(errno);
        return Caller(fd);
    }

    // Turns the loop until the caller has read wanted, or its connection ended; all it read.
    std::string readUntil(Caller& caller, const std::string& wanted) {
        turnUntil(loop, [&] {
            caller.read();
            return caller.ended || caller.got.find(wanted) != std::string::npos;
        });
        return std::exchange(caller.got, {});
    }
    std::string readToEnd(Caller& caller) {
        EXPECT_TRUE(turnUntil(loop, [&] {
            caller.read();
            return caller.ended;
        }));
        return std::exchange(caller.got, {});
    }
    // Sends all of text, turning the loop while the caller's socket is full.
    void sendAll(Caller& caller, std::string_view text) {
        EXPECT_TRUE(turnUntil(loop, [&] {
            text = caller.sendSome(text);
            return text.empty();
        }));
    }
    // Turns that find nothing new to wait for; what the host got meanwhile.
    std::string turnsWithNothingDue() {
        for (int i = 0; i < 3; ++i)
            loop.turn(0);
        return device.take();
    }

    void answer() {
        ASSERT_EQ(device.waitFor(loop, ring), ring);
        device.put(*backend, "ATA\r");
        ASSERT_EQ(device.waitFor(loop, connect9600), connect9600);
    }
    // The escape as a host sends it: silence, "+++", silence; the caller gets the "+++".
    void escape() {
        advanceVirtualClock(guardMs);
        device.put(*backend, "+++");
        ASSERT_TRUE(turnUntil(loop, [&] { return device.sendQueueEmpty(); }));
        advanceVirtualClock(guardMs);
        ASSERT_EQ(device.waitFor(loop, ok), ok);
    }

    EventLoop loop;
    FakeLineDevice device;
    std::unique_ptr<TcpModemBackend> backend;
};

TEST_F(TcpModem, RawCallFromRingToHangUp) {
    Caller caller = dialIn();
    ASSERT_NO_FATAL_FAILURE(answer());
    EXPECT_EQ(backend->carrier(), Carrier::present);
    const std::string typed = bytes({'h', 'i', 255, '\r', 0});
    caller.send(typed);
    EXPECT_EQ(device.waitFor(loop, typed), typed);
    const std::string shown = bytes({'o', 'k', 255, '\r', '\n'});
    device.put(*backend, shown);
    EXPECT_EQ(readUntil(caller, shown), shown);
    ASSERT_NO_FATAL_FAILURE(escape());
    // In command mode the host's stray text is neither echoed nor sent on.
    device.put(*backend, "last words\rATH0\r");
    EXPECT_EQ(device.waitFor(loop, ok), ok);
    EXPECT_EQ(readToEnd(caller), "+++");
    EXPECT_EQ(backend->carrier(), Carrier::absent);
}

TEST_F(TcpModem, RingsEverySixSecondsUntilAnswered) {
    Caller caller = dialIn();
    EXPECT_EQ(device.waitFor(loop, ring), ring);
    for (int i = 0; i < 2; ++i) {
        advanceVirtualClock(ringIntervalMs - 1);
        EXPECT_EQ(turnsWithNothingDue(), "");
        advanceVirtualClock(1);
        EXPECT_EQ(device.waitFor(loop, ring), ring);
    }
    device.put(*backend, "ATA\r");
    EXPECT_EQ(device.waitFor(loop, connect9600), connect9600);
    advanceVirtualClock(3 * ringIntervalMs);
    EXPECT_EQ(turnsWithNothingDue(), "");
}

TEST_F(TcpModem, CallerWhoLeavesWhileRingingStopsTheRinging) {
    {
        Caller caller = dialIn();
        EXPECT_EQ(device.waitFor(loop, ring), ring);
    }
    EXPECT_EQ(turnsWithNothingDue(), "");  // no call was up: no NO CARRIER
    advanceVirtualClock(2 * ringIntervalMs);
    EXPECT_EQ(turnsWithNothingDue(), "");
    Caller next = dialIn();
    ASSERT_NO_FATAL_FAILURE(answer());
}

TEST_F(TcpModem, EscapeWaitsForItsGuardTimesAndTheCallGoesOn) {
    Caller caller = dialIn();
    ASSERT_NO_FATAL_FAILURE(answer());
    // Right behind other data, "+++" is data.
    advanceVirtualClock(guardMs);
    device.put(*backend, "x+++");
    EXPECT_EQ(readUntil(caller, "x+++"), "x+++");
    advanceVirtualClock(guardMs);
    EXPECT_EQ(turnsWithNothingDue(), "");
    // After silence it is the escape, once a guard time of silence follows, not sooner.
    device.put(*backend, "+++");
    EXPECT_EQ(readUntil(caller, "+++"), "+++");
    advanceVirtualClock(guardMs - 1);
    EXPECT_EQ(turnsWithNothingDue(), "");
    advanceVirtualClock(1);
    EXPECT_EQ(device.waitFor(loop, ok), ok);
    EXPECT_EQ(backend->carrier(), Carrier::present);
    // What the caller sends while the host is in command mode goes nowhere.
    caller.send("while offline");
    EXPECT_TRUE(turnUntil(loop, [&] { return !caller.unreadByModem(); }));
    device.put(*backend, "ATO\r");
    EXPECT_EQ(device.waitFor(loop, connect9600), connect9600);
    caller.send("again");
    EXPECT_EQ(device.waitFor(loop, "again"), "again");
}

TEST_F(TcpModem, DtrDropSendsWhatWasQueuedThenCloses) {
    Caller caller = dialIn(smallSendBuffer);
    ASSERT_NO_FATAL_FAILURE(answer());
    // Far more than the socket holds: at the drop most of it still waits in the modem.
    const std::string goodbye = letters(20000);
    ASSERT_TRUE(device.putAll(loop, *backend, goodbye));
    backend->setModemControl(false, true);
    EXPECT_EQ(device.waitFor(loop, noCarrier), noCarrier);
    EXPECT_EQ(backend->carrier(), Carrier::absent);
    EXPECT_EQ(readToEnd(caller), goodbye);
    backend->setModemControl(true, true);
}

TEST_F(TcpModem, CallerWhoStopsReadingIsCutOffAfterTheLinger) {
    Caller caller = dialIn(smallSendBuffer);
    ASSERT_NO_FATAL_FAILURE(answer());
    const std::string goodbye = letters(20000);
    ASSERT_TRUE(device.putAll(loop, *backend, goodbye));
    backend->setModemControl(false, true);
    EXPECT_EQ(device.waitFor(loop, noCarrier), noCarrier);
    advanceVirtualClock(TcpModemBackend::closeLingerMs - 1);
    turnsWithNothingDue();
    EXPECT_FALSE(caller.modemClosed());
    advanceVirtualClock(1);
    EXPECT_TRUE(turnUntil(loop, [&] { return caller.modemClosed(); }));
    const std::string got = readToEnd(caller);
    EXPECT_LT(got.size(), goodbye.size());
    EXPECT_EQ(got, goodbye.substr(0, got.size()));
}

TEST_F(TcpModem, ClosingThePortSendsTheLastBytes) {
    Caller caller = dialIn();
    ASSERT_NO_FATAL_FAILURE(answer());
    // As the serial driver closes the port: the last bytes queued, then stop.
    device.put(*backend, "goodbye");
    backend->stop();
    EXPECT_EQ(readToEnd(caller), "goodbye");
}

TEST_F(TcpModem, SecondCallerIsBusy) {
    Caller first = dial();
    ASSERT_EQ(device.waitFor(loop, ring), ring);
    Caller second = dial();
    // Its bytes, never read by the line, must not turn the close into a reset.
    second.send("let me in");
    EXPECT_EQ(readToEnd(second), busyText);
    turnsWithNothingDue();
    EXPECT_FALSE(second.wasReset());
    device.put(*backend, "ATA\r");
    EXPECT_EQ(device.waitFor(loop, connect9600), connect9600);
    Caller third = dial();
    EXPECT_EQ(readToEnd(third), busyText);
    first.send("still here");
    EXPECT_EQ(device.waitFor(loop, "still here"), "still here");
}

TEST_F(TcpModem, CallerWhoLeavesGivesNoCarrierAndTheNextCallIsClean) {
    EXPECT_EQ(backend->carrier(), Carrier::absent);
    {
        Caller caller = dialIn();
        ASSERT_NO_FATAL_FAILURE(answer());
        // The carrier is up before the host reads CONNECT.
        EXPECT_EQ(backend->carrier(), Carrier::present);
    }
    EXPECT_EQ(device.waitFor(loop, noCarrier), noCarrier);
    EXPECT_EQ(backend->carrier(), Carrier::absent);
    // A hundred callers who ring and leave at once.
    for (int i = 0; i < 100; ++i)
        dial();
    EXPECT_THAT(device.waitFor(loop, ring), HasSubstr(ring));
    // The host's next command comes a guard time after the call it ended.
    advanceVirtualClock(guardMs);
    Caller caller = dial();
    ASSERT_NO_FATAL_FAILURE(answer());
    caller.send("clean");
    EXPECT_EQ(device.waitFor(loop, "clean"), "clean");
}

TEST_F(TcpModem, FloodBeforeAnswerIsDropped) {
    Caller caller = dialIn();
    ASSERT_EQ(device.waitFor(loop, ring), ring);
    sendAll(caller, std::string(1 << 20, 'x'));
    ASSERT_TRUE(turnUntil(loop, [&] { return !caller.unreadByModem(); }));
    device.put(*backend, "ATA\r");
    EXPECT_EQ(device.waitFor(loop, connect9600), connect9600);
    caller.send("ping");
    EXPECT_EQ(device.waitFor(loop, "ping"), "ping");
}

TEST_F(TcpModem, DataWaitsInTheKernelWhileTheRingIsFull) {
    Caller caller = dialIn();
    ASSERT_NO_FATAL_FAILURE(answer());
    const std::string sent = letters(5000);
    caller.send(sent);
    // The host reads nothing for a while: the ring fills and the rest stays in the kernel.
    ASSERT_TRUE(turnUntil(loop, [&] { return device.receiveRoom() == 0; }));
    for (int i = 0; i < 3; ++i)
        loop.turn(0);
    EXPECT_TRUE(caller.unreadByModem());
    // Gone meanwhile: the host still reads every byte, then the end of the call.
    caller.hangUp();
    EXPECT_EQ(device.waitFor(loop, noCarrier), sent + noCarrier);
}

TEST_F(TcpModem, EveryByteValueCrossesBothWays) {
    Caller caller = dialIn();
    ASSERT_NO_FATAL_FAILURE(answer());
    std::string all;
    for (int i = 0; i < 5000; ++i)
        all.push_back(static_cast<char>((i * 37) % 256));
    // More than the receive ring holds: the rest waits in the kernel until the host reads.
    sendAll(caller, all);
    EXPECT_EQ(device.waitFor(loop, all), all);
    // More than the transmit ring holds: the host waits for room as it puts.
    ASSERT_TRUE(device.putAll(loop, *backend, all));
    EXPECT_EQ(readUntil(caller, all), all);
    caller.hangUp();
    EXPECT_EQ(device.waitFor(loop, noCarrier), noCarrier);
    EXPECT_EQ(backend->carrier(), Carrier::absent);
}

TEST_F(TcpModem, PortTakenGivesAClearFailure) {
    FakeLineDevice other;
    const int port = backend->boundPort();
    TcpModemBackend second(loop, "127.0.0.1", port, true);
    EXPECT_FALSE(second.start(other));
    EXPECT_EQ(second.failure(),
              "bind 127.0.0.1:" + std::to_string(port) + ": Address already in use");
    TcpModemBackend nowhere(loop, "no.such.host.invalid", 2323, true);
    EXPECT_FALSE(nowhere.start(other));
    EXPECT_EQ(nowhere.failure().rfind("getaddrinfo no.such.host.invalid: ", 0), 0u)
        << nowhere.failure();
}

class TelnetModem : public TcpModem {
  protected:
    bool telnetMode() const override { return true; }
};

TEST_F(TelnetModem, CallNegotiatesAndEscapesIac) {
    const std::string offer =
        bytes({255, 251, 1, 255, 251, 3, 255, 253, 3, 255, 251, 0, 255, 253, 0});
    Caller caller = dialIn();
    EXPECT_EQ(readUntil(caller, offer), offer);
    caller.send(bytes({255, 253, 1, 255, 253, 3, 255, 251, 3, 255, 253, 0, 255, 251, 0}));
    ASSERT_NO_FATAL_FAILURE(answer());
    caller.send(bytes({'a', 255, 255, 'b', 255, 253, 24}));
    EXPECT_EQ(device.waitFor(loop, "b"), bytes({'a', 255, 'b'}));
    EXPECT_EQ(readUntil(caller, bytes({255, 252, 24})), bytes({255, 252, 24}));
    device.put(*backend, bytes({'c', 255, 'd'}));
    EXPECT_EQ(readUntil(caller, "d"), bytes({'c', 255, 255, 'd'}));
    // Half a command, and gone.
    caller.send(bytes({255, 250, 24}));
    caller.hangUp();
    EXPECT_EQ(device.waitFor(loop, noCarrier), noCarrier);
    // For a guard time after a caller left, the modem takes nothing from the host.
    advanceVirtualClock(guardMs);
    Caller next = dialIn();
    EXPECT_EQ(readUntil(next, offer), offer);
    ASSERT_NO_FATAL_FAILURE(answer());
    next.send(bytes({'e', 255, 255}));
    EXPECT_EQ(device.waitFor(loop, bytes({255})), bytes({'e', 255}));
}

// A caller who hangs up and dials again before the modem's next turn.
struct RedialCase {
    const char* name;
    bool answered;  // the first call was up, not only ringing
};

class TcpModemRedial : public TcpModem, public testing::WithParamInterface<RedialCase> {};

TEST_P(TcpModemRedial, QuickRedialIsNotBusy) {
    Caller first = dial();
    if (GetParam().answered) {
        ASSERT_NO_FATAL_FAILURE(answer());
    } else {
        ASSERT_EQ(device.waitFor(loop, ring), ring);
    }
    // The modem has found the caller's socket empty, as it has by the time anyone redials.
    EXPECT_EQ(turnsWithNothingDue(), "");
    first.hangUp();
    Caller again = dial();
    std::string host;
    turnUntil(loop, [&] {
        host += device.take();
        again.read();
        return host.find(ring) != std::string::npos || again.ended;
    });
    EXPECT_EQ(host, (GetParam().answered ? noCarrier : "") + ring);
    EXPECT_EQ(again.got, "");
    EXPECT_FALSE(again.ended);
}

INSTANTIATE_TEST_SUITE_P(TcpModem, TcpModemRedial,
                         testing::Values(RedialCase{"WhileRinging", false},
                                         RedialCase{"AfterAnAnsweredCall", true}),
                         [](const testing::TestParamInfo<RedialCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

// The modem with nothing to do: a turn sleeps until its own limit or the modem's next
// deadline, whichever comes first, and never spins.
enum class AtRest {
    waitingForACall,
    ringing,
    nextRingDue,
    callerReadingTheMenu,
    receiveRingFull,
    callerLeftWhileTheRingIsFull,
    busyCallerNotHangingUp,
};

struct RestCase {
    const char* name;
    AtRest situation;
    int limitMs;     // each turn's own limit
    int expectedMs;  // how long a turn sleeps
};

// The ring this long ahead on the virtual clock, the one case that needs it.
constexpr int ringAheadMs = 40;

class TcpModemAtRest : public TcpModem, public testing::WithParamInterface<RestCase> {
  protected:
    // The real clock, as the host runs, unless a deadline must be placed near.
    bool onVirtualClock() const override { return GetParam().situation == AtRest::nextRingDue; }

    void arrange() {
        const AtRest situation = GetParam().situation;
        if (situation == AtRest::waitingForACall) return;
        caller.emplace(dialIn());
        ASSERT_EQ(device.waitFor(loop, ring), ring);
        switch (situation) {
            case AtRest::nextRingDue:
                advanceVirtualClock(ringIntervalMs - ringAheadMs);
                break;
            case AtRest::busyCallerNotHangingUp:
                busy.emplace(dialIn());
                EXPECT_EQ(readToEnd(*busy), busyText);
                break;
            case AtRest::callerReadingTheMenu:
                device.put(*backend, "ATA\r");
                ASSERT_EQ(device.waitFor(loop, connect9600), connect9600);
                device.put(*backend, "menu\r\n");
                EXPECT_EQ(readUntil(*caller, "\n"), "menu\r\n");
                break;
            case AtRest::receiveRingFull:
            case AtRest::callerLeftWhileTheRingIsFull:
                device.put(*backend, "ATA\r");
                ASSERT_EQ(device.waitFor(loop, connect9600), connect9600);
                caller->send(letters(3000));
                ASSERT_TRUE(turnUntil(loop, [&] { return device.receiveRoom() == 0; }));
                if (situation == AtRest::callerLeftWhileTheRingIsFull) caller->hangUp();
                break;
            default:
                break;
        }
    }

    std::optional<Caller> caller;
    std::optional<Caller> busy;
};

TEST_P(TcpModemAtRest, TurnSleepsUntilItsLimitOrTheNextDeadline) {
    ASSERT_NO_FATAL_FAILURE(arrange());
    const double sleptMs = medianTurnMs(loop, GetParam().limitMs);
    // Slower is allowed, for a loaded machine; much faster means the loop spins.
    EXPECT_GE(sleptMs, GetParam().expectedMs * 0.75);
    EXPECT_LE(sleptMs, GetParam().expectedMs + 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    TcpModem, TcpModemAtRest,
    testing::Values(RestCase{"WaitingForACall", AtRest::waitingForACall, 100, 100},
                    RestCase{"Ringing", AtRest::ringing, 100, 100},
                    RestCase{"NextRingDue", AtRest::nextRingDue, 3000, ringAheadMs},
                    RestCase{"CallerReadingTheMenu", AtRest::callerReadingTheMenu, 100, 100},
                    RestCase{"ReceiveRingFull", AtRest::receiveRingFull, 100, 100},
                    RestCase{"CallerLeftWhileTheRingIsFull", AtRest::callerLeftWhileTheRingIsFull,
                             100, 100},
                    RestCase{"BusyCallerNotHangingUp", AtRest::busyCallerNotHangingUp, 100, 100}),
    [](const testing::TestParamInfo<RestCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

}  // namespace
