// Opening a line's TCP listener: look the address up, bind, listen, read the port back.
#include "platform/line/listen_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/system_call.h"

// Only the first address getaddrinfo returns is tried. AI_PASSIVE with AI_NUMERICSERV means the
// port is never looked up as a service name.
bool openListenSocket(const std::string& address, int port, ListenSocket& out,
                      std::string& failure) {
    const std::string where = address + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0) {
        failure = "getaddrinfo " + address + ": " + gai_strerror(lookup);
        return false;
    }
    // The socket takes the first result's family, so "::1" gives an IPv6 listener. It is
    // non-blocking and close-on-exec from the start.
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        failure = osFailure("socket", where, errno);
        freeaddrinfo(found);
        return false;
    }
    const int on = 1;
    // A restarted host must not wait for the last call's TIME_WAIT to end.
    osNoteFailure(setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0,
                  "setsockopt SO_REUSEADDR", where, errno);
    const bool bound = bind(fd, found->ai_addr, found->ai_addrlen) == 0;
    // errno is saved before freeaddrinfo, so a bind failure is reported with bind's own error.
    const int bindError = errno;
    freeaddrinfo(found);
    if (!bound || listen(fd, SOMAXCONN) != 0) {
        // The failing call's name and errno are chosen together: listen's errno when bind
        // succeeded, the saved bind error otherwise.
        failure = osFailure(bound ? "listen" : "bind", where, bound ? errno : bindError);
        close(fd);
        return false;
    }
    // The port is read back, so that with port 0 the kernel's chosen port ends up in boundPort.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        failure = osFailure("getsockname", where, errno);
        close(fd);
        return false;
    }
    out.fd = fd;
    // The port is read from the structure of the bound family and converted to host byte order.
    out.boundPort =
        ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    return true;
}
