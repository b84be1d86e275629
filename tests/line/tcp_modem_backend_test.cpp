// The TCP virtual modem over real loopback sockets, with the host played by a fake device.
#include "platform/line/tcp_modem_backend.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "line/fake_line_device.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using namespace std::chrono_literals;

// A caller's end of the line: a plain socket with timed reads.
class Caller {
  public:
    explicit Caller(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Caller() { hangUp(); }
    void hangUp() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    void send(const std::string& text) {
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // Reads until wanted has arrived, the peer closed, or the time is up.
    std::string readUntil(const std::string& wanted, int timeoutMs = 3000) {
        std::string all;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (wanted.empty() || all.find(wanted) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fd{fd_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                closedByModem = true;
                break;
            }
            all.append(buffer, static_cast<size_t>(got));
        }
        return all;
    }
    // Reads everything until the modem closes the connection.
    std::string readToEnd(int timeoutMs = 3000) { return readUntil("", timeoutMs); }
    int fd() const { return fd_; }

    bool connected = false;
    bool closedByModem = false;

  private:
    int fd_ = -1;
};

std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

class TcpModem : public testing::Test {
  protected:
    void startModem(bool telnet) {
        backend = std::make_unique<TcpModemBackend>("127.0.0.1", 0, telnet);
        ASSERT_TRUE(backend->start(device)) << backend->failure();
        port = backend->boundPort();
        ASSERT_GT(port, 0);
        backend->setSpeed(9600);
        backend->setModemControl(true, true);
        // As the host does: echo off; a short guard time keeps the escape tests quick.
        device.put(*backend, "ATE0V1S0=0S12=5\r");
        ASSERT_THAT(device.waitFor(*backend, "OK"), HasSubstr("OK"));
    }
    // A caller rings and the host answers.
    void answer(Caller& caller) {
        ASSERT_TRUE(caller.connected);
        ASSERT_THAT(device.waitFor(*backend, "RING"), HasSubstr("RING"));
        device.put(*backend, "ATA\r");
        ASSERT_THAT(device.waitFor(*backend, "CONNECT 9600"), HasSubstr("CONNECT 9600"));
    }
    void escape() {
        std::this_thread::sleep_for(200ms);
        device.put(*backend, "+++");
        ASSERT_THAT(device.waitFor(*backend, "OK"), HasSubstr("OK"));
    }
    void TearDown() override {
        if (backend) backend->stop();
        EXPECT_EQ(device.overruns, 0);
    }

    FakeLineDevice device;
    std::unique_ptr<TcpModemBackend> backend;
    int port = 0;
};

TEST_F(TcpModem, RawCallFromRingToHangUp) {
    startModem(false);
    Caller caller(port);
    answer(caller);
    caller.send(bytes({'h', 'i', 255, '\r', 0}));
    EXPECT_EQ(device.waitFor(*backend, bytes({'h', 'i', 255, '\r', 0})),
              bytes({'h', 'i', 255, '\r', 0}));
    device.put(*backend, bytes({'o', 'k', 255, '\r', '\n'}));
    EXPECT_EQ(caller.readUntil("\n"), bytes({'o', 'k', 255, '\r', '\n'}));
    escape();
    device.put(*backend, "last words");
    EXPECT_EQ(device.waitFor(*backend, "never", 100), "");  // command mode: no echo, no reply
    device.put(*backend, "\rATH0\r");
    EXPECT_THAT(device.waitFor(*backend, "OK"), HasSubstr("OK"));
    EXPECT_EQ(caller.readToEnd(), "+++");
    EXPECT_TRUE(caller.closedByModem);
}

TEST_F(TcpModem, EscapeThenBackOnline) {
    startModem(false);
    Caller caller(port);
    answer(caller);
    escape();
    caller.send("while offline");
    device.put(*backend, "ATO\r");
    EXPECT_THAT(device.waitFor(*backend, "CONNECT 9600"), HasSubstr("CONNECT 9600"));
    caller.send("again");
    EXPECT_EQ(device.waitFor(*backend, "again"), "again");
}

TEST_F(TcpModem, DtrDropFlushesThenCloses) {
    startModem(false);
    Caller caller(port);
    answer(caller);
    const std::string goodbye(3000, 'g');  // more than the rings hold
    for (size_t at = 0; at < goodbye.size(); at += 500) {
        device.put(*backend, goodbye.substr(at, 500));
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(50ms);
    backend->setModemControl(false, true);
    EXPECT_EQ(caller.readToEnd(), goodbye);
    EXPECT_TRUE(caller.closedByModem);
    EXPECT_THAT(device.waitFor(*backend, "NO CARRIER"), HasSubstr("NO CARRIER"));
    backend->setModemControl(true, true);
}

TEST_F(TcpModem, ClosingThePortSendsTheLastBytes) {
    startModem(false);
    Caller caller(port);
    answer(caller);
    device.put(*backend, "goodbye");
    backend->setModemControl(false, false);
    backend->stop();
    EXPECT_EQ(caller.readToEnd(), "goodbye");
    EXPECT_TRUE(caller.closedByModem);
}

TEST_F(TcpModem, SecondCallerIsBusy) {
    startModem(false);
    Caller first(port);
    ASSERT_THAT(device.waitFor(*backend, "RING"), HasSubstr("RING"));
    Caller second(port);
    second.send("let me in");
    EXPECT_EQ(second.readToEnd(), busyText);
    EXPECT_TRUE(second.closedByModem);
    device.put(*backend, "ATA\r");
    EXPECT_THAT(device.waitFor(*backend, "CONNECT"), HasSubstr("CONNECT"));
    Caller third(port);
    EXPECT_EQ(third.readToEnd(), busyText);
    first.send("still here");
    EXPECT_EQ(device.waitFor(*backend, "still here"), "still here");
}

TEST_F(TcpModem, CallerWhoLeavesGivesNoCarrierAndTheNextCallIsClean) {
    startModem(false);
    EXPECT_EQ(backend->carrier(), Carrier::absent);
    {
        Caller caller(port);
        answer(caller);
        // The carrier is up before the host reads CONNECT.
        EXPECT_EQ(backend->carrier(), Carrier::present);
    }
    EXPECT_THAT(device.waitFor(*backend, "NO CARRIER"), HasSubstr("NO CARRIER"));
    EXPECT_EQ(backend->carrier(), Carrier::absent);
    // A hundred callers who ring and leave at once.
    for (int i = 0; i < 100; ++i) {
        Caller quick(port);
        ASSERT_TRUE(quick.connected);
    }
    std::this_thread::sleep_for(200ms);
    device.take(*backend);
    Caller caller(port);
    answer(caller);
    caller.send("clean");
    EXPECT_EQ(device.waitFor(*backend, "clean"), "clean");
}

TEST_F(TcpModem, FloodBeforeAnswerIsDropped) {
    startModem(false);
    Caller caller(port);
    ASSERT_THAT(device.waitFor(*backend, "RING"), HasSubstr("RING"));
    const std::string flood(1 << 20, 'x');
    std::thread sender([&] { caller.send(flood); });
    sender.join();
    std::this_thread::sleep_for(300ms);
    device.put(*backend, "ATA\r");
    std::string seen = device.waitFor(*backend, "CONNECT 9600");
    EXPECT_THAT(seen, Not(HasSubstr("x")));
    caller.send("ping");
    EXPECT_EQ(device.waitFor(*backend, "ping"), "ping");
}

TEST_F(TcpModem, DataWaitsInTheKernelWhileTheRingIsFull) {
    startModem(false);
    Caller caller(port);
    answer(caller);
    std::string sent;
    for (int i = 0; i < 5000; ++i)
        sent.push_back(static_cast<char>('a' + i % 26));
    caller.send(sent);
    std::this_thread::sleep_for(200ms);
    // The host read nothing for a while: the ring filled, the rest waited in the kernel.
    const std::string got = device.waitFor(*backend, sent);
    EXPECT_EQ(got, sent);
}

TEST_F(TcpModem, TelnetCall) {
    startModem(true);
    Caller caller(port);
    const std::string offer =
        bytes({255, 251, 1, 255, 251, 3, 255, 253, 3, 255, 251, 0, 255, 253, 0});
    EXPECT_EQ(caller.readUntil(offer), offer);
    caller.send(bytes({255, 253, 1, 255, 253, 3, 255, 251, 3, 255, 253, 0, 255, 251, 0}));
    answer(caller);
    caller.send(bytes({'a', 255, 255, 'b', 255, 253, 24}));
    EXPECT_EQ(device.waitFor(*backend, "b"), bytes({'a', 255, 'b'}));
    EXPECT_EQ(caller.readUntil(bytes({255, 252, 24})), bytes({255, 252, 24}));
    device.put(*backend, bytes({'c', 255, 'd'}));
    EXPECT_EQ(caller.readUntil("d"), bytes({'c', 255, 255, 'd'}));
    // Half a command, and gone.
    caller.send(bytes({255, 250, 24}));
    caller.hangUp();
    EXPECT_THAT(device.waitFor(*backend, "NO CARRIER"), HasSubstr("NO CARRIER"));
    // For a guard time after a caller left, the modem takes nothing from the host.
    std::this_thread::sleep_for(200ms);
    Caller next(port);
    EXPECT_EQ(next.readUntil(offer), offer);
    answer(next);
    next.send(bytes({'e', 255, 255}));
    EXPECT_EQ(device.waitFor(*backend, bytes({255})), bytes({'e', 255}));
}

TEST_F(TcpModem, PortTaken) {
    startModem(false);
    TcpModemBackend second("127.0.0.1", port, true);
    FakeLineDevice other;
    EXPECT_FALSE(second.start(other));
    EXPECT_EQ(second.failure(),
              "bind 127.0.0.1:" + std::to_string(port) + ": Address already in use");
    TcpModemBackend nowhere("no.such.host.invalid", 2323, true);
    EXPECT_FALSE(nowhere.start(other));
    EXPECT_EQ(nowhere.failure().rfind("getaddrinfo no.such.host.invalid: ", 0), 0u)
        << nowhere.failure();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waiting costs nothing: no call, and a caller who hung up while the host's ring is full.
TEST_F(TcpModem, IdleCostsNoCpu) {
    startModem(false);
    double before = cpuSeconds();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(cpuSeconds() - before, 0.05);

    Caller caller(port);
    answer(caller);
    caller.send(std::string(3000, 'z'));
    std::this_thread::sleep_for(200ms);
    caller.hangUp();
    before = cpuSeconds();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(cpuSeconds() - before, 0.05);
    // The host reads on: every byte, then the end of the call.
    std::string got = device.waitFor(*backend, "NO CARRIER");
    EXPECT_EQ(got, std::string(3000, 'z') + "\r\nNO CARRIER\r\n");
}

// The host serving the line from its own waits, as the real host does through idle():
// the thread stands aside, and takes over again when the host is busy elsewhere.
class HostServedTcpModem : public TcpModem {
  protected:
    void SetUp() override {
        startModem(false);
        idleSetService(backend.get());
        // The host always waits with a deadline armed; a past one would not let it sleep.
        idleSetDeadline(clockMillis(now()) + 3600 * 1000);
    }
    void TearDown() override {
        idleDropService(backend.get());
        idleSetDeadline(0);
        TcpModem::TearDown();
    }
    // The host's wait for text: idle() until it has come, or the time is up.
    std::string serveUntil(const std::string& wanted, int timeoutMs = 3000) {
        std::string all;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (all.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
            idle();
            all += device.take(*backend);
        }
        return all;
    }
    void serveFor(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until)
            idle();
    }
    void answerServed(Caller& caller) {
        ASSERT_TRUE(caller.connected);
        ASSERT_THAT(serveUntil("RING"), HasSubstr("RING"));
        device.put(*backend, "ATA\r");
        ASSERT_THAT(serveUntil("CONNECT 9600"), HasSubstr("CONNECT 9600"));
    }
};

TEST_F(HostServedTcpModem, EveryByteValueCrossesBothWaysAndTheHangUpIsSeen) {
    Caller caller(port);
    answerServed(caller);
    std::string all;
    for (int i = 0; i < 5000; ++i)
        all.push_back(static_cast<char>((i * 37) % 256));
    // More than the receive ring holds: the rest waits in the kernel until the host reads.
    caller.send(all);
    EXPECT_EQ(serveUntil(all), all);
    // More than the transmit ring holds, put as the serial driver does while the host waits.
    size_t queued = 0;
    while (queued < all.size()) {
        const size_t piece = std::min<size_t>(700, all.size() - queued);
        device.put(*backend, all.substr(queued, piece));
        queued += piece;
        idle();
    }
    std::string received;
    std::thread reader([&] { received = caller.readUntil(all); });
    serveFor(300ms);
    reader.join();
    EXPECT_EQ(received, all);
    caller.hangUp();
    EXPECT_THAT(serveUntil("NO CARRIER"), HasSubstr("NO CARRIER"));
    EXPECT_EQ(backend->carrier(), Carrier::absent);
}

TEST_F(HostServedTcpModem, BytesQueuedByABusyHostLeaveWithoutItsNextWait) {
    Caller caller(port);
    answerServed(caller);
    serveFor(50ms);
    // The host stops waiting (it is busy elsewhere) right after putting its text.
    const auto putAt = std::chrono::steady_clock::now();
    device.put(*backend, "while the host is busy\r\n");
    EXPECT_EQ(caller.readUntil("\n", 2000), "while the host is busy\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - putAt, 500ms);
    // And what the caller sends reaches the ring with nobody in idle() either.
    caller.send("typed");
    EXPECT_EQ(device.waitFor(*backend, "typed"), "typed");
}

TEST_F(HostServedTcpModem, WaitingForACallCostsNoCpu) {
    double before = cpuSeconds();
    serveFor(1s);
    EXPECT_LT(cpuSeconds() - before, 0.05);
    Caller caller(port);
    answerServed(caller);
    device.put(*backend, "menu\r\n");
    EXPECT_EQ(caller.readUntil("\n"), "menu\r\n");
    before = cpuSeconds();
    serveFor(1s);  // a caller who reads the menu and types nothing
    EXPECT_LT(cpuSeconds() - before, 0.05);
}

}  // namespace
