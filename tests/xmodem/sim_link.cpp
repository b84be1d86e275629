// The simulated line between two engines: a virtual clock and seeded faults.
#include "xmodem/sim_link.h"

#include <algorithm>

namespace {
// Each thread records the side it plays, and putByte, getByte and finish index the per-side arrays
// with it, so bindThisThread must run on a thread before that thread uses the link.
thread_local int boundSide = -1;
constexpr int64_t byteTimeMs = 1;  // every byte takes a millisecond to cross
}  // namespace

// Each direction has its own generator, seeded 2s+1 and 2s+2 (seed 5 gives 11 and 12), so faults
// drawn on one direction never shift the other's random sequence.
SimLink::SimLink(uint64_t seed, LineFaults senderFaults, LineFaults receiverFaults) {
    toSide[1].faults = senderFaults;
    toSide[1].random.seed(seed * 2 + 1);
    toSide[0].faults = receiverFaults;
    toSide[0].random.seed(seed * 2 + 2);
}

void SimLink::bindThisThread(int side) {
    boundSide = side;
}

void SimLink::finish() {
    std::lock_guard<std::mutex> lock(mutex);
    // Once a side is finished, the other side's getByte can advance the clock without it, and
    // wakeTime returns INT64_MAX for it.
    finished[boundSide] = true;
    waiting[boundSide] = false;
    changed.notify_all();
}

bool SimLink::chance(Direction& direction, double probability) {
    // A fault that is off draws no number, so turning it off leaves the other faults' draws
    // unchanged.
    if (probability <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(direction.random) < probability;
}

void SimLink::deliver(Direction& direction, uint8_t byte, bool mayDamage) {
    const LineFaults& faults = direction.faults;
    if (mayDamage && chance(direction, faults.dropByte)) {
        ++faultCount;
        return;
    }
    bool damaged = false;
    if (mayDamage && chance(direction, faults.corruptByte)) {
        ++faultCount;
        // XOR with a value from 1 to 255 always changes the byte.
        byte ^= static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(direction.random));
    }
    if (mayDamage && chance(direction, faults.damagedFlag)) {
        ++faultCount;
        damaged = true;
    }
    // A byte arrives one millisecond from now, but never before the previous byte in this
    // direction, so order is kept: clock 10 and lastArrival 15 give 15. A stall therefore delays
    // every later byte too.
    int64_t arrival = std::max(clock + byteTimeMs, direction.lastArrival);
    if (mayDamage && chance(direction, faults.stallByte)) {
        ++faultCount;
        arrival += std::uniform_int_distribution<int32_t>(1, faults.stallMs)(direction.random);
    }
    direction.lastArrival = arrival;
    direction.queue.push_back({byte, damaged, arrival});
}

int SimLink::putByte(uint8_t byte) {
    std::lock_guard<std::mutex> lock(mutex);
    Direction& direction = toSide[1 - boundSide];
    // A dropped 'C' returns before any fault is drawn or any frame is tracked.
    if (direction.faults.dropCrcCalls && byte == ctlCrcCall) return 0;
    deliver(direction, byte, true);
    if (direction.faults.duplicateFrame <= 0) return 0;

    // Cut the sender's output into frames so that a whole block can be repeated.
    if (direction.frameRemaining == 0) {
        if (byte == ctlSoh || byte == ctlStx) {
            direction.frame.assign(1, byte);
            // The count excludes the header byte: SOH with two check bytes expects 2 + 128 + 2 =
            // 132 more bytes. Bytes outside a frame, such as EOT, are not recorded.
            direction.frameRemaining =
                2 + (byte == ctlStx ? 1024 : 128) + direction.faults.checkBytes;
        }
        return 0;
    }
    direction.frame.push_back(byte);
    // The copy holds the bytes as the engine put them, is queued undamaged, and arrives after the
    // original because of lastArrival.
    if (--direction.frameRemaining == 0 && chance(direction, direction.faults.duplicateFrame)) {
        ++faultCount;
        for (uint8_t copy : direction.frame)
            deliver(direction, copy, false);
    }
    return 0;
}

int64_t SimLink::wakeTime(int side) const {
    if (finished[side]) return INT64_MAX;
    // A working side reports the current clock, which blocks any jump.
    int64_t wake = waiting[side] ? deadline[side] : clock;
    const std::deque<Item>& queue = toSide[side].queue;
    if (!queue.empty()) wake = std::min(wake, queue.front().arrival);
    return wake;
}

int64_t SimLink::clockMs() {
    std::lock_guard<std::mutex> lock(mutex);
    return clock;
}

int SimLink::getByte(int32_t timeoutMs, int* errorFlag) {
    std::unique_lock<std::mutex> lock(mutex);
    if (errorFlag != nullptr) *errorFlag = 0;
    const int side = boundSide;
    deadline[side] = clock + timeoutMs;
    for (;;) {
        std::deque<Item>& queue = toSide[side].queue;
        // A queued byte is invisible until the virtual clock reaches its arrival time.
        if (!queue.empty() && queue.front().arrival <= clock) {
            Item item = queue.front();
            queue.pop_front();
            waiting[side] = false;
            if (errorFlag != nullptr && item.damaged) *errorFlag = 1;
            return item.byte;
        }
        if (clock >= deadline[side]) {
            waiting[side] = false;
            return -1;
        }
        waiting[side] = true;
        const int other = 1 - side;
        // Example: both sides are waiting at clock 100, with deadlines 1100 and 3100 and a byte
        // due at 140, so the clock jumps to 140.
        if (finished[other] || waiting[other]) {
            // Both wait: jump to the next event, unless one is due now already.
            int64_t next = std::min(wakeTime(side), wakeTime(other));
            // This side has nothing due now, so next equal to clock means the other side has
            // something due, and this side waits for it.
            if (next > clock) {
                clock = next;
                changed.notify_all();
                continue;
            }
        }
        // putByte does not notify, so a sleeper wakes only when the other side jumps the clock or
        // finishes.
        changed.wait(lock);
    }
}
