// The line: what stands behind a COM port, and the modem the host talks to over it.
//
// This folder owns the backends (the built-in virtual modem for telnet and raw TCP
// callers, a real serial device), the choice of backend per COM
// port, and the pure engines the virtual modem is made of: the AT command parser, the
// modem's state machine and the telnet filter (bytes and time in, bytes and events out).
// The serial driver above owns the rings; a backend's thread serves their far ends.
#pragma once

#include "platform/line/at_command_parser.h"
#include "platform/line/com_ports.h"
#include "platform/line/line_address.h"
#include "platform/line/line_backend.h"
#include "platform/line/serial_device_backend.h"
#include "platform/line/tcp_modem_backend.h"
#include "platform/line/telnet_filter.h"
#include "platform/line/virtual_modem.h"
