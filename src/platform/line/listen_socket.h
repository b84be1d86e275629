// A non-blocking TCP listener on an address and port, as every virtual modem line opens one.
#pragma once

#include <string>

struct ListenSocket {
    int fd = -1;
    int boundPort = 0;  // the port listened on (the one taken, when asked for port 0)
};

// False with failure set (the failing call and errno) when it cannot be opened.
bool openListenSocket(const std::string& address, int port, ListenSocket& out,
                      std::string& failure);
