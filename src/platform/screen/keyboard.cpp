// The local keyboard: standard input in raw mode, a source of the event loop read when ready,
// decoded into the old key codes. A standard input that is not a terminal (a service
// manager's /dev/null) is never read, so its end of file cannot make the host spin.
#include "platform/screen/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.h"
#include "platform/screen/terminal_restore.h"
#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"
#include "terminal/terminal.h"

namespace {
KeyboardState& keyboard() {
    return platform().keyboard;
}

// Signal-safe: tcsetattr only.
void restoreKeyboard() {
    if (!keyboard().rawTaken) return;
    keyboard().rawTaken = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keyboard().savedMode);
}

void queueCodes(const std::string& codes) {
    for (char code : codes)
        keyboard().keys.push_back(static_cast<unsigned char>(code));
}

void unwatch() {
    if (keyboard().source != 0) eventLoop().removeSource(keyboard().source);
    if (keyboard().escapeTimer != 0) eventLoop().cancelTimer(keyboard().escapeTimer);
    keyboard().source = 0;
    keyboard().escapeTimer = 0;
}

// A lone ESC is the Escape key once the rest of a sequence has had time to come.
void expireEscape() {
    std::string codes;
    keyDecoderExpire(keyboard().decoder, clockMillis(now()), codes);
    queueCodes(codes);
    if (keyboard().escapeTimer != 0) eventLoop().cancelTimer(keyboard().escapeTimer);
    keyboard().escapeTimer = 0;
    if (!keyboard().decoder.pending.empty()) {
        keyboard().escapeTimer = eventLoop().addTimer(eventLoop().nowMs() + keyEscapeWaitMs, [] {
            keyboard().escapeTimer = 0;
            expireEscape();
            eventLoop().news();
        });
    }
}

// Standard input is ready: takes what the terminal has, without waiting.
void readTerminal(short) {
    char bytes[256];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) {
        std::string codes;
        keyDecoderFeed(keyboard().decoder, bytes, static_cast<size_t>(count), clockMillis(now()),
                       codes);
        queueCodes(codes);
        expireEscape();
        eventLoop().news();
        return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal hung up: stop watching it, or every turn would end at once.
    unwatch();
    restoreKeyboard();
    keyboard().raw = false;
}
}  // namespace

void keyboardStart() {
    if (keyboard().raw || !isatty(STDIN_FILENO)) return;
    if (tcgetattr(STDIN_FILENO, &keyboard().savedMode) != 0) return;
    termios mode = keyboard().savedMode;
    // Keys one at a time, no echo, no signals from Ctrl+C, CR not turned into LF. Output
    // processing stays on so plain reports to standard output still start new lines.
    mode.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    terminalRestoreRegister(restoreKeyboard);
    keyboard().rawTaken = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
        keyboard().rawTaken = 0;
        return;
    }
    keyboard().raw = true;
    keyboard().source = eventLoop().addSource(STDIN_FILENO, POLLIN, readTerminal);
}

void keyboardStop() {
    if (!keyboard().raw) return;
    unwatch();
    restoreKeyboard();
    keyboard().raw = false;
}

bool keyboardRaw() {
    return keyboard().raw;
}

bool keyWaiting() {
    return !keyboard().keys.empty();
}

int readKey() {
    while (!keyWaiting()) {
        // A stop request ends every local prompt as Enter would.
        if (stopRequested()) return '\r';
        idle();
    }
    int key = keyboard().keys.front();
    keyboard().keys.pop_front();
    return key;
}

void keyboardInject(const std::string& codes) {
    queueCodes(codes);
}

void keyboardReset() {
    if (keyboard().escapeTimer != 0) eventLoop().cancelTimer(keyboard().escapeTimer);
    keyboard().escapeTimer = 0;
    keyboard().keys.clear();
    keyboard().decoder = KeyDecoder{};
}
