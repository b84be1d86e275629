// The host's side of a port for the backend tests, on the test's one thread as on the
// host's: the serial driver's two rings, and waits that turn the event loop until what is
// wanted has come, each bounded in real time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/line_backend.h"
#include "platform/time/event_loop.h"

// Real time a wait may take before the test gives up on it.
constexpr int waitLimitMs = 5000;

// Turns the loop until done() holds or limitMs of real time have passed; a turn sleeps
// at most turnMs when nothing is ready. Whether done() came to hold.
template <typename Done>
bool turnUntil(EventLoop& loop, Done done, int limitMs = waitLimitMs, int turnMs = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        loop.turn(turnMs);
    }
    return true;
}

// The middle one of five turns of the loop, each allowed limitMs, in real milliseconds: a
// stray turn cut short by news, or one stretched by a loaded machine, does not move it.
inline double medianTurnMs(EventLoop& loop, int limitMs) {
    std::vector<double> spans;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        loop.turn(limitMs);
        spans.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(spans.begin(), spans.end());
    return spans[2];
}

class FakeLineDevice : public LineDevice {
  public:
    // As the serial driver's rings: 1024 slots, one always free.
    static constexpr size_t ringSize = 1023;

    int receiveRoom() const override { return static_cast<int>(ringSize - received_.size()); }
    void receiveByte(uint8_t byte) override {
        if (received_.size() < ringSize)
            received_.push_back(byte);
        else
            ++overruns;
    }
    bool takeByteToSend(uint8_t& byte) override {
        if (toSend_.empty()) return false;
        byte = toSend_.front();
        toSend_.pop_front();
        return true;
    }
    bool sendQueueEmpty() const override { return toSend_.empty(); }
    bool sendQueueFull() const override { return toSend_.size() >= ringSize; }

    // Host side, as serialPutBytes: a ring without room for the text has the backend take
    // what it can first; what fits is queued. How many bytes were queued.
    size_t put(LineBackend& backend, std::string_view text) {
        if (ringSize - toSend_.size() < std::min(text.size(), ringSize)) backend.flush();
        const size_t queued = std::min(text.size(), ringSize - toSend_.size());
        toSend_.insert(toSend_.end(), text.begin(), text.begin() + static_cast<long>(queued));
        return queued;
    }
    // Host side, as a host that waits for room: puts all of text, turning the loop while
    // the ring is full. Whether all of it was queued in time.
    bool putAll(EventLoop& loop, LineBackend& backend, std::string_view text) {
        return turnUntil(loop, [&] {
            text.remove_prefix(put(backend, text));
            return text.empty();
        });
    }
    // Host side: everything in the receive ring, which is left empty.
    std::string take() {
        std::string text(received_.begin(), received_.end());
        received_.clear();
        return text;
    }
    // Host side: reads, turning the loop, until wanted has come; all that was read.
    std::string waitFor(EventLoop& loop, const std::string& wanted) {
        std::string all;
        turnUntil(loop, [&] {
            all += take();
            return all.find(wanted) != std::string::npos;
        });
        return all;
    }

    int overruns = 0;  // bytes the backend pushed into a full ring: must stay 0

  private:
    std::deque<uint8_t> received_;
    std::deque<uint8_t> toSend_;
};
