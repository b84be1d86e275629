// The scripted far end of the line and the frame helpers of the single-engine tests.
#include "xmodem/scripted_line.h"

#include <algorithm>

void ScriptedLine::reset() {
    // Field by field: a link is not copied.
    incoming.clear();
    sent.clear();
    expiredTimeouts.clear();
    statusCalls.clear();
    reactor = nullptr;
    nowMs = 0;
    putFailsAfter = INT64_MAX;
    abortAfterChecks = INT32_MAX;
    abortChecks = 0;
    onWaitSent = nullptr;
}

bool ScriptedLine::sentEndsWithCancel() const {
    std::vector<uint8_t> cancel = cancelSequence();
    return sent.size() >= cancel.size() &&
           std::equal(cancel.begin(), cancel.end(), sent.end() - cancel.size());
}

void ScriptedLine::queue(std::initializer_list<int> bytes) {
    for (int byte : bytes)
        incoming.push_back({byte, false});
}

void ScriptedLine::queue(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes)
        incoming.push_back({byte, false});
}

void ScriptedLine::silence(int count) {
    for (int i = 0; i < count; ++i)
        incoming.push_back({-1, false});
}

void ScriptedLine::damaged(int byte) {
    incoming.push_back({byte, true});
}

void ScriptedLine::trickle(const std::vector<uint8_t>& bytes, int32_t delayMs) {
    for (uint8_t byte : bytes)
        incoming.push_back({byte, false, delayMs});
}

std::vector<std::string> ScriptedLine::messages() const {
    std::vector<std::string> texts;
    for (const StatusCall& call : statusCalls) {
        // Drops both null and empty texts, since `status` stores a null text as "(null)".
        if (call.text != "(null)" && !call.text.empty()) texts.push_back(call.text);
    }
    return texts;
}

int ScriptedLine::putByte(uint8_t byte) {
    // With putFailsAfter 2, two bytes are recorded and the third returns 1. That byte is neither
    // recorded nor shown to the reactor.
    if (static_cast<int64_t>(sent.size()) >= putFailsAfter) return 1;
    sent.push_back(byte);
    // The reactor runs before putByte returns, so any replies it queues are already in `incoming`
    // when the engine next reads.
    if (reactor) reactor(byte);
    return 0;
}

// An empty `incoming` also times out and consumes nothing, so a script that runs out reads as
// endless silence; a `-1` event is consumed by one wait.
int ScriptedLine::getByte(int32_t timeoutMs, int* errorFlag) {
    if (errorFlag != nullptr) *errorFlag = 0;
    LineEvent event{-1, false};
    // A poll without waiting finds only bytes already there; it uses up no silence.
    if (timeoutMs == 0 &&
        (incoming.empty() || incoming.front().byte == -1 || incoming.front().delayMs > 0)) {
        return -1;
    }
    if (!incoming.empty()) {
        event = incoming.front();
        incoming.pop_front();
    }
    // A late byte is measured from this wait. With delayMs 900 and a 1000 ms wait, the clock moves
    // 900 and the byte is returned. With a 500 ms wait, 400 ms stays on the byte and the wait
    // counts as silence.
    if (event.byte != -1 && event.delayMs > 0) {
        if (event.delayMs > timeoutMs) {
            // Still on its way when this wait ends.
            incoming.push_front({event.byte, event.damaged, event.delayMs - timeoutMs});
            event.byte = -1;
        } else {
            nowMs += event.delayMs;
        }
    }
    if (event.byte == -1) {
        // Nothing comes: the whole timeout passes.
        nowMs += timeoutMs;
        expiredTimeouts.push_back(timeoutMs);
        return -1;
    }
    // The damage mark reaches the engine only through a non-null errorFlag; the byte itself is
    // still returned.
    if (errorFlag != nullptr && event.damaged) *errorFlag = 1;
    return event.byte;
}

void ScriptedLine::status(int32_t blocks, int32_t bytes, const char* text) {
    statusCalls.push_back({blocks, bytes, text != nullptr ? text : "(null)"});
}

int ScriptedLine::abortCheck() {
    // Every call counts: with abortAfterChecks 0 the first call reports an abort, with 2 the third
    // does.
    return ++abortChecks > abortAfterChecks;
}

std::vector<uint8_t> makeFrame(uint8_t number, const std::vector<uint8_t>& data, bool crc) {
    std::vector<uint8_t> frame;
    // Only data of exactly 1024 bytes gets STX; any other length is framed with SOH.
    frame.push_back(data.size() == 1024 ? ctlStx : ctlSoh);
    frame.push_back(number);
    frame.push_back(static_cast<uint8_t>(255 - number));
    uint16_t crcValue = 0;
    uint8_t sum = 0;
    for (uint8_t byte : data) {
        frame.push_back(byte);
        crcValue = crc16Update(crcValue, byte);
        sum = static_cast<uint8_t>(sum + byte);
    }
    if (crc) {
        // CRC high byte first; the checksum is the byte sum modulo 256.
        frame.push_back(static_cast<uint8_t>(crcValue >> 8));
        frame.push_back(static_cast<uint8_t>(crcValue & 0xFF));
    } else {
        frame.push_back(sum);
    }
    return frame;
}

std::vector<uint8_t> blockData(uint8_t number, size_t length) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(number * 7 + i * 13);
    return data;
}

std::vector<uint8_t> cancelSequence() {
    // Eight CAN bytes followed by eight backspaces, sixteen in all; `sentEndsWithCancel` compares
    // the last sixteen sent bytes with this.
    std::vector<uint8_t> bytes(8, ctlCan);
    bytes.insert(bytes.end(), 8, ctlBackspace);
    return bytes;
}
