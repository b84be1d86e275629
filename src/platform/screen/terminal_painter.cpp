// The painter: shows the screen's cells on a terminal (alternate screen, no autowrap, the
// PC's underline cursor) and writes each refresh as one frame diff in one write.
#include "platform/screen/terminal_painter.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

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

int paintFd = -1;
bool painting = false;
bool suspended = false;
bool shownValid = false;
TerminalFrame shown;
// Read by the signal handlers: the terminal is in the painter's mode now.
volatile sig_atomic_t terminalTaken = 0;
volatile sig_atomic_t resized = 0;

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
    if (!terminalTaken) return;
    terminalTaken = 0;
    writeAll(paintFd, leaveSequence, sizeof leaveSequence - 1);
}

void onResize(int) {
    resized = 1;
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
    terminalTaken = 1;
    shownValid = false;
    if (!writeAll(paintFd, enterSequence, sizeof enterSequence - 1)) {
        terminalTaken = 0;
        painting = false;
    }
}
}  // namespace

bool screenStartPainter(bool headless) {
    if (headless || !isatty(STDOUT_FILENO)) return false;
    return screenStartPainterOn(STDOUT_FILENO);
}

bool screenStartPainterOn(int fd) {
    if (painting) return true;
    paintFd = fd;
    painting = true;
    suspended = false;
    terminalRestoreRegister(restoreTerminal);
    watchResize();
    takeTerminal();
    if (!painting) return false;
    idleSetRefresh(screenRefresh);
    screenRefresh();
    return painting;
}

bool screenPainting() {
    return painting;
}

void screenRefresh() {
    if (!painting || suspended) return;
    TerminalFrame next;
    std::memcpy(next.cells, videoMemory(), sizeof next.cells);
    TextInfo info;
    consoleGetTextInfo(&info);
    next.cursorRow = info.top + info.cursorY - 1;
    next.cursorColumn = info.left + info.cursorX - 1;
    next.cursorShown = consoleCursorShown();
    // After a resize the terminal may have dropped or moved what it showed.
    bool full = !shownValid || resized;
    resized = 0;
    std::string frame;
    terminalFrameDiff(shown, next, full, frame);
    if (screenTakeBell()) frame += '\a';
    if (!frame.empty() && !writeAll(paintFd, frame.data(), frame.size())) {
        // The terminal went away (hang-up): stop painting rather than fail on every tick.
        terminalTaken = 0;
        painting = false;
        idleSetRefresh(nullptr);
        return;
    }
    shown = next;
    shownValid = true;
}

void screenSuspend() {
    if (!painting || suspended) return;
    restoreTerminal();
    suspended = true;
}

void screenResume() {
    if (!painting || !suspended) return;
    suspended = false;
    takeTerminal();
    screenRefresh();
}

void screenStopPainter() {
    if (!painting) return;
    restoreTerminal();
    painting = false;
    suspended = false;
    idleSetRefresh(nullptr);
}
