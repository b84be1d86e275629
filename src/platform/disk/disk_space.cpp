// The disk's free space from statvfs, unless a test stands in for it.
#include "platform/disk/disk_space.h"

#include <sys/statvfs.h>

#include "platform/platform.h"

int64_t diskFreeBytes(const std::string& hostPath) {
    const DiskSpaceState& space = platform().diskSpace;
    if (space.freeBytes) return space.freeBytes(hostPath);
    struct statvfs status {};
    if (statvfs(hostPath.c_str(), &status) != 0) return -1;
    // f_bavail, not f_bfree: the blocks kept for root are not the callers' to fill.
    return static_cast<int64_t>(status.f_bavail) * static_cast<int64_t>(status.f_frsize);
}

bool diskRoomFor(const std::string& hostPath, int64_t count) {
    const int64_t free = diskFreeBytes(hostPath);
    return free < 0 || free - count >= diskReserveBytes();
}

int64_t diskReserveBytes() {
    return platform().diskSpace.reserveBytes;
}

void diskSetReserve(int64_t bytes) {
    platform().diskSpace.reserveBytes = bytes;
}

void diskSpaceReset() {
    platform().diskSpace = DiskSpaceState{};
}
