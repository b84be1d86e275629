// The transfer tests' call: the fixture's caller hands the line to its XModem program.
#include "files/transfer_fixture.h"

#include <dirent.h>

#include <algorithm>

// Installs a watcher that hands the XModem peer only what the caller received since its last look.
// peerSeen marks how far it has read. The mark moves on before the active check, so text arriving
// while the peer is idle is dropped rather than replayed later.
void TransferCall::SetUp() {
    HostRun::SetUp();
    watcher = [this] {
        std::string fresh = modem->callerReceived.substr(peerSeen);
        peerSeen = modem->callerReceived.size();
        if (!peer.active()) return;
        // The peer's reply goes back into the line as the caller's bytes. The peer is given the
        // virtual time so it can time itself.
        std::string reply = peer.exchange(fresh, elapsedMs());
        if (!reply.empty()) line->feed(reply);
    };
}

void TransferCall::logOn(const std::string& logon, int overwrite) {
    // The configuration, standardConfig plus the given OVERWRITE value, is written before the
    // modem rings.
    writeFile("QUAYSIDE.CFG",
              std::string(standardConfig) + "OVERWRITE:" + std::to_string(overwrite) + "\r\n");
    modem->ring();
    modem->logOn(logon);
}

void TransferCall::startReceiving(const std::string& after, bool crc, int cancelAfter) {
    // The step sends nothing back. Once `after` arrives, its callback arms the peer. peerSeen is
    // moved to the end so the menu dialogue before it never reaches the XModem exchange.
    modem->step(after, 0, "", [this, crc, cancelAfter] {
        peer.receive(crc);
        peer.cancelAfterBlocks = cancelAfter;
        peerSeen = modem->callerReceived.size();  // the dialogue before is not XModem
    });
}

void TransferCall::startSending(const std::string& after, const std::string& data, int blockLength,
                                int cancelAfter, int silentAfter) {
    // The same arming as startReceiving. The peer also takes the data to send, its block length,
    // and the block count after which it falls silent.
    modem->step(after, 0, "", [this, data, blockLength, cancelAfter, silentAfter] {
        peer.send(data, blockLength);
        peer.cancelAfterBlocks = cancelAfter;
        peer.silentAfterBlocks = silentAfter;
        peerSeen = modem->callerReceived.size();
    });
}

void TransferCall::logOff() {
    modem->logOff();
    stopAfterCall();
}

void TransferCall::writeArea(const std::string& name, const std::string& bytes) {
    writeFile("FILES/" + name, bytes);
}

std::string TransferCall::readArea(const std::string& name) {
    return readFile("FILES/" + name);
}

// Compares exactly, so the name's case must match the host's.
bool TransferCall::areaHas(const std::string& name) {
    auto names = areaListing();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns an empty list when FILES cannot be opened. The names are sorted so results compare the
// same from run to run.
std::vector<std::string> TransferCall::areaListing() {
    std::vector<std::string> names;
    DIR* folder = opendir((directory + "/FILES").c_str());
    if (folder == nullptr) return names;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::string TransferCall::receivedFrom(const std::string& from) {
    size_t at = modem->callerReceived.find(from);
    // An empty string when `from` was never received.
    return at == std::string::npos ? "" : modem->callerReceived.substr(at);
}

std::string padded(const std::string& data, size_t blockLength) {
    // A partly filled last block is filled up; a file that ends on a block boundary gets
    // a block of fill of its own: one more block than whole blocks either way.
    size_t blocks = data.size() / blockLength + 1;
    std::string out = data;
    out.resize(blocks * blockLength, '\x1A');
    return out;
}

// Starts with each byte value 0 to 255 in order. After that, positions whose remainder modulo 97
// is under 10 take the table entry at that remainder, and the rest come from a fixed-seed
// generator. Each call therefore gives the same bytes for the same size.
std::string awkwardBytes(size_t size) {
    static const char special[] = {'\xFF', '\r',   '\0',   '\r',   '\n',
                                   '\x1A', '\x11', '\x13', '\xFF', '\xFF'};
    std::string out;
    uint32_t state = 12345;
    while (out.size() < size) {
        if (out.size() < 256) {
            out += static_cast<char>(out.size());
        } else if (out.size() % 97 < sizeof special) {
            out += special[out.size() % 97];
        } else {
            // The unsigned arithmetic wraps modulo 2^32. The char cast keeps bits 16 to 23 of the
            // new state.
            state = state * 1103515245 + 12345;
            out += static_cast<char>(state >> 16);
        }
    }
    return out;
}
