// A listening TCP socket for the virtual modem's callers, opened one way for the
// single-line host's backend and for the front door of several nodes.
#pragma once

#include <string>

// A non-blocking, close-on-exec listener on address:port (port 0: any free port). The
// descriptor, or -1 with failure set to the failing call and errno ("bind
// 127.0.0.1:2323: Address already in use"). boundPort is the port listened on.
int openTcpListener(const std::string& address, int port, int& boundPort, std::string& failure);
