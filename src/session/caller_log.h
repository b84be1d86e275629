// The caller log: who called and what they did, for the SysOp, one line per event:
//
//   2026-12-13 03:22:49 COM1 [Mary Jones] command: D FILE.ZIP
//
// local time, the line (the COM port, or LOCAL for the operator at the keyboard), the
// caller in brackets ("-" before a logon), and the event. Lines go to standard error,
// where a service manager keeps them, and with --log FILE are appended to that file as
// well. Nothing goes to the caller's line or onto the local screen: while the screen is
// painted on a terminal, standard error on a terminal is left alone and only the file is
// written. Passwords and message texts are never logged; callers' text is shown with
// everything but printable ASCII as "?", so one event stays one line.
#pragma once

#include <functional>
#include <string>

#include "platform/time/clock.h"

// Appends to path from now on (created when missing). False with error set when it
// cannot be opened.
bool callerLogOpen(const char* path, std::string& error);
void callerLogClose();
// Whether lines go to standard error (on by default; tests turn it off).
void callerLogToStandardError(bool on);
// The line the host serves, as the log names it: COM1 to COM4, or NODE1 to NODE32 for a
// node behind a front door (which keeps its name whatever port it opens).
void callerLogSetPort(int comPort);
void callerLogSetNode(int node);
// Every event also goes to the tap, once set (a node tells its front door): the caller
// and the event as the log line shows them.
void callerLogSetTap(std::function<void(const std::string& caller, const std::string& event)> tap);

// Logs one event of the caller on the line now (printf format).
void callerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs one event of the line named line (a front door's NODE2), with no caller.
void callerLogLine(const char* line, const char* event);

// The line as it is written, newline included: time, line, [caller], event; the caller
// and the event with anything but printable ASCII shown as "?".
std::string callerLogFormat(ClockReading when, const char* line, const char* caller,
                            const char* event);

// Tests: no file, standard error on, COM1.
void callerLogReset();
