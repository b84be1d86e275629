// Runs the operator's shell as a child with the terminal handed over to it.
//
// This folder owns the operator's command shell: $SHELL (or /bin/sh) run as a child with
// the terminal handed over and taken back, and the start-up that makes EXIT end it in any
// shell (shell_exit_word.h).
#pragma once

// Runs $SHELL (or /bin/sh) with environmentSetting ("NAME=VALUE", or null for none) in its
// environment and waits until it ends (the event loop goes on serving the line); the shell ends on
// EXIT in any case as on exit. The painter and the raw keyboard give the terminal back first
// (banner, when not null and the screen was painted, is written on the handed over terminal so the
// operator sees it) and take it again afterwards; the screen is then repainted in full. SIGINT and
// SIGQUIT do not reach the host meanwhile. Returns 0 when the shell ran, -1 when it could not be
// started (at once).
int childShellRun(const char* environmentSetting, const char* banner);
