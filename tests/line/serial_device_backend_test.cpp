// The serial device backend on a pty, with a tiny scripted modem on the master side.
#include "platform/line/serial_device_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "line/fake_line_device.h"

namespace {

// Reads the master side until text has come or the time is up.
std::string readMaster(int master, const std::string& wanted, int timeoutMs = 3000) {
    std::string all;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (all.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        all.append(buffer, static_cast<size_t>(got));
    }
    return all;
}

class SerialPty : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        path = ttyname(slave);
    }
    void TearDown() override {
        close(master);
        close(slave);
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

TEST_F(SerialPty, TalksToAModem) {
    FakeLineDevice device;
    SerialDeviceBackend backend(path);
    backend.setSpeed(2400);
    ASSERT_TRUE(backend.start(device)) << backend.failure();
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B2400);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);

    device.put(backend, "AT\r");
    EXPECT_EQ(readMaster(master, "\r"), "AT\r");
    ASSERT_EQ(write(master, "\r\nOK\r\n", 6), 6);
    EXPECT_EQ(device.waitFor(backend, "OK\r\n"), "\r\nOK\r\n");

    // Every byte value passes both ways.
    std::string all;
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    device.put(backend, all);
    EXPECT_EQ(readMaster(master, all), all);
    ASSERT_EQ(write(master, all.data(), all.size()), 256);
    EXPECT_EQ(device.waitFor(backend, all), all);

    // A pty has no modem lines: no carrier to report, and DTR changes are no-ops.
    EXPECT_EQ(backend.carrier(), Carrier::unknown);
    backend.setModemControl(false, true);
    backend.setModemControl(true, true);
    backend.setSpeed(9600);
    device.put(backend, "ATH0\r");
    EXPECT_EQ(readMaster(master, "\r"), "ATH0\r");
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B9600);
    EXPECT_EQ(backend.failure(), "");
    backend.stop();
    EXPECT_EQ(device.overruns, 0);
}

TEST(SerialDevice, CannotOpen) {
    FakeLineDevice device;
    SerialDeviceBackend missing("/nonexistent/ttyS9");
    EXPECT_FALSE(missing.start(device));
    EXPECT_EQ(missing.failure(), "open /nonexistent/ttyS9: No such file or directory");

    char name[] = "/tmp/line_test_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    SerialDeviceBackend notATty(name);
    EXPECT_FALSE(notATty.start(device));
    EXPECT_EQ(notATty.failure().rfind(std::string("tcgetattr ") + name + ": ", 0), 0u)
        << notATty.failure();
    close(fd);
    unlink(name);
}

}  // namespace
