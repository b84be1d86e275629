// The host's side of a port for the backend tests: the two rings behind a lock, and
// helpers that put and wait the way the serial driver and the modem dialogue do.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/line/line_backend.h"

class FakeLineDevice : public LineDevice {
  public:
    static constexpr size_t ringSize = 1023;

    int receiveRoom() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(ringSize - received_.size());
    }
    void receiveByte(uint8_t byte) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (received_.size() < ringSize)
            received_.push_back(byte);
        else
            ++overruns;
    }
    bool takeByteToSend(uint8_t& byte) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (toSend_.empty()) return false;
        byte = toSend_.front();
        toSend_.pop_front();
        return true;
    }
    bool sendQueueEmpty() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return toSend_.empty();
    }

    // Host side: queue text and kick the backend, as serialPut does.
    void put(LineBackend& backend, const std::string& text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (char c : text)
                toSend_.push_back(static_cast<uint8_t>(c));
        }
        backend.kick();
    }
    // Host side: everything received so far (the ring is emptied, the backend kicked).
    std::string take(LineBackend& backend) {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            text.assign(received_.begin(), received_.end());
            received_.clear();
        }
        backend.kick();
        return text;
    }
    // Reads until the text has arrived or the time is up; returns all that was read.
    std::string waitFor(LineBackend& backend, const std::string& wanted, int timeoutMs = 3000) {
        std::string all;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (all.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
            all += take(backend);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return all;
    }

    int overruns = 0;  // bytes the backend pushed into a full ring: must stay 0

  private:
    mutable std::mutex mutex_;
    std::deque<uint8_t> received_;
    std::deque<uint8_t> toSend_;
};
