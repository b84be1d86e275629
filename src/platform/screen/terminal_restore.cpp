// The registry of terminal restore actions, run from atexit and from the fatal signals.
#include "platform/screen/terminal_restore.h"

#include <csignal>
#include <cstdlib>

#include "platform/platform.h"

namespace {
TerminalRestoreState& restore() {
    return platform().terminalRestore;
}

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
    restore().handlersInstalled = true;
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
    for (int i = 0; i < restore().actionCount; ++i) {
        if (restore().actions[i] == action) return;
    }
    if (restore().actionCount < TerminalRestoreState::maxActions) {
        restore().actions[restore().actionCount] = action;
        restore().actionCount = restore().actionCount + 1;
    }
    if (!restore().handlersInstalled) installHandlers();
}

void terminalRestoreRun() {
    for (int i = 0; i < restore().actionCount; ++i)
        restore().actions[i]();
}
