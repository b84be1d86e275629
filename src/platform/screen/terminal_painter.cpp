// The painter: shows the screen's cells on a terminal (alternate screen, no autowrap, the
// PC's underline cursor) and writes each refresh as one frame diff in one write.
#include "platform/screen/terminal_painter.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "platform/screen/terminal_restore.h"
#include "platform/time/idle.h"
#include "terminal/terminal.h"

namespace {
// Alternate screen, autowrap off (a cell in the bottom-right corner must not scroll),
// blinking underline cursor, blank.
constexpr char enterSequence[] = "\033[?1049h\033[?7l\033[3 q\033[0m\033[2J";
// Colours, cursor shape, autowrap and cursor back to normal, then the main screen.
constexpr char leaveSequence[] = "\033[0m\033[0 q\033[?7h\033[?25h\033[?1049l";

PainterState& painter() {
    return platform().painter;
}

void stopRefreshing() {
    if (painter().refreshHook != 0) eventLoop().removeBeforeSleep(painter().refreshHook);
    painter().refreshHook = 0;
}

// Writes everything, waiting briefly when the terminal is slow; false when it is gone.
bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, data, length);
        if (written > 0) {
            data += written;
            length -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out = {fd, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

// Signal-safe: only write(2) on a constant text.
void restoreTerminal() {
    if (!painter().terminalTaken) return;
    painter().terminalTaken = 0;
    writeAll(painter().paintFd, leaveSequence, sizeof leaveSequence - 1);
}

void onResize(int) {
    painter().resized = 1;
    eventLoop().wakeUp();  // repainted at once, not at the end of the sleep under way
}

void watchResize() {
    struct sigaction current {};
    if (sigaction(SIGWINCH, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction handler {};
    handler.sa_handler = onResize;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGWINCH, &handler, nullptr);
}

void takeTerminal() {
    painter().terminalTaken = 1;
    painter().shownValid = false;
    if (!writeAll(painter().paintFd, enterSequence, sizeof enterSequence - 1)) {
        painter().terminalTaken = 0;
        painter().painting = false;
    }
}
}  // namespace

bool screenStartPainter(bool headless) {
    if (headless || !isatty(STDOUT_FILENO)) return false;
    return screenStartPainterOn(STDOUT_FILENO);
}

bool screenStartPainterOn(int fd) {
    if (painter().painting) return true;
    painter().paintFd = fd;
    painter().painting = true;
    painter().suspended = false;
    terminalRestoreRegister(restoreTerminal);
    watchResize();
    takeTerminal();
    if (!painter().painting) return false;
    if (painter().refreshHook == 0)
        painter().refreshHook = eventLoop().addBeforeSleep(screenRefresh);
    screenRefresh();
    return painter().painting;
}

bool screenPainting() {
    return painter().painting;
}

void screenRefresh() {
    if (!painter().painting || painter().suspended) return;
    TerminalFrame next;
    std::memcpy(next.cells, videoMemory(), sizeof next.cells);
    TextInfo info;
    consoleGetTextInfo(&info);
    next.cursorRow = info.top + info.cursorY - 1;
    next.cursorColumn = info.left + info.cursorX - 1;
    next.cursorShown = consoleCursorShown();
    // After a resize the terminal may have dropped or moved what it showed.
    bool full = !painter().shownValid || painter().resized;
    painter().resized = 0;
    std::string frame;
    terminalFrameDiff(painter().shown, next, full, frame);
    if (screenTakeBell()) frame += '\a';
    if (!frame.empty() && !writeAll(painter().paintFd, frame.data(), frame.size())) {
        // The terminal went away (hang-up): stop painting rather than fail on every tick.
        painter().terminalTaken = 0;
        painter().painting = false;
        stopRefreshing();
        return;
    }
    painter().shown = next;
    painter().shownValid = true;
}

void screenSuspend() {
    if (!painter().painting || painter().suspended) return;
    restoreTerminal();
    painter().suspended = true;
}

void screenResume() {
    if (!painter().painting || !painter().suspended) return;
    painter().suspended = false;
    takeTerminal();
    screenRefresh();
}

void screenStopPainter() {
    if (!painter().painting) return;
    restoreTerminal();
    painter().painting = false;
    painter().suspended = false;
    stopRefreshing();
}
