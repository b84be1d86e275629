// fcntl record locks over the whole file: F_OFD_SETLKW, or F_SETLKW on a kernel without
// open file description locks.
#include "platform/disk/record_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace {

bool setLock(int fd, short type) {
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far the file grows
    int command = F_OFD_SETLKW;
    for (;;) {
        if (fcntl(fd, command, &whole) == 0) return true;
        if (errno == EINTR) continue;
        // A kernel or file system without open file description locks: process locks.
        if (errno != EINVAL || command == F_SETLKW) return false;
        command = F_SETLKW;
    }
}

}  // namespace

bool lockWholeFile(int fd, LockMode mode) {
    return setLock(fd, mode == LockMode::shared ? F_RDLCK : F_WRLCK);
}

void unlockWholeFile(int fd) {
    setLock(fd, F_UNLCK);
}
