// A scripted far end of the line for single-engine tests, on a virtual clock. Each test
// owns one and hands it to the transfer as its link.
//
// As the engine's link it reads from `incoming` (a byte, a damaged byte, or a silence that
// makes one getByte call time out) and records everything sent. A reactor sees each byte the
// engine sends and can queue replies, so a test plays the peer's part without threads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "xmodem/xmodem.h"

struct LineEvent {
    int byte;  // -1: silence for one getByte call
    bool damaged;
    int32_t delayMs = 0;  // the byte comes this long after it is first waited for
};

struct StatusCall {
    int32_t blocks;
    int32_t bytes;
    std::string text;  // "(null)" for a null text
};

struct ScriptedLine : XferLink {
    std::deque<LineEvent> incoming;
    std::vector<uint8_t> sent;
    std::vector<int32_t> expiredTimeouts;  // timeouts of the getByte calls that found silence
    std::vector<StatusCall> statusCalls;
    std::function<void(uint8_t)> reactor;
    int64_t nowMs = 0;                  // virtual time: waits, and bytes that come late
    int64_t putFailsAfter = INT64_MAX;  // putByte fails once this many bytes were sent
    int abortAfterChecks = INT32_MAX;   // abortCheck turns true after this many calls
    int abortChecks = 0;
    std::function<void()> onWaitSent;

    int putByte(uint8_t byte) override;
    int getByte(int32_t timeoutMs, int* errorFlag) override;
    void status(int32_t blocks, int32_t bytes, const char* text) override;
    int abortCheck() override;
    void waitSent() override {
        if (onWaitSent) onWaitSent();
    }
    int64_t clockMs() override { return nowMs; }

    void queue(std::initializer_list<int> bytes);
    void queue(const std::vector<uint8_t>& bytes);
    void silence(int count = 1);
    void damaged(int byte);
    // Each byte comes delayMs after the one before: a caller who trickles.
    void trickle(const std::vector<uint8_t>& bytes, int32_t delayMs);
    std::vector<std::string> messages() const;  // the non-empty status texts, in order
    bool sentEndsWithCancel() const;
    // Back to a fresh line, for a test that runs a second transfer.
    void reset();
};

// A whole block frame as a sender puts it on the line.
std::vector<uint8_t> makeFrame(uint8_t number, const std::vector<uint8_t>& data, bool crc);
// The data of a block filled with a pattern that differs per block number.
std::vector<uint8_t> blockData(uint8_t number, size_t length);
// The cancel sequence as sent by either side.
std::vector<uint8_t> cancelSequence();
