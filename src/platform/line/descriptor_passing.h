// Messages with an open descriptor riding along (SCM_RIGHTS) over a unix socket: how a
// front door hands an accepted caller to a node. Neither call waits.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Sends one message of length bytes, with fd attached unless it is -1. The bytes sent
// (the whole message on a SOCK_SEQPACKET socket), or -1 with errno set (EAGAIN: the
// receiver's queue is full).
ssize_t sendWithDescriptor(int socket, const void* bytes, size_t length, int fd);
// Receives one message into buffer; a descriptor that rode along is put in fd (close-on-
// exec), otherwise fd is -1. The bytes received, 0 at the peer's end, -1 with errno set.
ssize_t receiveWithDescriptor(int socket, void* buffer, size_t size, int& fd);
