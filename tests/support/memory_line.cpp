// The tests' line: bytes move only when the far end's hook pumps it.
#include "support/memory_line.h"

namespace {
// This wrapper forwards every call to the MemoryLine. The port owns and deletes the wrapper, never
// the line.
class BorrowedLine : public LineBackend {
  public:
    explicit BorrowedLine(MemoryLine* line) : target(line) {}
    bool start(LineDevice& device) override { return target->start(device); }
    std::string failure() const override { return target->failure(); }
    void setSpeed(long bitsPerSecond) override { target->setSpeed(bitsPerSecond); }
    void setModemControl(bool dtr, bool rts) override { target->setModemControl(dtr, rts); }
    void stop() override { target->stop(); }
    Carrier carrier() const override { return target->carrier(); }

  private:
    MemoryLine* target;
};
}  // namespace

std::unique_ptr<LineBackend> MemoryLine::borrow() {
    return std::make_unique<BorrowedLine>(this);
}

bool MemoryLine::start(LineDevice& lineDevice) {
    if (failOpen) return false;
    device = &lineDevice;
    started = true;
    return true;
}

void MemoryLine::setModemControl(bool dtrOn, bool rtsOn) {
    // Only a change from on to off counts as a drop.
    if (dtr && !dtrOn) ++dtrDrops;
    dtr = dtrOn;
    rts = rtsOn;
}

// Stopping lowers both signals (counting a drop if DTR was on) and forgets the device, so later
// pumps do nothing.
void MemoryLine::stop() {
    setModemControl(false, false);
    device = nullptr;
    started = false;
}

void MemoryLine::pump() {
    if (device == nullptr) return;
    uint8_t byte = 0;
    // Host-to-far-end bytes move first unless the line is stalled. Waiting bytes then enter the
    // receive ring only while it has room.
    while (!stalled && device->takeByteToSend(byte))
        sent.push_back(static_cast<char>(byte));
    size_t moved = 0;
    while (moved < waiting.size() && device->receiveRoom() > 0) {
        device->receiveByte(static_cast<uint8_t>(waiting[moved++]));
    }
    // The delivered prefix is erased in one step, so bytes that did not fit stay at the front of
    // waiting, in order.
    waiting.erase(0, moved);
}

void MemoryLine::feed(const std::string& bytes) {
    waiting += bytes;
    // Pumping right away puts fed bytes in the ring at once when there is room.
    pump();
}
