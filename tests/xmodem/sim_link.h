// A simulated line between two engines on two threads, on a shared virtual clock, with a
// seeded source of line faults.
//
// Time stands still while either side is working and jumps, when both wait, to the next
// thing that can happen (a byte arriving or a timeout), so a run is the same for a seed
// however the threads are scheduled, and a minute of silence costs nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>

#include "xmodem/xmodem.h"

struct LineFaults {
    double dropByte = 0;        // per byte
    double corruptByte = 0;     // per byte: changed to another value
    double damagedFlag = 0;     // per byte: arrives with the receive-error flag set
    double stallByte = 0;       // per byte: the line stops for stallMs before it
    int32_t stallMs = 0;        // longest stall
    double duplicateFrame = 0;  // per block frame: the line delivers it twice
    int checkBytes = 2;         // block check length, to find the end of a frame
    bool dropCrcCalls = false;  // 'C' never gets through, so checksum mode is used
};

class SimLink : public XferLink {
  public:
    // Side 0 sends, side 1 receives; faults[d] acts on what side d puts on the line.
    SimLink(uint64_t seed, LineFaults senderFaults, LineFaults receiverFaults);
    void bindThisThread(int side);  // the calling thread plays this side
    void finish();                  // the calling thread's engine has returned
    int putByte(uint8_t byte) override;
    int getByte(int32_t timeoutMs, int* errorFlag) override;
    int faultsInjected() const { return faultCount; }
    int64_t now() const { return clock; }
    int64_t clockMs() override;

  private:
    struct Item {
        uint8_t byte;
        bool damaged;
        int64_t arrival;
    };
    struct Direction {
        std::deque<Item> queue;
        int64_t lastArrival = 0;
        std::mt19937_64 random;
        LineFaults faults;
        // Frame tracking on the sender's side, to duplicate whole blocks.
        std::deque<uint8_t> frame;
        size_t frameRemaining = 0;
    };
    void deliver(Direction& direction, uint8_t byte, bool mayDamage);
    int64_t wakeTime(int side) const;
    bool chance(Direction& direction, double probability);

    std::mutex mutex;
    std::condition_variable changed;
    int64_t clock = 0;
    Direction toSide[2];  // toSide[s]: bytes travelling to side s
    bool waiting[2] = {false, false};
    bool finished[2] = {false, false};
    int64_t deadline[2] = {0, 0};
    int faultCount = 0;
};
