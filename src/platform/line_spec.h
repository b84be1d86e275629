// Which backend stands behind a COM port: "telnet:[ADDR:]PORT", "tcp:[ADDR:]PORT" or a
// device path, as given on the command line.
#pragma once

#include <memory>
#include <string>

#include "platform/line_backend.h"

// Every COM port without a spec of its own gets the virtual modem here.
inline constexpr const char* defaultLineSpec = "telnet:127.0.0.1:2323";

// The address a virtual modem listens on when the spec names none.
inline constexpr const char* defaultListenAddress = "127.0.0.1";

enum class LineKind { telnet, tcp, device };

struct LineSpec {
    LineKind kind = LineKind::telnet;
    std::string address;  // telnet and tcp
    int port = 0;
    std::string devicePath;  // device
};

// False with error set when the spec is not one of the three forms.
bool parseLineSpec(const std::string& spec, LineSpec& out, std::string& error);

std::unique_ptr<LineBackend> makeLineBackend(const LineSpec& spec);
