// The backend thread's wake-up descriptor, and the helpers both line backends share.
#include "platform/line/line_wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

LineWakeUp::~LineWakeUp() {
    close();
}

bool LineWakeUp::open(std::string& error) {
    pending_.store(false);
    fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0) {
        error = osFailure("eventfd", "", errno);
        return false;
    }
    return true;
}

void LineWakeUp::close() {
    const int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void LineWakeUp::kick() {
    if (pending_.exchange(true)) return;
    const int fd = fd_.load();
    if (fd < 0) return;
    const uint64_t one = 1;
    // EAGAIN means the counter is already non-zero: the thread will wake all the same.
    ssize_t written = write(fd, &one, sizeof one);
    (void)written;
}

void LineWakeUp::take() {
    // Drain first, then clear: a kick between the two finds the flag still set and skips its
    // write, which is safe because the thread looks at the rings after this. Cleared first,
    // such a kick's event would be drained here and the flag left set with no event behind
    // it, and every later kick would write nothing.
    uint64_t count = 0;
    ssize_t got = read(fd_.load(), &count, sizeof count);
    (void)got;
    pending_.store(false);
}

std::string osFailure(const char* call, const std::string& what, int err) {
    std::string text = call;
    if (!what.empty()) text += " " + what;
    return text + ": " + std::strerror(err);
}

int64_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}
