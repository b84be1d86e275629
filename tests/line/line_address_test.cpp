// Line addresses as given on the command line.
#include "platform/line/line_address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

TEST(LineAddress, Forms) {
    struct Case {
        const char* text;
        LineKind kind;
        const char* listenAddress;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {defaultLineAddress, LineKind::telnet, "127.0.0.1", 2323, ""},
        {"telnet:2323", LineKind::telnet, "127.0.0.1", 2323, ""},
        {"tcp:0.0.0.0:23", LineKind::tcp, "0.0.0.0", 23, ""},
        {"tcp:[::1]:65535", LineKind::tcp, "::1", 65535, ""},
        {"telnet:localhost:1", LineKind::telnet, "localhost", 1, ""},
        {"ssh:2222", LineKind::ssh, "127.0.0.1", 2222, ""},
        {"ssh:[::1]:22", LineKind::ssh, "::1", 22, ""},
        {"/dev/ttyUSB0", LineKind::device, "", 0, "/dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        LineAddress line;
        std::string error;
        // ASSERT stops the whole test at the first form that fails to parse, and the error is
        // printed with it.
        ASSERT_TRUE(parseLineAddress(c.text, line, error)) << c.text << ": " << error;
        EXPECT_EQ(line.kind, c.kind) << c.text;
        EXPECT_EQ(line.listenAddress, c.listenAddress) << c.text;
        EXPECT_EQ(line.port, c.port) << c.text;
        EXPECT_EQ(line.devicePath, c.path) << c.text;
    }
}

TEST(LineAddress, Rejected) {
    for (const char* bad :
         {"", "telnet:", "telnet:0", "tcp:65536", "tcp:12ab", "telnet::23", "ttyS0",
          "serial:/dev/ttyS0", "tcp:127.0.0.1:", "ssh:", "ssh:0", "sftp:22"}) {
        LineAddress line;
        std::string error;
        EXPECT_FALSE(parseLineAddress(bad, line, error)) << bad;
        // Each refusal must quote the text it refused.
        EXPECT_THAT(error, HasSubstr(bad)) << error;
    }
}

// Each line address builds its own kind of backend, which says why it cannot start.
TEST(LineAddress, BuildsTheNamedBackend) {
    // A device with no receive room that never has anything to send: start should fail before the
    // device is ever used.
    struct NullDevice : LineDevice {
        int receiveRoom() const override { return 0; }
        void receiveByte(uint8_t) override {}
        bool takeByteToSend(uint8_t&) override { return false; }
        bool sendQueueEmpty() const override { return true; }
    } device;
    // Each case pairs a line address with the start of the failure it must give: a path that does
    // not exist, and host names that cannot resolve.
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/ttyS7", "open /nonexistent/ttyS7: "},
        {"telnet:no.such.host.invalid:2323", "getaddrinfo no.such.host.invalid: "},
        {"tcp:no.such.host.invalid:2323", "getaddrinfo no.such.host.invalid: "},
    };
    for (auto [text, failure] : cases) {
        LineAddress line;
        std::string error;
        ASSERT_TRUE(parseLineAddress(text, line, error)) << error;
        // makeLineBackend chooses the backend from the parsed kind.
        std::unique_ptr<LineBackend> backend = makeLineBackend(line);
        EXPECT_FALSE(backend->start(device)) << text;
        // rfind(prefix, 0) == 0 tests only the start of the failure; the rest is the system's
        // error text.
        EXPECT_EQ(backend->failure().rfind(failure, 0), 0u) << backend->failure();
    }
}

}  // namespace
