// The local keyboard: standard input in raw mode, read without blocking when poll says so,
// decoded into the old key codes. A standard input that is not a terminal (a service
// manager's /dev/null) is never read, so its end of file cannot make the host spin.
#include "platform/screen/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <deque>

#include "platform/screen/terminal_restore.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"
#include "terminal/terminal.h"

namespace {
bool raw = false;
termios savedMode{};
volatile sig_atomic_t rawTaken = 0;  // read by the signal handlers
std::deque<unsigned char> keys;
KeyDecoder decoder;

// Signal-safe: tcsetattr only.
void restoreKeyboard() {
    if (!rawTaken) return;
    rawTaken = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
}

void queueCodes(const std::string& codes) {
    for (char code : codes)
        keys.push_back(static_cast<unsigned char>(code));
}

// Takes whatever the terminal has ready, without waiting.
void readTerminal() {
    std::string codes;
    int64_t nowMs = clockMillis(now());
    while (raw) {
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 0) <= 0) break;
        char bytes[256];
        ssize_t count = (in.revents & POLLIN) ? read(STDIN_FILENO, bytes, sizeof bytes) : 0;
        if (count > 0) {
            keyDecoderFeed(decoder, bytes, static_cast<size_t>(count), nowMs, codes);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // The terminal hung up: stop watching it, or every idle() would return at once.
        idleWatchFd(-1);
        restoreKeyboard();
        raw = false;
    }
    keyDecoderExpire(decoder, nowMs, codes);
    queueCodes(codes);
}
}  // namespace

void keyboardStart() {
    if (raw || !isatty(STDIN_FILENO)) return;
    if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    termios mode = savedMode;
    // Keys one at a time, no echo, no signals from Ctrl+C, CR not turned into LF. Output
    // processing stays on so plain reports to standard output still start new lines.
    mode.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    terminalRestoreRegister(restoreKeyboard);
    rawTaken = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
        rawTaken = 0;
        return;
    }
    raw = true;
    idleWatchFd(STDIN_FILENO);
}

void keyboardStop() {
    if (!raw) return;
    idleWatchFd(-1);
    restoreKeyboard();
    raw = false;
}

bool keyboardRaw() {
    return raw;
}

bool keyWaiting() {
    readTerminal();
    return !keys.empty();
}

int readKey() {
    while (!keyWaiting())
        idle();
    int key = keys.front();
    keys.pop_front();
    return key;
}

void keyboardInject(const std::string& codes) {
    queueCodes(codes);
}

void keyboardReset() {
    keys.clear();
    decoder = KeyDecoder{};
}
