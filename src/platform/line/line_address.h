// Which backend stands behind a COM port: "telnet:[ADDR:]PORT", "tcp:[ADDR:]PORT",
// "ssh:[ADDR:]PORT" or a device path, as given on the command line.
#pragma once

#include <memory>
#include <string>

#include "platform/line/line_backend.h"

// Every COM port without a address of its own gets the virtual modem here.
inline constexpr const char* defaultLineAddress = "telnet:127.0.0.1:2323";

// The address a virtual modem listens on when the address names none.
inline constexpr const char* defaultListenAddress = "127.0.0.1";

enum class LineKind { telnet, tcp, ssh, device };

struct LineAddress {
    LineKind kind = LineKind::telnet;
    std::string listenAddress;  // telnet, tcp and ssh
    int port = 0;
    std::string devicePath;  // device
};

// False with error set when the address is not one of the four forms.
bool parseLineAddress(const std::string& text, LineAddress& out, std::string& error);

// The backend of a telnet, tcp or device line; an ssh line's is made where its host key is
// (nullptr here).
std::unique_ptr<LineBackend> makeLineBackend(const LineAddress& line);
