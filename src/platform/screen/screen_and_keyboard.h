// The local console's hardware: the 80x25 text screen and the keyboard.
//
// This folder owns the video memory (CP437 cells with attributes) that direct writes go
// to, the painter that shows it on a terminal (only what changed, CP437 as Unicode), the
// terminal's restore on every way out, and the keyboard in raw mode with its decoding of
// terminal sequences into the old machine's key codes.
#pragma once

#include "platform/screen/cp437.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keyboard_decode.h"
#include "platform/screen/screen.h"
#include "platform/screen/terminal_frame.h"
#include "platform/screen/terminal_painter.h"
#include "platform/screen/terminal_restore.h"
