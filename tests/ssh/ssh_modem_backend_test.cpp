// The SSH line on the event loop, with the login grace on the virtual clock: connections
// that never start a call are dropped after it, no more than ten wait at once, and a
// socket handed over is served as one the listener accepted.
#include "ssh/ssh_modem_backend.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "line/fake_line_device.h"
#include "platform/time/clock.h"
#include "ssh/silent_client.h"
#include "support/scratch_directory.h"

namespace {

class SshLine : public ::testing::Test {
  protected:
    void SetUp() override {
        useVirtualClock(1'700'000'000, 0);
        std::string error;
        auto key = std::make_shared<SshHostKey>();
        ASSERT_TRUE(key->load(scratch.at("key"), true, error)) << error;
        backend = std::make_unique<SshModemBackend>(loop, "127.0.0.1", 0, key);
        ASSERT_TRUE(backend->start(device)) << backend->failure();
    }
    void TearDown() override {
        backend.reset();
        useRealClock();
    }
    bool turnUntilConnections(size_t count) {
        return turnUntil(loop, [&] { return backend->connections() == count; });
    }

    ScratchDirectory scratch{"ssh-line"};
    EventLoop loop;
    FakeLineDevice device;
    std::unique_ptr<SshModemBackend> backend;
};

TEST_F(SshLine, SilentConnectionsWaitTenAtMostAndGoAfterTheLoginGrace) {
    std::vector<std::unique_ptr<SilentClient>> waiting;
    for (size_t i = 0; i < SshModemBackend::maxWaiting; ++i) {
        waiting.push_back(SilentClient::connectTo(backend->boundPort()));
        ASSERT_TRUE(turnUntilConnections(i + 1));
    }
    // One more is closed at once, before the host says a word.
    auto extra = SilentClient::connectTo(backend->boundPort());
    ASSERT_TRUE(turnUntil(loop, [&] { return extra->closed(); }));
    EXPECT_EQ(extra->got(), "");
    EXPECT_EQ(backend->connections(), SshModemBackend::maxWaiting);

    // The waiting ones heard the host's banner and are kept until the grace is up.
    for (auto& client : waiting) {
        ASSERT_TRUE(turnUntil(loop, [&] {
            return !client->closed() && client->got().find("\r\n") != std::string::npos;
        }));
        EXPECT_EQ(client->got().rfind("SSH-2.0-", 0), 0u) << client->got();
    }
    advanceVirtualClock(SshCaller::loginGraceMs - 1);
    for (int turn = 0; turn < 10; ++turn)
        loop.turn(0);
    EXPECT_EQ(backend->connections(), SshModemBackend::maxWaiting);
    advanceVirtualClock(1);
    ASSERT_TRUE(turnUntilConnections(0));
    for (auto& client : waiting)
        EXPECT_TRUE(turnUntil(loop, [&] { return client->closed(); }));

    // The line takes new connections again.
    auto next = SilentClient::connectTo(backend->boundPort());
    EXPECT_TRUE(turnUntilConnections(1));
}

TEST_F(SshLine, HandedOverSocketGetsTheHandshake) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    SilentClient client(ends[0]);
    backend->takeCaller(ends[1]);
    EXPECT_EQ(backend->connections(), 1u);
    ASSERT_TRUE(turnUntil(
        loop, [&] { return client.closed() || client.got().find("\r\n") != std::string::npos; }));
    EXPECT_EQ(client.got().rfind("SSH-2.0-", 0), 0u) << client.got();
}

}  // namespace
