// The messages between a front door and its nodes, and a caller's socket riding along
// with one.
#include "frontdoor/node_message.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/line/descriptor_passing.h"

namespace {

TEST(NodeMessage, RoundTripsAndRefusesWhatIsNoMessage) {
    NodeMessage event;
    event.type = NodeMessageType::event;
    event.caller = "Mary Jones";
    event.text = "command: D TIDES.ZIP";
    const std::string bytes = encodeNodeMessage(event);
    NodeMessage decoded;
    ASSERT_TRUE(decodeNodeMessage(bytes.data(), bytes.size(), decoded));
    EXPECT_EQ(decoded.type, NodeMessageType::event);
    EXPECT_EQ(decoded.caller, "Mary Jones");
    EXPECT_EQ(decoded.text, "command: D TIDES.ZIP");

    // A long text is cut to the limit and still decodes.
    event.text.assign(5000, 'x');
    const std::string longBytes = encodeNodeMessage(event);
    EXPECT_EQ(longBytes.size(), nodeMessageLimit);
    ASSERT_TRUE(decodeNodeMessage(longBytes.data(), longBytes.size(), decoded));

    const std::string bad[] = {std::string(), std::string("\x05\x00", 2),
                               std::string("\x09\x00-\x00text", 8),  // no such type
                               std::string("\x06\x00no separator", 14)};
    for (const std::string& b : bad)
        EXPECT_FALSE(decodeNodeMessage(b.data(), b.size(), decoded)) << b.size();
}

TEST(NodeMessage, ACallersSocketRidesAlong) {
    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel), 0);
    int caller[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller), 0);
    NodeMessage message;
    message.type = NodeMessageType::caller;
    message.kind = 2;
    const std::string bytes = encodeNodeMessage(message);
    ASSERT_EQ(sendWithDescriptor(channel[0], bytes.data(), bytes.size(), caller[0]),
              static_cast<ssize_t>(bytes.size()));
    close(caller[0]);  // the sender's copy goes; the socket lives on in the message

    char got[nodeMessageLimit];
    int fd = -1;
    const ssize_t length = receiveWithDescriptor(channel[1], got, sizeof got, fd);
    ASSERT_GT(length, 0);
    ASSERT_GE(fd, 0);
    NodeMessage decoded;
    ASSERT_TRUE(decodeNodeMessage(got, static_cast<size_t>(length), decoded));
    EXPECT_EQ(decoded.kind, 2);
    // The socket received is the caller's: what goes in one end comes out of the other.
    ASSERT_EQ(write(fd, "hi", 2), 2);
    char echo[2];
    ASSERT_EQ(read(caller[1], echo, 2), 2);
    EXPECT_EQ(std::string(echo, 2), "hi");
    // Nothing more waits: a receive finds nothing and never blocks.
    int none = -1;
    EXPECT_EQ(receiveWithDescriptor(channel[1], got, sizeof got, none), -1);
    EXPECT_EQ(none, -1);
    for (int end : {fd, channel[0], channel[1], caller[1]})
        close(end);
}

}  // namespace
