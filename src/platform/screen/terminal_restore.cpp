// The registry of terminal restore actions, run from atexit and from the fatal signals.
#include "platform/screen/terminal_restore.h"

#include <csignal>
#include <cstdlib>

namespace {
constexpr int maxActions = 4;
TerminalRestoreAction actions[maxActions];
volatile sig_atomic_t actionCount = 0;
bool handlersInstalled = false;

constexpr int fatalSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};

void onFatalSignal(int signalNumber) {
    terminalRestoreRun();
    // End the way the signal would have ended us: default action, raised again. It is
    // delivered when this handler returns (a fault re-raises itself the same way).
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void onExit() {
    terminalRestoreRun();
}

void installHandlers() {
    handlersInstalled = true;
    std::atexit(onExit);
    for (int signalNumber : fatalSignals) {
        struct sigaction current {};
        if (sigaction(signalNumber, nullptr, &current) != 0) continue;
        // A signal the host (or whoever started it) already handles or ignores is left alone.
        if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
        struct sigaction handler {};
        handler.sa_handler = onFatalSignal;
        sigemptyset(&handler.sa_mask);
        sigaction(signalNumber, &handler, nullptr);
    }
}
}  // namespace

void terminalRestoreRegister(TerminalRestoreAction action) {
    for (int i = 0; i < actionCount; ++i) {
        if (actions[i] == action) return;
    }
    if (actionCount < maxActions) {
        actions[actionCount] = action;
        actionCount = actionCount + 1;
    }
    if (!handlersInstalled) installHandlers();
}

void terminalRestoreRun() {
    for (int i = 0; i < actionCount; ++i)
        actions[i]();
}
