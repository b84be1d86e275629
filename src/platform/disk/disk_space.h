// The free space of the disk a file is written to, and the room uploads must leave free.
//
// Uploads stop before the disk's free space falls below the reserve, so a caller cannot
// fill the disk that the mail files and the log are written to. freeBytes is the seam
// tests set in place of the file system's own figure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int64_t defaultDiskReserveMib = 64;

struct DiskSpaceState {
    int64_t reserveBytes = defaultDiskReserveMib * 1024 * 1024;
    // Tests: the free bytes of the disk holding a host path; empty for statvfs.
    std::function<int64_t(const std::string& hostPath)> freeBytes;
};

// The bytes an unprivileged writer may still put on the disk holding hostPath (an
// existing file or directory); -1 when the file system does not say.
int64_t diskFreeBytes(const std::string& hostPath);
// Whether count more bytes on that disk leave the reserve free; true when unknown.
bool diskRoomFor(const std::string& hostPath, int64_t count);
// The room uploads leave free (--disk-reserve).
int64_t diskReserveBytes();
void diskSetReserve(int64_t bytes);
// Tests: the default reserve, the real file system's figures.
void diskSpaceReset();
