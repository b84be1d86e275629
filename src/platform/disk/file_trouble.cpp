// The reason a file cannot be read, from the system: stat, then an open for reading.
#include "platform/disk/file_trouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/disk/drives.h"

std::string fileReadTrouble(const char* path) {
    std::string hostPath;
    if (!resolvePath(path, hostPath)) return std::string(path) + ": " + std::strerror(ENOENT);
    struct stat info {};
    int error = 0;
    if (stat(hostPath.c_str(), &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else {
        // Non-blocking, so that a FIFO put in the file's place cannot hold the host here.
        const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error = errno;
        } else {
            close(fd);
        }
    }
    if (error != 0) return hostPath + ": " + std::strerror(error);
    if (!S_ISREG(info.st_mode)) return hostPath + ": not a plain file";
    if (info.st_size == 0) return hostPath + ": the file is empty";
    return "";
}

bool fileReadableByOthers(const char* path) {
    std::string hostPath;
    struct stat info {};
    return resolvePath(path, hostPath) && stat(hostPath.c_str(), &info) == 0 &&
           (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}
