// The serial device backend on the event loop, over a pty whose master side plays the modem.
#include "platform/line/serial_device_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "line/fake_line_device.h"

namespace {

std::string everyByteValue() {
    std::string all;
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    return all;
}

class SerialPty : public testing::Test {
  protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(master, 0) << strerror(errno);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        char name[128];
        ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
        path = name;
        // The test holds the line open too, to read its settings back.
        slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0) << strerror(errno);
        backend = std::make_unique<SerialDeviceBackend>(loop, path);
        ASSERT_TRUE(backend->start(device)) << backend->failure();
    }
    void TearDown() override {
        backend.reset();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
        EXPECT_EQ(device.overruns, 0);
    }

    // The modem's side: reads the master, turning the loop, until wanted has come.
    std::string modemReads(const std::string& wanted) {
        std::string all;
        turnUntil(loop, [&] {
            char buffer[512];
            ssize_t count = 0;
            while ((count = read(master, buffer, sizeof buffer)) > 0)
                all.append(buffer, static_cast<size_t>(count));
            return all.find(wanted) != std::string::npos;
        });
        return all;
    }
    void modemSends(std::string_view text) {
        ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    termios lineSettings() const {
        termios settings{};
        EXPECT_EQ(tcgetattr(slave, &settings), 0);
        return settings;
    }

    EventLoop loop;
    FakeLineDevice device;
    std::unique_ptr<SerialDeviceBackend> backend;
    int master = -1;
    int slave = -1;
    std::string path;
};

TEST_F(SerialPty, OpensRaw8N1AndFollowsTheSpeed) {
    termios settings = lineSettings();
    EXPECT_EQ(cfgetospeed(&settings), B9600);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);

    backend->setSpeed(2400);
    settings = lineSettings();
    EXPECT_EQ(cfgetospeed(&settings), B2400);
    EXPECT_EQ(cfgetispeed(&settings), B2400);
    EXPECT_EQ(backend->failure(), "");

    backend->setSpeed(1234);
    EXPECT_EQ(backend->failure(), "speed 1234 on " + path + ": not a speed the serial port knows");
    settings = lineSettings();
    EXPECT_EQ(cfgetospeed(&settings), B2400);
}

TEST_F(SerialPty, TalksToAModem) {
    device.put(*backend, "AT\r");
    EXPECT_EQ(modemReads("\r"), "AT\r");
    modemSends("\r\nOK\r\n");
    EXPECT_EQ(device.waitFor(loop, "OK\r\n"), "\r\nOK\r\n");

    const std::string all = everyByteValue();
    device.put(*backend, all);
    EXPECT_EQ(modemReads(all), all);
    modemSends(all);
    EXPECT_EQ(device.waitFor(loop, all), all);

    // A pty has no modem lines: no carrier to report, and DTR changes do nothing.
    EXPECT_EQ(backend->carrier(), Carrier::unknown);
    backend->setModemControl(false, true);
    backend->setModemControl(true, true);
    device.put(*backend, "ATH0\r");
    EXPECT_EQ(modemReads("\r"), "ATH0\r");
    EXPECT_EQ(backend->failure(), "");
}

TEST_F(SerialPty, ReadsOnlyWhatTheRingHolds) {
    const std::string sent(3000, 'r');
    modemSends(sent);
    // The host reads nothing for a while: the ring fills and the rest waits in the line's
    // own buffer, all of it.
    const auto waitingInTheLine = [&] {
        int waiting = 0;
        EXPECT_EQ(ioctl(slave, FIONREAD, &waiting), 0);
        return static_cast<size_t>(waiting);
    };
    EXPECT_TRUE(turnUntil(loop, [&] {
        return device.receiveRoom() == 0 &&
               waitingInTheLine() == sent.size() - FakeLineDevice::ringSize;
    }));
    EXPECT_EQ(device.waitFor(loop, sent), sent);
}

TEST_F(SerialPty, DeviceLostDropsTheCarrierAndSaysWhy) {
    close(master);
    master = -1;
    EXPECT_TRUE(turnUntil(loop, [&] { return backend->carrier() == Carrier::absent; }));
    EXPECT_EQ(backend->failure(), "read " + path + ": Input/output error");
    // What the host still sends goes nowhere, without a second complaint.
    device.put(*backend, "ATH0\r");
    EXPECT_TRUE(turnUntil(loop, [&] { return device.sendQueueEmpty(); }));
    EXPECT_EQ(backend->failure(), "read " + path + ": Input/output error");
}

// Waiting for a call on a real line costs no turns: a turn sleeps until its limit.
struct RestCase {
    const char* name;
    bool deviceLost;
};

class SerialPtyAtRest : public SerialPty, public testing::WithParamInterface<RestCase> {};

TEST_P(SerialPtyAtRest, TurnSleepsUntilItsLimit) {
    if (GetParam().deviceLost) {
        close(master);
        master = -1;
        ASSERT_TRUE(turnUntil(loop, [&] { return backend->carrier() == Carrier::absent; }));
    }
    constexpr int limitMs = 100;
    const double sleptMs = medianTurnMs(loop, limitMs);
    // Slower is allowed, for a loaded machine; much faster means the loop spins.
    EXPECT_GE(sleptMs, limitMs * 0.75);
    EXPECT_LE(sleptMs, limitMs + 1000.0);
}

INSTANTIATE_TEST_SUITE_P(SerialPty, SerialPtyAtRest,
                         testing::Values(RestCase{"WaitingForACall", false},
                                         RestCase{"AfterTheDeviceIsLost", true}),
                         [](const testing::TestParamInfo<RestCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

TEST(SerialDevice, CannotOpenSaysWhy) {
    EventLoop loop;
    FakeLineDevice device;
    SerialDeviceBackend missing(loop, "/nonexistent/ttyS9");
    EXPECT_FALSE(missing.start(device));
    EXPECT_EQ(missing.failure(), "open /nonexistent/ttyS9: No such file or directory");

    char name[] = "/tmp/line_test_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    SerialDeviceBackend notATty(loop, name);
    EXPECT_FALSE(notATty.start(device));
    EXPECT_EQ(notATty.failure().rfind(std::string("tcgetattr ") + name + ": ", 0), 0u)
        << notATty.failure();
    close(fd);
    unlink(name);
}

}  // namespace
