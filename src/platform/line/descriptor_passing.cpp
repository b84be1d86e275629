// sendmsg and recvmsg with one SCM_RIGHTS descriptor.
#include "platform/line/descriptor_passing.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ssize_t sendWithDescriptor(int socket, const void* bytes, size_t length, int fd) {
    iovec part{const_cast<void*>(bytes), length};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // The buffer is aligned for cmsghdr so the CMSG macros can place the header in it. Its size is
    // exactly one descriptor's worth.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // With fd -1, msg_control stays null and the message carries no ancillary data.
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    ssize_t sent = -1;
    do {
        // MSG_DONTWAIT keeps the call from blocking. MSG_NOSIGNAL makes a vanished peer give EPIPE
        // instead of raising SIGPIPE. Only EINTR is retried.
        sent = sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

ssize_t receiveWithDescriptor(int socket, void* buffer, size_t size, int& fd) {
    fd = -1;
    iovec part{buffer, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // The buffer has room for four descriptors, so a few extra ones arrive and can be closed
    // below.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = -1;
    do {
        // MSG_CMSG_CLOEXEC marks each received descriptor close-on-exec as it arrives.
        got = recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return got;
    // Every descriptor that came is taken; any beyond the first is closed, never leaked.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        // The count is the payload length over sizeof(int). For example, two descriptors give
        // (CMSG_LEN(8) - CMSG_LEN(0)) / 4 = 2.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int received = -1;
            // The value is copied with memcpy because the data after the header need not be
            // aligned for int.
            std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof received);
            if (fd < 0) {
                fd = received;
            } else {
                close(received);
            }
        }
    }
    return got;
}
