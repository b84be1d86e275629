// The engine's sender and receiver against each other over a faulty simulated line.
//
// Whatever the line does, a transfer either ends with the receiver holding the file
// exactly (up to the padding of the last block) or fails with a code; the receiver never
// writes a block twice or out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "xmodem/memory_file.h"
#include "xmodem/sim_link.h"

namespace {

struct RunResult {
    int sendResult;
    int receiveResult;
    std::vector<uint8_t> received;
    std::vector<size_t> writeSizes;
    int faults;
    int64_t virtualMs;
};

RunResult runTransfer(uint64_t seed, const std::vector<uint8_t>& data, int blockLength,
                      const LineFaults& dataFaults, const LineFaults& replyFaults) {
    SimLink link(seed, dataFaults, replyFaults);
    MemoryXferFile source(data);
    MemoryXferFile target;
    RunResult run{};
    std::thread sender([&] {
        link.bindThisThread(0);
        run.sendResult = xmodemSend(blockLength, &source, &link);
        link.finish();
    });
    link.bindThisThread(1);
    run.receiveResult = xmodemReceive(&target, &link);
    link.finish();
    sender.join();
    run.received = target.contents;
    run.writeSizes = target.writeSizes;
    run.faults = link.faultsInjected();
    run.virtualMs = link.now();
    return run;
}

std::vector<uint8_t> randomData(uint64_t seed, size_t size) {
    std::mt19937_64 random(seed);
    std::vector<uint8_t> data(size);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    return data;
}

std::vector<uint8_t> padded(std::vector<uint8_t> data, size_t blockLength) {
    size_t blocks = data.size() / blockLength + 1;  // a full last block is followed by padding
    data.resize(blocks * blockLength, ctlPad);
    return data;
}

TEST(FaultLink, CleanLineDeliversEveryModeExactly) {
    for (int blockLength : {128, 1024}) {
        for (bool checksum : {false, true}) {
            LineFaults replies;
            replies.dropCrcCalls = checksum;
            std::vector<uint8_t> data = randomData(blockLength, 5000);
            RunResult run = runTransfer(1, data, blockLength, LineFaults{}, replies);
            EXPECT_EQ(run.sendResult, 0);
            EXPECT_EQ(run.receiveResult, 0);
            EXPECT_EQ(run.received, padded(data, blockLength));
        }
    }
}

// Codes a faulty line may end a transfer with, on either side.
bool isLineFailure(int code) {
    switch (code) {
        case resultReceiverCancelled:
        case resultSenderCancelled:
        case resultAckTimeout:
        case resultStartTimeout:
        case resultSohTimeout:
        case resultFinalAckTimeout:
        case resultInvalidChar:
        case resultOutOfSequence:
        case resultCharError:
            return true;
        default:
            return false;
    }
}

TEST(FaultLink, FaultsNeverCorruptTheFileOrEndInFalseSuccess) {
    int successes = 0;
    int failures = 0;
    int faults = 0;
    const int runs = 120;
    for (int seed = 1; seed <= runs; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        const int blockLength = seed % 2 == 0 ? 1024 : 128;
        const bool checksum = seed % 3 == 0;
        const size_t size = random() % 9000;
        std::vector<uint8_t> data = randomData(seed * 7919, size);

        LineFaults dataFaults;  // what the sender puts on the line
        dataFaults.dropByte = 0.0004;
        dataFaults.corruptByte = 0.0004;
        dataFaults.damagedFlag = 0.0002;
        dataFaults.stallByte = 0.0002;
        dataFaults.stallMs = 15000;
        dataFaults.duplicateFrame = 0.03;
        dataFaults.checkBytes = checksum ? 1 : 2;
        LineFaults replyFaults;  // the receiver's answers: lost, late
        replyFaults.dropByte = 0.04;
        replyFaults.stallByte = 0.01;
        replyFaults.stallMs = 15000;
        replyFaults.dropCrcCalls = checksum;

        RunResult run = runTransfer(seed, data, blockLength, dataFaults, replyFaults);
        faults += run.faults;
        const std::vector<uint8_t> expected = padded(data, blockLength);

        // Whatever happened, the file holds a prefix of the blocks, each written once.
        ASSERT_LE(run.received.size(), expected.size());
        EXPECT_TRUE(std::equal(run.received.begin(), run.received.end(), expected.begin()));
        for (size_t written : run.writeSizes)
            EXPECT_EQ(written, static_cast<size_t>(blockLength));

        // Success on either side means the whole file arrived. (The receiver can miss
        // the sender's last EOT, and the sender the receiver's last ACK: the other side
        // then fails although the file is complete.)
        if (run.receiveResult == 0 || run.sendResult == 0) {
            EXPECT_EQ(run.received, expected)
                << "send " << run.sendResult << ", receive " << run.receiveResult;
        }
        if (run.receiveResult == 0) {
            ++successes;
        } else {
            ++failures;
            EXPECT_TRUE(isLineFailure(run.receiveResult)) << run.receiveResult;
        }
        if (run.sendResult != 0) {
            EXPECT_TRUE(isLineFailure(run.sendResult)) << run.sendResult;
        }
    }
    // The line really was faulty, and the engines mostly got through it.
    EXPECT_GT(faults, runs);
    EXPECT_GT(successes, runs * 3 / 4);
    std::printf("fault runs: %d succeeded, %d failed, %d faults injected\n", successes, failures,
                faults);
}

}  // namespace
