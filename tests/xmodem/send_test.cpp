// The sender against a scripted receiver on a virtual clock.
#include <gtest/gtest.h>

#include "xmodem/memory_file.h"
#include "xmodem/outcome_case.h"
#include "xmodem/scripted_line.h"

namespace {

// Plays the receiver: cuts what the sender puts on the line into frames and answers each
// block and each EOT from a script (ACK when the script has nothing more).
struct ScriptedReceiver {
    ScriptedLine* line = nullptr;  // where its replies go
    bool crc = true;
    std::vector<std::vector<uint8_t>> frames;  // every block transmission, in order
    int eotCount = 0;
    std::deque<std::vector<LineEvent>> blockReplies;
    std::deque<std::vector<LineEvent>> eotReplies;
    std::vector<uint8_t> current;
    size_t remaining = 0;

    void reply(std::deque<std::vector<LineEvent>>& script) {
        if (script.empty()) {
            line->queue({ctlAck});
            return;
        }
        for (const LineEvent& event : script.front())
            line->incoming.push_back(event);
        script.pop_front();
    }
    void take(uint8_t byte) {
        if (remaining == 0) {
            if (byte == ctlSoh || byte == ctlStx) {
                current.assign(1, byte);
                remaining = 2 + (byte == ctlStx ? 1024 : 128) + (crc ? 2 : 1);
            } else if (byte == ctlEot) {
                ++eotCount;
                reply(eotReplies);
            }
            return;
        }
        current.push_back(byte);
        if (--remaining == 0) {
            frames.push_back(current);
            reply(blockReplies);
        }
    }
};

std::vector<LineEvent> events(std::initializer_list<int> bytes) {
    std::vector<LineEvent> list;
    for (int byte : bytes)
        list.push_back({byte, false});
    return list;
}

class SendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        line.reset();
        peer = ScriptedReceiver{};
        peer.line = &line;
        line.reactor = [this](uint8_t byte) { peer.take(byte); };
        line.silence();  // the purge before the start wait
        sentBeforeWaitSent = SIZE_MAX;
    }
    void start(int startByte) {
        peer.crc = startByte == 'C';
        line.queue({startByte});
    }
    // recordWaitSent: notes how much had been sent when the sender waited for the port.
    int send(int blockLength, bool recordWaitSent = false) {
        if (recordWaitSent) line.onWaitSent = [this] { sentBeforeWaitSent = line.sent.size(); };
        return xmodemSend(blockLength, &file, &line);
    }
    ScriptedLine line;
    ScriptedReceiver peer;
    MemoryXferFile file;
    size_t sentBeforeWaitSent = SIZE_MAX;
};

// Every frame is well formed: header, number, complement, data, block check.
void expectWellFormed(const std::vector<uint8_t>& frame, uint8_t number, bool crc) {
    size_t length = frame[0] == ctlStx ? 1024 : 128;
    ASSERT_EQ(frame.size(), 3 + length + (crc ? 2 : 1));
    EXPECT_EQ(frame[1], number);
    EXPECT_EQ(frame[2], 255 - number);
    std::vector<uint8_t> data(frame.begin() + 3, frame.begin() + 3 + length);
    EXPECT_EQ(frame, makeFrame(number, data, crc));
}

struct SendShape {
    int startByte;
    int blockLength;
    size_t fileSize;
    int blocks;
};

class SendShapeTest : public SendTest, public ::testing::WithParamInterface<SendShape> {};

TEST_P(SendShapeTest, FileIsCutIntoNumberedBlocksPaddedWithCtrlZ) {
    const SendShape& c = GetParam();
    std::vector<uint8_t> data(c.fileSize);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    file = MemoryXferFile(data);
    start(c.startByte);

    EXPECT_EQ(send(c.blockLength, true), 0);
    const size_t length = c.blockLength == 1024 ? 1024 : 128;
    ASSERT_EQ(peer.frames.size(), static_cast<size_t>(c.blocks));
    std::vector<uint8_t> received;
    for (size_t i = 0; i < peer.frames.size(); ++i) {
        const std::vector<uint8_t>& frame = peer.frames[i];
        EXPECT_EQ(frame[0], length == 1024 ? ctlStx : ctlSoh);
        expectWellFormed(frame, static_cast<uint8_t>(i + 1), c.startByte == 'C');
        received.insert(received.end(), frame.begin() + 3, frame.begin() + 3 + length);
    }
    std::vector<uint8_t> padded = data;
    padded.resize(c.blocks * length, ctlPad);
    EXPECT_EQ(received, padded);
    EXPECT_EQ(line.statusCalls.back().text, "Transmission Successful");
    EXPECT_EQ(line.statusCalls[line.statusCalls.size() - 2].bytes,
              static_cast<int32_t>(c.blocks * length));
    EXPECT_EQ(peer.eotCount, 1);
    // The port was drained before the first EOT, after the last block.
    EXPECT_EQ(sentBeforeWaitSent, line.sent.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SendShapeTest,
                         ::testing::Values(SendShape{'C', 128, 300, 3},
                                           SendShape{ctlNak, 128, 256, 3},
                                           SendShape{'C', 128, 0, 1}, SendShape{ctlNak, 1024, 1, 1},
                                           SendShape{'C', 1024, 1024, 2},
                                           SendShape{ctlNak, 1024, 1025, 2},
                                           SendShape{'C', 77, 129, 2}),
                         // Crc128Blocks300Bytes: the receiver's mode, block length, file size.
                         [](const ::testing::TestParamInfo<SendShape>& paramInfo) {
                             const SendShape& shape = paramInfo.param;
                             return std::string(shape.startByte == 'C' ? "Crc" : "Checksum") +
                                    std::to_string(shape.blockLength) + "Blocks" +
                                    std::to_string(shape.fileSize) + "Bytes";
                         });

TEST_F(SendTest, BlockNumbersGoPast255) {
    file = MemoryXferFile(std::vector<uint8_t>(300 * 128, 0x55));
    start('C');
    EXPECT_EQ(send(128), 0);
    ASSERT_EQ(peer.frames.size(), 301u);
    EXPECT_EQ(peer.frames[254][1], 255);
    EXPECT_EQ(peer.frames[255][1], 0);
    EXPECT_EQ(peer.frames[256][1], 1);
}

TEST_F(SendTest, TenNaksThenAckSucceedsElevenNaksCancel) {
    file = MemoryXferFile(std::vector<uint8_t>(10, 1));
    start('C');
    for (int i = 0; i < 10; ++i)
        peer.blockReplies.push_back(events({ctlNak}));
    EXPECT_EQ(send(128), 0);
    EXPECT_EQ(peer.frames.size(), 11u);
    std::vector<std::string> messages = line.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Block NAK Received"), 10);

    SetUp();
    file = MemoryXferFile(std::vector<uint8_t>(10, 1));
    start('C');
    for (int i = 0; i < 11; ++i)
        peer.blockReplies.push_back(events({ctlNak}));
    EXPECT_EQ(send(128), 8);
    EXPECT_EQ(peer.frames.size(), 11u);
    EXPECT_EQ(line.statusCalls.back().text, "Timed out waiting for data pack ACK");
    EXPECT_TRUE(line.sentEndsWithCancel());
}

TEST_F(SendTest, SilenceAfterEachTransmissionGivesUpAfterElevenTries) {
    start(ctlNak);
    for (int i = 0; i < 11; ++i)
        peer.blockReplies.push_back(events({-1}));
    EXPECT_EQ(send(128), 8);
    EXPECT_EQ(peer.frames.size(), 11u);
    EXPECT_EQ(std::count(line.expiredTimeouts.begin(), line.expiredTimeouts.end(), 10000), 11);
    EXPECT_TRUE(line.sentEndsWithCancel());
}

TEST_F(SendTest, NoiseAndDamagedBytesInPlaceOfTheAckAreIgnored) {
    start('C');
    std::vector<LineEvent> noisy;
    for (int i = 0; i < 200; ++i)
        noisy.push_back({'x', false});
    noisy.push_back({ctlCan, false});  // a single CAN is not a cancel
    noisy.push_back({ctlAck, true});   // damaged: not taken as the ACK
    noisy.push_back({ctlAck, false});
    peer.blockReplies.push_back(noisy);
    EXPECT_EQ(send(128), 0);
    EXPECT_EQ(peer.frames.size(), 1u);
    std::vector<std::string> messages = line.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Received character error"),
              messages.end());
}

TEST_F(SendTest, TwoCansAmongTheRepliesToOneTransmissionCancel) {
    start('C');
    peer.blockReplies.push_back(events({ctlCan, 'x', ctlCan}));
    EXPECT_EQ(send(128), 3);
    EXPECT_EQ(line.statusCalls.back().text, "Receiver cancelled the transfer");
    EXPECT_TRUE(line.sentEndsWithCancel());
}

TEST_F(SendTest, EotIsRepeatedForEveryNakAndEndsOnAck) {
    start('C');
    for (int i = 0; i < 5; ++i)
        peer.eotReplies.push_back(events({ctlNak}));
    peer.eotReplies.push_back({{ctlAck, true}});  // a damaged ACK is not enough
    EXPECT_EQ(send(128), 0);
    EXPECT_EQ(peer.eotCount, 7);
}

TEST_F(SendTest, SilenceAfterEotIsAFinalAckTimeout) {
    start('C');
    peer.eotReplies.push_back(events({-1}));
    EXPECT_EQ(send(128), 12);
    EXPECT_EQ(line.expiredTimeouts.back(), 60000);
    EXPECT_EQ(line.statusCalls.back().text, "Timed out waiting for final ACK");
    EXPECT_FALSE(line.sentEndsWithCancel());
}

// The start wait: which bytes start, which cancel, which run out.
class SendStartTest : public SendTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SendStartTest, EndsOrStartsAsDue) {
    const OutcomeCase& c = GetParam();
    c.script(line);
    EXPECT_EQ(send(1024), c.result);
    EXPECT_EQ(line.statusCalls.back().text, c.message);
    EXPECT_EQ(line.sentEndsWithCancel(), c.cancels);
}

INSTANTIATE_TEST_SUITE_P(
    Start, SendStartTest,
    ::testing::Values(OutcomeCase{"CanThenNak",
                                  [](ScriptedLine& line) {
                                      line.queue({ctlCan, ctlNak});
                                  },
                                  0, "Transmission Successful", false},
                      OutcomeCase{"CanCan",
                                  [](ScriptedLine& line) {
                                      line.queue({ctlCan, ctlCan});
                                  },
                                  3, "Receiver cancelled the transfer", true},
                      OutcomeCase{"CanOtherCanThenC",
                                  [](ScriptedLine& line) {
                                      // 'C' last: the scripted receiver's own CRC mode.
                                      line.queue({ctlCan, 'x', ctlCan, 'C'});
                                  },
                                  0, "Transmission Successful", false},
                      OutcomeCase{"TenUnexpectedBytes",
                                  [](ScriptedLine& line) {
                                      line.queue({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 'C'});
                                  },
                                  9, "Timed out waiting for initial NAK", false},
                      OutcomeCase{"AMinuteOfSilence", [](ScriptedLine&) {}, 9,
                                  "Timed out waiting for initial NAK", true},
                      OutcomeCase{"DamagedStartByte", [](ScriptedLine& line) { line.damaged('C'); },
                                  18, "Received character error", true}),
    outcomeName);

// The purge before the start wait keeps discarding, but a 'C' or NAK read last before the
// line went quiet is the receiver's call: a receiver started at once is answered at once.
// Anything else read last, or nothing, leaves the start to the start wait, as for a caller
// who starts by hand. A purge that never finds its quiet second gives up after ten seconds.
struct PurgeStartCase {
    const char* name;
    std::vector<uint8_t> beforeQuiet;  // what the purge reads
    std::vector<uint8_t> afterQuiet;   // what the start wait then finds
    int result;
    bool crc;  // the blocks' check
};

class SendPurgeStartTest : public SendTest, public ::testing::WithParamInterface<PurgeStartCase> {};

TEST_P(SendPurgeStartTest, StartsFromTheLastByteBeforeTheQuietSecond) {
    const PurgeStartCase& c = GetParam();
    line.incoming.clear();
    line.queue(c.beforeQuiet);
    line.silence();
    line.queue(c.afterQuiet);
    peer.crc = c.crc;
    file = MemoryXferFile(std::vector<uint8_t>(200, 5));

    EXPECT_EQ(send(128), c.result);
    ASSERT_EQ(peer.frames.size(), 2u);
    expectWellFormed(peer.frames[0], 1, c.crc);
    // Only the purge's quiet second went by before the first block.
    EXPECT_EQ(line.expiredTimeouts, std::vector<int32_t>{1000});
}

INSTANTIATE_TEST_SUITE_P(
    Purge, SendPurgeStartTest,
    ::testing::Values(
        PurgeStartCase{"CrcCallHeard", {'C'}, {}, 0, true},
        PurgeStartCase{"NakHeard", {ctlNak}, {}, 0, false},
        PurgeStartCase{"CallsAfterNoiseLastOneCounts", {'x', ctlNak, 'C'}, {}, 0, true},
        PurgeStartCase{"CallThenOtherByteWaitsForTheStart", {'C', 'x'}, {ctlNak}, 0, false},
        PurgeStartCase{"NothingHeardWaitsForTheStart", {}, {'C'}, 0, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SendTest, PurgeThatNeverGoesQuietGivesUpAfterTenSeconds) {
    line.incoming.clear();
    line.trickle(std::vector<uint8_t>(30, 'C'), 900);
    EXPECT_EQ(send(128), 9);
    EXPECT_EQ(line.nowMs, 10000);
    EXPECT_TRUE(peer.frames.empty());
    EXPECT_EQ(line.statusCalls.back().text, "Timed out waiting for initial NAK");
    EXPECT_TRUE(line.sentEndsWithCancel());
}

TEST_F(SendTest, ReadErrorCancels) {
    file = MemoryXferFile(std::vector<uint8_t>(1000, 9));
    file.failReadAt = 300;
    start('C');
    EXPECT_EQ(send(128), 6);
    EXPECT_EQ(peer.frames.size(), 2u);  // the two whole blocks before the failure
    EXPECT_EQ(line.statusCalls.back().text, "Error reading the file");
    EXPECT_TRUE(line.sentEndsWithCancel());
}

TEST_F(SendTest, UserCancelBeforeATransmission) {
    file = MemoryXferFile(std::vector<uint8_t>(1000, 9));
    line.abortAfterChecks = 2;
    start('C');
    EXPECT_EQ(send(128), 5);
    EXPECT_EQ(peer.frames.size(), 2u);
    EXPECT_EQ(line.statusCalls.back().text, "User cancelled the transfer");
    EXPECT_TRUE(line.sentEndsWithCancel());
}

TEST_F(SendTest, LinkDownMidBlockAndAtEot) {
    line.putFailsAfter = 50;
    start('C');
    EXPECT_EQ(send(128), 19);
    EXPECT_EQ(line.statusCalls.back().text, "Modem is not online");

    SetUp();
    line.putFailsAfter = 133;  // the whole block, but not the EOT
    start('C');
    EXPECT_EQ(send(128), 19);
    EXPECT_EQ(peer.frames.size(), 1u);
}

TEST_F(SendTest, NoLinkIsRefusedBeforeAnythingIsRead) {
    file = MemoryXferFile(std::vector<uint8_t>(200, 3));
    EXPECT_EQ(xmodemSend(128, &file, nullptr), resultNullPutByte);
    EXPECT_EQ(file.readPosition, 0u);
}

TEST_F(SendTest, RepliesLeftOverFromAnEarlierBlockAreNotTakenForTheNextOne) {
    // The line delivered block 1 twice, so two ACKs came back; the second must not
    // acknowledge block 2, which the receiver has not seen.
    file = MemoryXferFile(std::vector<uint8_t>(200, 3));
    start('C');
    peer.blockReplies.push_back(events({ctlAck, ctlAck}));
    peer.blockReplies.push_back(events({ctlNak}));
    EXPECT_EQ(send(128), 0);
    EXPECT_EQ(peer.frames.size(), 3u);  // block 2 was sent again after its NAK
    EXPECT_EQ(peer.frames[2][1], 2);
}

}  // namespace
