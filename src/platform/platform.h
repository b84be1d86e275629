// Everything of the old machine that lives for the whole run, in one object: the clock,
// the event loop and the idle wait over it, the deadline and the stop request, the screen with its
// painter, the keyboard, the terminal's restore, the drive table, the disk space's reserve
// and the COM port table.
//
// It is created at the program's entry (the first call of platform()) and reached through
// platform() alone; each part has one reset, its subsystem's own (screenReset,
// keyboardReset, idleReset, deadlineReset, drivesReset, diskSpaceReset, comReset).
#pragma once

#include "platform/disk/disk_space.h"
#include "platform/disk/drive_table.h"
#include "platform/line/com_ports.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/terminal_painter.h"
#include "platform/screen/terminal_restore.h"
#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/event_loop.h"
#include "platform/time/idle.h"

struct Platform {
    ClockState clock;
    EventLoop loop;
    IdleState idle;
    DeadlineState deadline;
    VideoState video;
    PainterState painter;
    KeyboardState keyboard;
    TerminalRestoreState terminalRestore;
    DriveTable drives;
    DiskSpaceState diskSpace;
    ComPortTable comPorts;
};

Platform& platform();
