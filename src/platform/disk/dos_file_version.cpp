// File versions by device, inode and size, and the removal of one version under the lock
// that appenders take.
#include "platform/disk/dos_file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/disk/drive_resolve.h"
#include "platform/disk/record_lock.h"

namespace {

bool hostPathOf(const char* path, std::string& hostPath) {
    OldPath parsed;
    ResolvedPath resolved;
    if (path == nullptr || !parseOldPath(path, parsed) || !resolveOldPath(parsed, resolved) ||
        resolved.kind != EntryKind::file) {
        return false;
    }
    hostPath = resolved.hostPath;
    return true;
}

bool sameVersion(const struct stat& info, const DosFileVersion& seen) {
    return info.st_dev == seen.device && info.st_ino == seen.inode && info.st_size == seen.size;
}

}  // namespace

bool dosFileVersion(const char* path, DosFileVersion& out) {
    std::string hostPath;
    struct stat info {};
    if (!hostPathOf(path, hostPath) || stat(hostPath.c_str(), &info) != 0) return false;
    out.device = info.st_dev;
    out.inode = info.st_ino;
    out.size = info.st_size;
    return true;
}

int dosRemoveVersion(const char* path, const DosFileVersion& seen) {
    std::string hostPath;
    if (!hostPathOf(path, hostPath)) return -1;
    const int fd = ::open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {};
    struct stat named {};
    // Under the lock no append is half done, and the path is looked at again: the file
    // opened may have been replaced before the lock was had.
    bool removable = lockWholeFile(fd, LockMode::exclusive) && fstat(fd, &opened) == 0 &&
                     sameVersion(opened, seen) && stat(hostPath.c_str(), &named) == 0 &&
                     sameVersion(named, seen);
    if (removable) removable = ::unlink(hostPath.c_str()) == 0;
    ::close(fd);
    return removable ? 0 : -1;
}
