// Line specs as given on the command line.
#include "platform/line_spec.h"

#include <gtest/gtest.h>

namespace {

TEST(LineSpec, Forms) {
    struct Case {
        const char* spec;
        LineKind kind;
        const char* address;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {defaultLineSpec, LineKind::telnet, "127.0.0.1", 2323, ""},
        {"telnet:2323", LineKind::telnet, "127.0.0.1", 2323, ""},
        {"tcp:0.0.0.0:23", LineKind::tcp, "0.0.0.0", 23, ""},
        {"tcp:[::1]:65535", LineKind::tcp, "::1", 65535, ""},
        {"telnet:localhost:1", LineKind::telnet, "localhost", 1, ""},
        {"/dev/ttyUSB0", LineKind::device, "", 0, "/dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        LineSpec spec;
        std::string error;
        // A spec that fails to parse ends the test, with its error printed.
        ASSERT_TRUE(parseLineSpec(c.spec, spec, error)) << c.spec << ": " << error;
        EXPECT_EQ(spec.kind, c.kind) << c.spec;
        EXPECT_EQ(spec.address, c.address) << c.spec;
        EXPECT_EQ(spec.port, c.port) << c.spec;
        EXPECT_EQ(spec.devicePath, c.path) << c.spec;
    }
}

TEST(LineSpec, Rejected) {
    for (const char* bad : {"", "telnet:", "telnet:0", "tcp:65536", "tcp:12ab", "telnet::23",
                            "ttyS0", "serial:/dev/ttyS0", "tcp:127.0.0.1:"}) {
        LineSpec spec;
        std::string error;
        EXPECT_FALSE(parseLineSpec(bad, spec, error)) << bad;
        // The error must contain the refused spec itself.
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
}

// Each spec builds its own kind of backend, which says why it cannot start.
TEST(LineSpec, BuildsTheNamedBackend) {
    // A device that cannot receive or send, so start should fail before the device is ever used.
    struct NullDevice : LineDevice {
        int receiveRoom() const override { return 0; }
        void receiveByte(uint8_t) override {}
        bool takeByteToSend(uint8_t&) override { return false; }
        bool sendQueueEmpty() const override { return true; }
    } device;
    // Each spec names a backend that cannot start: a missing device path, or a host name that does
    // not resolve.
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/ttyS7", "open /nonexistent/ttyS7: "},
        {"telnet:no.such.host.invalid:2323", "getaddrinfo no.such.host.invalid: "},
        {"tcp:no.such.host.invalid:2323", "getaddrinfo no.such.host.invalid: "},
    };
    for (auto [text, failure] : cases) {
        LineSpec spec;
        std::string error;
        ASSERT_TRUE(parseLineSpec(text, spec, error)) << error;
        // The backend's kind follows the kind parsed from the spec.
        std::unique_ptr<LineBackend> backend = makeLineBackend(spec);
        EXPECT_FALSE(backend->start(device)) << text;
        // Only the start of the failure is fixed; the system's error text follows it.
        EXPECT_EQ(backend->failure().rfind(failure, 0), 0u) << backend->failure();
    }
}

}  // namespace
