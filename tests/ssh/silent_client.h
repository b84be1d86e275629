// A client that connects and then says nothing; what the host sends it is collected.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

class SilentClient {
  public:
    // The client takes ownership of fd and closes it in the destructor. Non-blocking mode lets
    // closed() read everything that is waiting and then return instead of blocking.
    explicit SilentClient(int fd) : fd_(fd) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    SilentClient(const SilentClient&) = delete;
    SilentClient& operator=(const SilentClient&) = delete;
    ~SilentClient() { close(fd_); }

    static std::unique_ptr<SilentClient> connectTo(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect is recorded as a test failure, but a client is still returned for the
        // descriptor.
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return std::make_unique<SilentClient>(fd);
    }
    // Reads what waits; true once the host has closed the connection.
    bool closed() {
        char buffer[4096];
        for (;;) {
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                got_.append(buffer, static_cast<size_t>(got));
                continue;
            }
            // recv returning 0 means the host closed the connection. EAGAIN or EWOULDBLOCK means
            // nothing more is waiting yet and the connection is still open. Any other error counts
            // as closed.
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    const std::string& got() const { return got_; }

  private:
    int fd_;
    std::string got_;
};
