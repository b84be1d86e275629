// SSH callers who found every node busy keep the SSH line's limits at the front door, on
// the virtual clock: no more than ten wait at once (one more is closed before a byte),
// and one that never asks for a shell is dropped after the login grace.
#include "frontdoor/ssh_busy_callers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "line/fake_line_device.h"
#include "platform/time/clock.h"
#include "ssh/silent_client.h"
#include "support/scratch_directory.h"

namespace {

TEST(SshBusyCallers, TenWaitAtMostAndGoAfterTheLoginGrace) {
    useVirtualClock(1'700'000'000, 0);
    ScratchDirectory scratch{"ssh-busy"};
    EventLoop loop;
    std::string error;
    auto key = std::make_shared<SshHostKey>();
    ASSERT_TRUE(key->load(scratch.at("key"), true, error)) << error;
    SshBusyCallers busy(loop, key);
    ASSERT_TRUE(busy.start());

    // Each caller is one end of a socketpair; the front door has the other.
    auto handOne = [&busy] {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        busy.add(ends[1]);
        return std::make_unique<SilentClient>(ends[0]);
    };
    std::vector<std::unique_ptr<SilentClient>> waiting;
    for (size_t i = 0; i < SshConnections::maxWaiting; ++i)
        waiting.push_back(handOne());
    auto extra = handOne();
    ASSERT_TRUE(turnUntil(loop, [&] { return extra->closed(); }));
    EXPECT_EQ(extra->got(), "");
    EXPECT_EQ(busy.count(), SshConnections::maxWaiting);

    // The waiting ones heard the banner and are kept until the grace is up.
    for (auto& client : waiting) {
        ASSERT_TRUE(turnUntil(loop, [&] {
            return !client->closed() && client->got().find("\r\n") != std::string::npos;
        }));
        EXPECT_EQ(client->got().rfind("SSH-2.0-", 0), 0u) << client->got();
    }
    advanceVirtualClock(SshCaller::loginGraceMs - 1);
    for (int turn = 0; turn < 10; ++turn)
        loop.turn(0);
    EXPECT_EQ(busy.count(), SshConnections::maxWaiting);
    advanceVirtualClock(1);
    ASSERT_TRUE(turnUntil(loop, [&] { return busy.count() == 0; }));
    for (auto& client : waiting)
        EXPECT_TRUE(turnUntil(loop, [&] { return client->closed(); }));
    busy.closeAll();
    useRealClock();
}

}  // namespace
