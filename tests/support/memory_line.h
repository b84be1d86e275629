// The in-memory line of the tests: no sockets. The test plays the far end
// (a modem, then a caller) from the virtual clock's idle hook: it reads what the host
// sent and puts bytes into the receive ring, one virtual millisecond at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line/line_backend.h"

class MemoryLine : public LineBackend {
  public:
    bool start(LineDevice& device) override;
    std::string failure() const override { return failOpen ? "refused by the test" : ""; }
    void setSpeed(long bitsPerSecond) override { speed = bitsPerSecond; }
    void setModemControl(bool dtrOn, bool rtsOn) override;
    void stop() override;
    Carrier carrier() const override { return carrierState; }

    // A backend that forwards to this line: the serial port deletes its backend when it
    // closes, and the test still reads the line afterwards.
    std::unique_ptr<LineBackend> borrow();

    // The far end's side, called from the test's hook.
    void pump();                          // moves what the host queued into `sent`
    void feed(const std::string& bytes);  // queued toward the host, as room allows

    bool failOpen = false;
    bool started = false;
    long speed = 0;
    bool dtr = false, rts = false;
    int dtrDrops = 0;                         // times DTR went from on to off
    Carrier carrierState = Carrier::unknown;  // what the far end's modem reports
    bool stalled =
        false;            // the far end takes nothing the host sends (a caller who stopped reading)
    std::string sent;     // everything the host sent, in order
    std::string waiting;  // fed but not yet in the receive ring

  private:
    LineDevice* device = nullptr;
};
