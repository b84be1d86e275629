// The engine against independent implementations (lrzsz, python3-xmodem), both ways, in
// every mode, over a socket pair, with files of the sizes where block edges fall.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "support/scratch_directory.h"
#include "xmodem/peer_process.h"

namespace {

constexpr int timeDivisor = 4;  // the engine's waits run at a quarter of their length

enum class Direction { engineSends, engineReceives };

struct PeerConfig {
    const char* name;
    Direction direction;
    std::vector<std::string> argv;  // "FILE" stands for the peer's file
    int blockLength;                // engine's block length when it sends
};

// ctest names the source tree; __FILE__ may be relative (a compiler cache rewrites it).
std::string peerScript() {
    const char* source = std::getenv("QUAYSIDE_SOURCE_DIR");
    if (source != nullptr) return std::string(source) + "/tests/xmodem/xmodem_peer.py";
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/xmodem_peer.py";
}

const std::vector<PeerConfig>& peerConfigs() {
    static const std::vector<PeerConfig> configs = {
        {"ToRxChecksum128", Direction::engineSends, {"/usr/bin/rx", "-q", "FILE"}, 128},
        {"ToRxChecksum1K", Direction::engineSends, {"/usr/bin/rx", "-q", "FILE"}, 1024},
        {"ToRxCrc128", Direction::engineSends, {"/usr/bin/rx", "-q", "-c", "FILE"}, 128},
        {"ToRxCrc1K", Direction::engineSends, {"/usr/bin/rx", "-q", "-c", "FILE"}, 1024},
        {"FromSx", Direction::engineReceives, {"/usr/bin/sx", "-q", "FILE"}, 0},
        {"FromSx1K", Direction::engineReceives, {"/usr/bin/sx", "-q", "-k", "FILE"}, 0},
        {"ToPythonCrc",
         Direction::engineSends,
         {"/usr/bin/python3", peerScript(), "recv", "crc", "FILE"},
         1024},
        {"ToPythonChecksum",
         Direction::engineSends,
         {"/usr/bin/python3", peerScript(), "recv", "checksum", "FILE"},
         128},
        {"FromPython",
         Direction::engineReceives,
         {"/usr/bin/python3", peerScript(), "send", "xmodem", "FILE"},
         0},
        {"FromPython1K",
         Direction::engineReceives,
         {"/usr/bin/python3", peerScript(), "send", "xmodem1k", "FILE"},
         0},
    };
    return configs;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(data.data()),
                 static_cast<std::streamsize>(data.size()));
}

struct Transfer {
    int engineResult;
    int peerExit;
    std::vector<uint8_t> received;
};

// Runs one transfer of data between the engine and the peer; the block length the sender
// pads to is returned in *padTo.
Transfer runTransfer(const PeerConfig& config, const std::vector<uint8_t>& data) {
    ScratchDirectory dir("xmodem-interop");
    const std::string peerFile = dir.at("peer.bin");
    const std::string engineFile = dir.at("engine.bin");

    PeerProcess peer;
    peer.workDir = dir.path();
    for (const std::string& arg : config.argv) {
        peer.argv.push_back(arg == "FILE" ? "peer.bin" : arg);
    }
    Transfer transfer{};
    if (config.direction == Direction::engineSends) {
        writeFile(engineFile, data);
        FILE* stream = fopen(engineFile.c_str(), "rb");
        StdioXferFile file(stream);
        // The caller starts the receiver once the host is waiting for it.
        peer.startAfterFirstSilence = true;
        openPeerLink(&peer, timeDivisor);
        transfer.engineResult = xmodemSend(config.blockLength, &file, peerLink());
        fclose(stream);
        closePeerLink(&peer, 20);
        transfer.received = readFile(peerFile);
    } else {
        writeFile(peerFile, data);
        FILE* stream = fopen(engineFile.c_str(), "wb");
        StdioXferFile file(stream);
        openPeerLink(&peer, timeDivisor);
        transfer.engineResult = xmodemReceive(&file, peerLink());
        fclose(stream);
        closePeerLink(&peer, 20);
        transfer.received = readFile(engineFile);
    }
    transfer.peerExit = peer.exitStatus;
    return transfer;
}

std::vector<uint8_t> randomData(size_t size) {
    std::mt19937 random(static_cast<uint32_t>(size) + 1);
    std::vector<uint8_t> data(size);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    return data;
}

class InteropTest : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(InteropTest, FileArrivesWholeUpToCtrlZPadding) {
    const PeerConfig& config = peerConfigs()[std::get<0>(GetParam())];
    const size_t size = std::get<1>(GetParam());
    const std::vector<uint8_t> data = randomData(size);

    Transfer transfer = runTransfer(config, data);

    if (size == 0 && config.direction == Direction::engineReceives) {
        // These senders send an empty file as a lone EOT, which the receiver does not take
        // as an answer to its start calls: the transfer fails and nothing is written.
        EXPECT_NE(transfer.engineResult, 0);
        EXPECT_TRUE(transfer.received.empty());
        return;
    }
    EXPECT_EQ(transfer.engineResult, 0);
    EXPECT_EQ(transfer.peerExit, 0);
    ASSERT_GE(transfer.received.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), transfer.received.begin()));
    // Whatever follows the file is padding of 0x1A that fills the last block.
    const size_t padding = transfer.received.size() - data.size();
    EXPECT_LT(padding, config.direction == Direction::engineSends && config.blockLength == 1024
                           ? 1025u
                           : 1024u + 1);
    EXPECT_TRUE(std::all_of(transfer.received.begin() + static_cast<long>(data.size()),
                            transfer.received.end(), [](uint8_t byte) { return byte == ctlPad; }));
    if (config.direction == Direction::engineReceives) {
        // The engine keeps whole blocks.
        EXPECT_TRUE(transfer.received.size() % 128 == 0);
    }
}

const size_t sizes[] = {0, 1, 127, 128, 129, 1000, 1024, 1025, 1 << 20};

INSTANTIATE_TEST_SUITE_P(Peers, InteropTest,
                         ::testing::Combine(::testing::Range<size_t>(0, 10),
                                            ::testing::ValuesIn(sizes)),
                         [](const auto& paramInfo) {
                             return std::string(peerConfigs()[std::get<0>(paramInfo.param)].name) +
                                    "_" + std::to_string(std::get<1>(paramInfo.param));
                         });

TEST(Interop, PythonSenderThatIgnoresCrcCallsIsReceivedInChecksumMode) {
    PeerConfig config{"FromPythonChecksum",
                      Direction::engineReceives,
                      {"/usr/bin/python3", peerScript(), "send", "checksum", "FILE"},
                      0};
    const std::vector<uint8_t> data = randomData(3000);
    Transfer transfer = runTransfer(config, data);
    EXPECT_EQ(transfer.engineResult, 0);
    EXPECT_EQ(transfer.peerExit, 0);
    std::vector<uint8_t> padded = data;
    padded.resize(3072, ctlPad);
    EXPECT_EQ(transfer.received, padded);
}

}  // namespace
