// The one event loop of the run: every wait of the host is a turn of it.
//
// Sources are descriptors with the events wanted and a callback; timers fall due at a time
// on the loop's clock; before-sleep hooks run just before each sleep (the painter shows the
// screen, a line moves what the host queued). A wake-up descriptor, drained whenever poll
// reports it, lets a signal handler end a sleep; no flag stands beside it that could
// disagree with it. One thread owns the loop and everything it calls.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EventLoop {
  public:
    using ReadyCallback = std::function<void(short revents)>;
    using Callback = std::function<void()>;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Empty when the wake-up descriptor could be had; otherwise why not ("eventfd: ...").
    const std::string& failure() const { return failure_; }

    // A descriptor watched for events (POLLIN, POLLOUT; 0 still hears of a hang-up or an
    // error, as poll reports those anyway; unwatched leaves it out of the sleep). The
    // callback is run with what poll saw; it may add, change or remove any source.
    static constexpr short unwatched = -1;
    int addSource(int fd, short events, ReadyCallback callback);
    void setEvents(int source, short events);
    void removeSource(int source);

    // A timer falls due once, at atMs on the loop's clock (see nowMs).
    int addTimer(int64_t atMs, Callback callback);
    void cancelTimer(int timer);

    // Hooks run in the order added, before every turn's sleep.
    int addBeforeSleep(Callback hook);
    void removeBeforeSleep(int hook);

    // A source, timer or hook brought the host something: the turn ends without sleeping.
    void news() { news_ = true; }

    // Async-signal-safe: ends the sleep under way, or the next one if none is.
    void wakeUp() const;

    // One turn: the before-sleep hooks, then a sleep until a source is ready, a timer falls
    // due, the wake-up is written or sleepMs passes (-1: no limit of its own), then the
    // callbacks of what became ready and of the timers that fell due. Never sleeps when a
    // hook brought news or a timer is already due.
    void turn(int sleepMs);

    // The loop's clock in milliseconds: monotonic, or the virtual clock in tests.
    int64_t nowMs() const;

    // Tests: run between the before-sleep hooks and the sleep, to force an interleaving.
    Callback beforePollForTest;

    // Forgets every source, timer and hook; the wake-up stays open.
    void reset();

  private:
    struct Source {
        int id;
        int fd;
        short events;
        ReadyCallback callback;
    };
    struct Timer {
        int id;
        int64_t atMs;
        Callback callback;
    };
    struct Hook {
        int id;
        Callback callback;
    };

    Source* findSource(int id);
    int sleepBound(int sleepMs) const;
    void runDueTimers();

    std::string failure_;
    int wakeFd_ = -1;
    int nextId_ = 1;
    bool news_ = false;
    int newsStreak_ = 0;  // turns in a row that a hook brought news
    static constexpr int newsStreakLimit = 16;
    std::vector<Source> sources_;
    std::vector<Timer> timers_;
    std::vector<Hook> hooks_;
    // Reused from turn to turn: which source each entry of the poll array belongs to.
    std::vector<pollfd> pollFds_;
    std::vector<int> pollSources_;
};
