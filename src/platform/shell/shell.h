// The operator's command shell.
//
// This folder owns running $SHELL (or /bin/sh) as a child with the terminal handed over
// and taken back, and the start-up that makes EXIT end it in any shell.
#pragma once

#include "platform/shell/child_shell.h"
#include "platform/shell/shell_exit_word.h"
