// Giving the terminal back on every way out: the painter and the keyboard register what
// undoes their changes, and it runs at exit and on the signals that end the host.
#pragma once

#include <csignal>

// An action that puts the terminal back; it must be safe inside a signal handler (write,
// tcsetattr) and do nothing when there is nothing to undo.
using TerminalRestoreAction = void (*)();

// The actions registered, and whether the handlers that run them are in place.
struct TerminalRestoreState {
    static constexpr int maxActions = 4;
    TerminalRestoreAction actions[maxActions] = {};
    volatile sig_atomic_t actionCount = 0;
    bool handlersInstalled = false;
};

// Registers an action (once per action) and, the first time, the exit and signal handlers.
// The handlers take SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV and SIGABRT where their
// action is still the default one: they restore, then end the host with that signal.
void terminalRestoreRegister(TerminalRestoreAction action);
// Runs every registered action.
void terminalRestoreRun();
