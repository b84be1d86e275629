// The receiver against a scripted sender on a virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "xmodem/memory_file.h"
#include "xmodem/outcome_case.h"
#include "xmodem/scripted_line.h"

namespace {

class ReceiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        line.silence();  // the purge before the first call
    }
    int receive() { return xmodemReceive(&file, &line); }
    // The sender's EOT, answered with one ACK.
    void queueEnd() { line.queue({ctlEot}); }
    std::vector<uint8_t> expectSent(std::initializer_list<int> bytes) {
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    ScriptedLine line;
    MemoryXferFile file;
};

TEST_F(ReceiveTest, MixedBlockSizesArriveInOrderAndAreAcknowledgedAfterTheWrite) {
    std::vector<uint8_t> one = blockData(1, 128);
    std::vector<uint8_t> two = blockData(2, 1024);
    line.queue(makeFrame(1, one, true));
    line.queue(makeFrame(2, two, true));
    queueEnd();

    EXPECT_EQ(receive(), 0);
    std::vector<uint8_t> expected = one;
    expected.insert(expected.end(), two.begin(), two.end());
    EXPECT_EQ(file.contents, expected);
    EXPECT_EQ(file.writeSizes, (std::vector<size_t>{128, 1024}));  // one write per block
    EXPECT_EQ(line.sent, expectSent({'C', ctlAck, ctlAck, ctlAck}));
    ASSERT_GE(line.statusCalls.size(), 3u);
    EXPECT_EQ(line.statusCalls[0].text, "");
    EXPECT_EQ(line.statusCalls[1].blocks, 1);
    EXPECT_EQ(line.statusCalls[2].bytes, 1152);
    EXPECT_EQ(line.messages().back(), "Transmission Successful");
}

TEST_F(ReceiveTest, SenderIgnoringCrcCallsGetsTenCallsThenChecksumMode) {
    line.silence(10);
    std::vector<uint8_t> data = blockData(1, 1024);  // STX in checksum mode as well
    line.queue(makeFrame(1, data, false));
    queueEnd();

    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(file.contents, data);
    std::vector<uint8_t> calls(line.sent.begin(), line.sent.begin() + 11);
    std::vector<uint8_t> expected(10, 'C');
    expected.push_back(ctlNak);
    EXPECT_EQ(calls, expected);
    std::vector<int32_t> waits(line.expiredTimeouts.begin() + 1, line.expiredTimeouts.end());
    EXPECT_EQ(waits, std::vector<int32_t>(10, 3000));
    EXPECT_EQ(line.nowMs, 1000 + 30000);
    EXPECT_EQ(line.messages().front(), "Timed out waiting for SOH");
}

// A block damaged in one way is shown with its message, NAKed after a quiet second, not
// written, and taken when it comes again.
struct BadBlockCase {
    const char* name;
    bool crc;
    // Turns a good frame of block 1 into what arrives (silence marks end the script there).
    std::function<void(std::vector<LineEvent>&)> damage;
    const char* message;
};

std::vector<LineEvent> toEvents(const std::vector<uint8_t>& frame) {
    std::vector<LineEvent> events;
    for (uint8_t byte : frame)
        events.push_back({byte, false});
    return events;
}

// The sender stops at index: the byte there times out.
void cutAt(std::vector<LineEvent>& events, size_t index) {
    events.resize(index);
    events.push_back({-1, false});
}

class ReceiveBadBlockTest : public ReceiveTest,
                            public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(ReceiveBadBlockTest, IsNakedAfterAQuietSecondAndTakenWhenResent) {
    const BadBlockCase& c = GetParam();
    if (!c.crc) line.silence(10);
    std::vector<uint8_t> data = blockData(1, 128);
    std::vector<LineEvent> bad = toEvents(makeFrame(1, data, c.crc));
    c.damage(bad);
    for (const LineEvent& event : bad)
        line.incoming.push_back(event);
    line.silence();  // the line goes quiet: the purge ends
    line.queue(makeFrame(1, data, c.crc));
    queueEnd();

    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(file.contents, data);
    std::vector<std::string> messages = line.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end());
    // The bad block was answered with NAK, the good one and the EOT with ACK.
    std::vector<uint8_t> tail(line.sent.end() - 3, line.sent.end());
    EXPECT_EQ(tail, expectSent({ctlNak, ctlAck, ctlAck}));
    EXPECT_EQ(line.statusCalls.back().text, "Transmission Successful");
    int counted = 0;
    for (const StatusCall& call : line.statusCalls)
        counted += call.blocks == 1;
    EXPECT_EQ(counted, 1);
}

const size_t dataStart = 3;
INSTANTIATE_TEST_SUITE_P(
    Damage, ReceiveBadBlockTest,
    ::testing::Values(
        BadBlockCase{"WrongComplement", true, [](auto& e) { e[2].byte = 0x00; },
                     "Block mismatch in packet header"},
        BadBlockCase{"WrongFirstCrcByte", true,
                     [](auto& e) {
                         e[dataStart + 128].byte ^= 0x01;
                         e.pop_back();  // the second byte is never waited for
                     },
                     "CRC is incorrect"},
        BadBlockCase{"WrongSecondCrcByte", true, [](auto& e) { e[dataStart + 129].byte ^= 0x80; },
                     "CRC is incorrect"},
        BadBlockCase{"WrongChecksum", false, [](auto& e) { e[dataStart + 128].byte ^= 0x10; },
                     "Checksum is incorrect"},
        BadBlockCase{"DataByteChanged", true, [](auto& e) { e[dataStart + 5].byte ^= 0x40; },
                     "CRC is incorrect"},
        BadBlockCase{"SilenceForNumber", true, [](auto& e) { cutAt(e, 1); },
                     "Timed out waiting for data - line 432"},
        BadBlockCase{"SilenceForComplement", true, [](auto& e) { cutAt(e, 2); },
                     "Timed out waiting for data - line 444"},
        BadBlockCase{"SilenceForData", true, [](auto& e) { cutAt(e, dataStart + 60); },
                     "Timed out waiting for data - line 469"},
        BadBlockCase{"SilenceForFirstCrcByte", true, [](auto& e) { cutAt(e, dataStart + 128); },
                     "Timed out waiting for data - line 487"},
        BadBlockCase{"SilenceForSecondCrcByte", true, [](auto& e) { cutAt(e, dataStart + 129); },
                     "Timed out waiting for data"},
        BadBlockCase{"SilenceForChecksum", false, [](auto& e) { cutAt(e, dataStart + 128); },
                     "Timed out waiting for data"},
        BadBlockCase{"DamagedDataByte", true, [](auto& e) { e[dataStart + 9].damaged = true; },
                     "Received character error"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ReceiveTest, WrongFirstCrcByteIsRefusedWithoutWaitingForTheSecond) {
    std::vector<uint8_t> frame = makeFrame(1, blockData(1, 128), true);
    frame[dataStart + 128] ^= 0x01;
    frame.pop_back();
    line.queue(frame);
    line.silence();
    line.silence(10);  // then nothing more: the NAK step runs out

    EXPECT_EQ(receive(), 10);
    // After the bad byte only the one-second purge and the NAK waits timed out.
    EXPECT_EQ(line.expiredTimeouts[1], 1000);
    EXPECT_EQ(std::count(line.expiredTimeouts.begin(), line.expiredTimeouts.end(), 2000), 0);
}

TEST_F(ReceiveTest, RepeatedBlockIsAcknowledgedAgainButWrittenAndCountedOnce) {
    std::vector<uint8_t> one = blockData(1, 128);
    line.queue(makeFrame(1, one, true));
    line.queue(makeFrame(1, one, true));  // our ACK was lost
    queueEnd();

    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(file.contents, one);
    EXPECT_EQ(line.sent, expectSent({'C', ctlAck, ctlAck, ctlAck}));
    EXPECT_EQ(line.statusCalls.back().text, "Transmission Successful");
    EXPECT_EQ(line.statusCalls[1].blocks, 1);
    for (const StatusCall& call : line.statusCalls)
        EXPECT_LE(call.blocks, 1);
}

TEST_F(ReceiveTest, BlockNumbersWrapFrom255ToZero) {
    std::vector<uint8_t> expected;
    for (int i = 1; i <= 300; ++i) {
        uint8_t number = static_cast<uint8_t>(i);
        std::vector<uint8_t> data = blockData(number, 128);
        expected.insert(expected.end(), data.begin(), data.end());
        line.queue(makeFrame(number, data, true));
    }
    queueEnd();

    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(file.contents, expected);
}

TEST_F(ReceiveTest, EotBeforeAnyBlockCostsATry) {
    line.queue({ctlEot});
    line.silence();  // the line is purged after a byte that is no block
    std::vector<uint8_t> data = blockData(1, 128);
    line.queue(makeFrame(1, data, true));
    queueEnd();

    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(file.contents, data);
    EXPECT_EQ(line.sent[0], 'C');
    EXPECT_EQ(line.sent[1], 'C');
}

// The end of the file: the first EOT is answered with one ACK and ends the transfer at
// once, whether or not the sender would repeat it.
struct EotCase {
    const char* name;
    std::vector<uint8_t> tail;  // what the sender puts on the line after its last block
};

class ReceiveEotTest : public ReceiveTest, public ::testing::WithParamInterface<EotCase> {};

TEST_P(ReceiveEotTest, FirstEotIsAcknowledgedOnceAndEndsTheTransfer) {
    std::vector<uint8_t> one = blockData(1, 128);
    line.queue(makeFrame(1, one, true));
    line.queue(GetParam().tail);

    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(file.contents, one);
    EXPECT_EQ(line.sent, expectSent({'C', ctlAck, ctlAck}));
    EXPECT_EQ(line.statusCalls.back().text, "Transmission Successful");
    // Nothing was waited for after the EOT: no time-out ran, a repeat stays on the line.
    EXPECT_EQ(line.expiredTimeouts, std::vector<int32_t>{1000});
    EXPECT_EQ(line.incoming.size(), GetParam().tail.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, ReceiveEotTest,
                         ::testing::Values(EotCase{"EotOnce", {ctlEot}},
                                           EotCase{"EotRepeated", {ctlEot, ctlEot}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ReceiveTest, SilenceAfterTheAckCallsForTheBlockWithNak) {
    // Repeating the ACK would acknowledge a block that never came.
    std::vector<uint8_t> one = blockData(1, 128);
    std::vector<uint8_t> two = blockData(2, 128);
    line.queue(makeFrame(1, one, true));
    line.silence();
    line.queue(makeFrame(2, two, true));
    queueEnd();

    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(line.sent, expectSent({'C', ctlAck, ctlNak, ctlAck, ctlAck}));
    EXPECT_EQ(line.expiredTimeouts.back(), 10000);
}

// Outcomes that end the receive, each with its message and, where due, the cancel sequence.
class ReceiveEndingTest : public ReceiveTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ReceiveEndingTest, EndsWithItsCode) {
    const OutcomeCase& c = GetParam();
    c.script(line);
    EXPECT_EQ(receive(), c.result);
    EXPECT_EQ(line.statusCalls.back().text, c.message);
    EXPECT_EQ(line.sentEndsWithCancel(), c.cancels);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReceiveEndingTest,
    ::testing::Values(
        OutcomeCase{"CanCan",
                    [](ScriptedLine& line) {
                        line.queue({ctlCan, ctlCan});
                    },
                    4, "Sender cancelled the transfer", true},
        OutcomeCase{"CanThenOther",
                    [](ScriptedLine& line) {
                        line.queue({ctlCan, 'x'});
                    },
                    13, "Invalid char waiting for SOH", false},
        OutcomeCase{"CanThenSilence", [](ScriptedLine& line) { line.queue({ctlCan}); }, 13,
                    "Invalid char waiting for SOH", false},
        OutcomeCase{"CanAfterABlock",
                    [](ScriptedLine& line) {
                        line.queue(makeFrame(1, blockData(1, 128), true));
                        line.queue({ctlCan, ctlCan});
                    },
                    4, "Sender cancelled the transfer", true},
        OutcomeCase{"FirstBlockNumberedZero",
                    [](ScriptedLine& line) { line.queue(makeFrame(0, blockData(0, 128), true)); },
                    17, "Block out of sequence", true},
        OutcomeCase{"FirstBlockNumberedTwo",
                    [](ScriptedLine& line) { line.queue(makeFrame(2, blockData(2, 128), true)); },
                    17, "Block out of sequence", true},
        OutcomeCase{"BlockSkipped",
                    [](ScriptedLine& line) {
                        line.queue(makeFrame(1, blockData(1, 128), true));
                        line.queue(makeFrame(3, blockData(3, 128), true));
                    },
                    17, "Block out of sequence", true},
        OutcomeCase{"NothingAtAll", [](ScriptedLine&) {}, 10, "Timed out waiting for SOH", false},
        OutcomeCase{"GarbageForever",
                    [](ScriptedLine& line) {
                        for (int i = 0; i < 20; ++i) {
                            line.queue({'?'});
                            line.silence();
                        }
                    },
                    10, "Timed out waiting for SOH", false},
        OutcomeCase{"SenderGoneAfterBadBlock",
                    [](ScriptedLine& line) {
                        line.queue({ctlSoh, 1, 0});  // wrong complement
                        line.silence(11);
                    },
                    10, "Timed out waiting for SOH", false},
        OutcomeCase{"DamagedByteInHandshake", [](ScriptedLine& line) { line.damaged(ctlSoh); }, 18,
                    "Received character error", false},
        OutcomeCase{"UserCancels", [](ScriptedLine& line) { line.abortAfterChecks = 0; }, 5,
                    "User cancelled the transfer", true},
        OutcomeCase{"UserCancelsBetweenBlocks",
                    [](ScriptedLine& line) {
                        line.abortAfterChecks = 1;
                        line.queue(makeFrame(1, blockData(1, 128), true));
                    },
                    5, "User cancelled the transfer", true},
        OutcomeCase{"LinkDownAtTheStart", [](ScriptedLine& line) { line.putFailsAfter = 0; }, 19,
                    "Modem is not online", false},
        OutcomeCase{"LinkDownForTheFinalAck",
                    [](ScriptedLine& line) {
                        line.putFailsAfter = 2;  // 'C' and the block's ACK go out
                        line.queue(makeFrame(1, blockData(1, 128), true));
                        line.queue({ctlEot});
                    },
                    19, "Modem is not online", false}),
    outcomeName);

// A caller who never lets the line go quiet, or whose blocks never get the transfer on,
// cannot hold the line: a purge gives up after ten seconds (as a time-out), and a run of
// eleven bad blocks, or of eleven repeats, with no new block between them ends the
// transfer with the sender told to stop. Ten of either still get through.
struct HeldLineCase {
    const char* name;
    std::function<void(ScriptedLine&)> script;
    int result;
    const char* message;
    bool cancels;
    int64_t endsAtMs;  // the virtual time the receive ends at, -1 when it does not matter
};

std::vector<uint8_t> repeated(uint8_t byte, size_t count) {
    return std::vector<uint8_t>(count, byte);
}

// A block with a wrong complement, and the quiet second that lets its purge end.
void badBlock(ScriptedLine& line) {
    line.queue({ctlSoh, 1, 0});
    line.silence();
}

class ReceiveHeldLineTest : public ReceiveTest,
                            public ::testing::WithParamInterface<HeldLineCase> {};

TEST_P(ReceiveHeldLineTest, EndsAsDue) {
    const HeldLineCase& c = GetParam();
    c.script(line);
    EXPECT_EQ(receive(), c.result);
    EXPECT_EQ(line.statusCalls.back().text, c.message);
    EXPECT_EQ(line.sentEndsWithCancel(), c.cancels);
    if (c.endsAtMs >= 0) {
        EXPECT_EQ(line.nowMs, c.endsAtMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReceiveHeldLineTest,
    ::testing::Values(
        // The set-up's quiet second is used up first, then the trickle starts.
        HeldLineCase{"TrickleBeforeTheFirstCall",
                     [](ScriptedLine& line) {
                         line.incoming.clear();
                         line.trickle(repeated('x', 30), 900);
                     },
                     10, "Timed out waiting for SOH", false, 10000},
        HeldLineCase{"CansTrickledAfterABadBlock",
                     [](ScriptedLine& line) {
                         line.queue({ctlSoh, 1, 0});
                         line.trickle(repeated(ctlCan, 30), 900);
                     },
                     10, "Timed out waiting for SOH", false, 1000 + 10000},
        HeldLineCase{"NoiseTrickledAfterTheAck",
                     [](ScriptedLine& line) {
                         line.queue(makeFrame(1, blockData(1, 128), true));
                         line.trickle(repeated('x', 30), 900);
                     },
                     10, "Timed out waiting for SOH", false, 1000 + 900 + 10000},
        HeldLineCase{"ElevenBadBlocks",
                     [](ScriptedLine& line) {
                         for (int i = 0; i < 11; ++i)
                             badBlock(line);
                     },
                     14, "Block mismatch in packet header", true, -1},
        HeldLineCase{"TenBadBlocksThenTheBlock",
                     [](ScriptedLine& line) {
                         for (int i = 0; i < 10; ++i)
                             badBlock(line);
                         line.queue(makeFrame(1, blockData(1, 128), true));
                         line.queue({ctlEot});
                     },
                     0, "Transmission Successful", false, -1},
        HeldLineCase{"BlockOneRepeatedForever",
                     [](ScriptedLine& line) {
                         for (int i = 0; i < 40; ++i)
                             line.queue(makeFrame(1, blockData(1, 128), true));
                     },
                     17, "Block out of sequence", true, -1},
        HeldLineCase{"TenRepeatsThenTheNextBlock",
                     [](ScriptedLine& line) {
                         for (int i = 0; i < 11; ++i)
                             line.queue(makeFrame(1, blockData(1, 128), true));
                         line.queue(makeFrame(2, blockData(2, 128), true));
                         line.queue({ctlEot});
                     },
                     0, "Transmission Successful", false, -1},
        // A repeat between bad blocks starts their count again, but not the repeats'.
        HeldLineCase{"BadBlocksAndRepeatsTakeTurns",
                     [](ScriptedLine& line) {
                         line.queue(makeFrame(1, blockData(1, 128), true));
                         for (int i = 0; i < 11; ++i) {
                             for (int j = 0; j < 5; ++j)
                                 badBlock(line);
                             line.queue(makeFrame(1, blockData(1, 128), true));
                         }
                     },
                     17, "Block out of sequence", true, -1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ReceiveTest, ShortWriteCancelsWithWriteError) {
    file.writeLimit = 200;
    line.queue(makeFrame(1, blockData(1, 128), true));
    line.queue(makeFrame(2, blockData(2, 128), true));

    EXPECT_EQ(receive(), 7);
    EXPECT_EQ(line.statusCalls.back().text, "Error writing the file");
    EXPECT_TRUE(line.sentEndsWithCancel());
    EXPECT_EQ(file.contents.size(), 200u);  // what was written stays
}

TEST_F(ReceiveTest, NoLinkIsRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(xmodemReceive(&file, nullptr), resultNullPutByte);
    EXPECT_TRUE(file.contents.empty());
}

TEST_F(ReceiveTest, AbortIsAskedPerTryNotDuringABlock) {
    line.queue(makeFrame(1, blockData(1, 128), true));
    queueEnd();
    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(line.abortChecks, 2);  // the 'C' try and the ACK try
}

TEST(ReadBlockHeader, AnyOtherOpenerIsAnInvalidChar) {
    ScriptedLine line;
    XferContext context{};
    context.link = &line;
    EXPECT_EQ(readBlockHeader(&context.block, 'Z', &context), 13);
    EXPECT_EQ(readBlockHeader(&context.block, ctlStx, &context), 0);
    EXPECT_EQ(context.block.length, 1024);
    EXPECT_EQ(readBlockHeader(&context.block, ctlSoh, &context), 0);
    EXPECT_EQ(context.block.length, 128);
}

TEST(Crc16, MatchesThePublishedCheckValue) {
    uint16_t crc = 0;
    for (char c : std::string("123456789"))
        crc = crc16Update(crc, static_cast<uint8_t>(c));
    EXPECT_EQ(crc, 0x31C3);
}

TEST(Crc16, BlockAtATimeAgreesWithByteAtATime) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16Block(0, check, sizeof check), 0x31C3);
    // Every length around the eight-byte stride, and a whole 1K block, from a running CRC.
    std::vector<uint8_t> bytes(1030);
    uint32_t seed = 12345;
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15},
                          size_t{16}, size_t{17}, size_t{128}, size_t{1024}, size_t{1030}}) {
        for (uint16_t start : {uint16_t{0}, uint16_t{0xBEEF}}) {
            uint16_t expected = start;
            for (size_t i = 0; i < length; ++i)
                expected = crc16Update(expected, bytes[i]);
            EXPECT_EQ(crc16Block(start, bytes.data(), length), expected)
                << "length " << length << ", start " << start;
        }
    }
}

}  // namespace
