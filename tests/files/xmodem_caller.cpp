// A scripted caller's XModem: just enough of both directions to drive the host's engine.
#include "files/xmodem_caller.h"

#include "xmodem/xmodem.h"

// Resets every field to its default, cancelAfterBlocks and silentAfterBlocks included. Those
// limits must therefore be set after receive or send, not before.
void XmodemCaller::receive(bool crc) {
    *this = XmodemCaller{};
    mode = Mode::receiving;
    crcMode = crc;
}

// blockCount rounds up: 2000 bytes in 128-byte blocks make 16 blocks. Empty data makes none, so
// the first reply to the host's call is EOT.
void XmodemCaller::send(const std::string& bytes, int length) {
    *this = XmodemCaller{};
    mode = Mode::sending;
    data = bytes;
    blockLength = length;
    blockCount = static_cast<int>((data.size() + length - 1) / length);
}

// Going idle makes every later exchange return nothing until receive or send is called again.
std::string XmodemCaller::stop(std::string reply) {
    mode = Mode::idle;
    return reply;
}

std::string XmodemCaller::exchange(const std::string& fromHost, int64_t nowMs) {
    if (mode == Mode::idle) return "";
    buffer += fromHost;
    // The silence check comes before the cancel check, so with both limits reached the caller only
    // stops. blocks counts good blocks received or acknowledged.
    if (silentAfterBlocks >= 0 && blocks >= silentAfterBlocks) return stop("");
    if (cancelAfterBlocks >= 0 && blocks >= cancelAfterBlocks) {
        cancelled = true;
        return stop(std::string(2, static_cast<char>(ctlCan)));
    }
    return mode == Mode::receiving ? receiverStep(nowMs) : senderStep();
}

std::string XmodemCaller::receiverStep(int64_t nowMs) {
    if (!started) {
        if (buffer.empty()) {
            // Call for blocks every three seconds until the first one comes.
            if (nowMs - lastCallMs < 3000) return "";
            lastCallMs = nowMs;
            return std::string(1, static_cast<char>(crcMode ? ctlCrcCall : ctlNak));
        }
        // Any byte from the host starts the receiver; bytes that are not block headers are then
        // dropped as noise below.
        started = true;
    }
    while (!buffer.empty()) {
        uint8_t head = static_cast<uint8_t>(buffer[0]);
        if (head == ctlEot) {
            finished = true;
            return stop(std::string(1, static_cast<char>(ctlAck)));
        }
        if (head == ctlCan) {
            cancelled = true;
            return stop("");
        }
        if (head != ctlSoh && head != ctlStx) {
            buffer.erase(0, 1);  // noise before a block
            continue;
        }
        size_t length = head == ctlStx ? 1024 : 128;
        // Three header bytes, the data, then two CRC bytes or one checksum byte. A 128-byte CRC
        // block is 133 bytes, and a partial block waits for more input.
        size_t total = 3 + length + (crcMode ? 2 : 1);
        if (buffer.size() < total) return "";
        std::string block = buffer.substr(3, length);
        uint8_t number = static_cast<uint8_t>(buffer[1]);
        bool good = static_cast<uint8_t>(buffer[2]) == static_cast<uint8_t>(~number);
        uint16_t crc = 0;
        uint8_t sum = 0;
        for (char c : block) {
            crc = crc16Update(crc, static_cast<uint8_t>(c));
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
        }
        if (crcMode) {
            good = good && static_cast<uint8_t>(buffer[3 + length]) == (crc >> 8) &&
                   static_cast<uint8_t>(buffer[4 + length]) == (crc & 0xFF);
        } else {
            good = good && static_cast<uint8_t>(buffer[3 + length]) == sum;
        }
        buffer.erase(0, total);
        if (!good) return std::string(1, static_cast<char>(ctlNak));
        // A repeated block with a good frame is acknowledged but not stored again. expected is
        // 8-bit, so it wraps from 255 to 0 just as the block number does.
        if (number == expected) {
            received += block;
            ++expected;
            ++blocks;
        }
        return std::string(1, static_cast<char>(ctlAck));
    }
    return "";
}

std::string XmodemCaller::frame(int index) const {
    bool longBlock = blockLength == 1024;
    std::string block = data.substr(static_cast<size_t>(index) * blockLength, blockLength);
    block.resize(blockLength, static_cast<char>(ctlPad));
    // Block numbers start at 1 and are cut to 8 bits, so index 255 is sent as block 0.
    uint8_t number = static_cast<uint8_t>(index + 1);
    std::string out;
    out += static_cast<char>(longBlock ? ctlStx : ctlSoh);
    out += static_cast<char>(number);
    out += static_cast<char>(~number);
    out += block;
    uint16_t crc = 0;
    uint8_t sum = 0;
    for (char c : block) {
        crc = crc16Update(crc, static_cast<uint8_t>(c));
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
    if (crcMode) {
        out += static_cast<char>(crc >> 8);
        out += static_cast<char>(crc & 0xFF);
    } else {
        out += static_cast<char>(sum);
    }
    return out;
}

std::string XmodemCaller::senderStep() {
    while (!buffer.empty()) {
        uint8_t reply = static_cast<uint8_t>(buffer[0]);
        buffer.erase(0, 1);
        if (!started) {
            // Until the host's first C or NAK, other bytes are skipped. That byte also chooses CRC
            // or checksum for every frame.
            if (reply != ctlCrcCall && reply != ctlNak) continue;
            started = true;
            crcMode = reply == ctlCrcCall;
        } else if (reply == ctlCan) {
            cancelled = true;
            return stop("");
        } else if (reply == ctlAck) {
            if (sentEot) {
                finished = true;
                return stop("");
            }
            ++blocks;
        } else if (reply != ctlNak) {
            continue;  // noise: wait for a real answer
        }
        // Next (or again after a NAK): a block, or EOT when all have gone.
        if (blocks < blockCount) return frame(blocks);
        sentEot = true;
        return std::string(1, static_cast<char>(ctlEot));
    }
    return "";
}
