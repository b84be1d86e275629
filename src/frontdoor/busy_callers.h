// Callers who found every node busy: each is sent the busy text at once, then the front
// door's FIN, and what they send is read and dropped until they close too (an unread byte
// would turn the close into a reset that can swallow the text), for at most a linger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/time/event_loop.h"

class BusyCallers {
  public:
    explicit BusyCallers(EventLoop& loop) : loop_(loop) {}
    ~BusyCallers();
    BusyCallers(const BusyCallers&) = delete;
    BusyCallers& operator=(const BusyCallers&) = delete;

    // Takes the socket: the text goes now, the socket is closed within lingerMs.
    void add(int fd, const std::string& text);
    size_t count() const { return closing_.size(); }
    void closeAll();

    static constexpr int64_t lingerMs = 2000;
    // Beyond this many at once the oldest is closed (its text went long ago).
    static constexpr size_t limit = 512;

  private:
    struct Closing {
        int fd = -1;
        int source = 0;
        int64_t closeBy = 0;
        std::string rest;  // what the socket could not take at once
    };
    void onReady(int fd, short revents);
    void close(size_t index);
    void closeExpired();
    void armTimer();

    EventLoop& loop_;
    std::vector<Closing> closing_;
    int timer_ = 0;
    int64_t timerAtMs_ = -1;
};
