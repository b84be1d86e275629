// The wake-up of a line backend's thread: the host's kick() writes an eventfd at most
// once until the thread has taken the wake-up, so a burst of puts costs one write.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class LineWakeUp {
  public:
    LineWakeUp() = default;
    LineWakeUp(const LineWakeUp&) = delete;
    LineWakeUp& operator=(const LineWakeUp&) = delete;
    ~LineWakeUp();

    // False with error set ("eventfd: ...") when no descriptor can be had.
    bool open(std::string& error);
    void close();
    int fd() const { return fd_.load(); }

    // Any thread: asks the backend's thread for a pass.
    void kick();
    // The backend's thread, before it looks at the rings and its stop flag: the eventfd is
    // drained, then the flag cleared, so a kick that comes after the look always writes the
    // eventfd again and no byte or stop request is stranded.
    void take();

  private:
    std::atomic<int> fd_{-1};
    std::atomic<bool> pending_{false};
};

// "call what: strerror(err)", the form every OS-boundary failure is reported in.
std::string osFailure(const char* call, const std::string& what, int err);

// Milliseconds on the monotonic clock, the backends' time for the modem.
int64_t monotonicMs();
// The same clock in microseconds.
int64_t monotonicUs();
