// The hidden files of uploads that a killed host left behind, found and removed at start-up.
//
// An upload is received into ".upload-XXXXXX" in the caller's current directory, which may
// be any directory of any mapped drive that a caller can reach: the drive roots and the
// directories below them with 8.3 names. The upload holds an flock on it until it is
// placed or discarded, and the lock goes with the process, so a file nobody holds locked
// is left from a host that died mid-upload. The walk follows no symbolic link, looks at
// each directory once, and stops at a fixed depth and count, so a strange tree cannot
// hold the start-up.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "dosname/dosname.h"
#include "files/upload_target.h"
#include "platform/disk/drive_table.h"
#include "session/caller_log.h"

namespace {

// A directory a caller can make current fits 63 characters: "C:\" and at most 30 names.
constexpr int maxSweepDepth = 31;
constexpr int maxSweptDirectories = 100000;

struct Sweep {
    std::set<std::pair<dev_t, ino_t>> seen;
    int directories = 0;
    int removed = 0;
};

// ".upload-" and the six letters or digits mkostemp puts in place of XXXXXX.
bool isUploadTempName(const char* name) {
    const size_t prefix = std::strlen(uploadTempPrefix);
    if (std::strncmp(name, uploadTempPrefix, prefix) != 0 || std::strlen(name) != prefix + 6)
        return false;
    for (const char* c = name + prefix; *c != '\0'; ++c) {
        const bool alnum =
            (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
        if (!alnum) return false;
    }
    return true;
}

// Removes a plain file that no running upload holds locked.
bool removeIfStale(int directoryFd, const char* name) {
    const int fd = openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    const bool stale =
        fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = stale && unlinkat(directoryFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

// A directory entry a caller could make current: an 8.3 name, a real directory.
bool isReachableDirectory(int directoryFd, const char* name) {
    if (!isDosName(name)) return false;
    struct stat status {};
    return fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// Sweeps the open directory fd (and takes it over), then the directories below it.
void sweepDirectory(int fd, const std::string& hostPath, int depth, Sweep& sweep) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !sweep.seen.insert({status.st_dev, status.st_ino}).second ||
        ++sweep.directories > maxSweptDirectories) {
        ::close(fd);
        return;
    }
    DIR* directory = fdopendir(fd);
    if (directory == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (isUploadTempName(name)) {
            if (removeIfStale(dirfd(directory), name)) {
                ++sweep.removed;
                callerLog("stale upload file removed: %s/%s", hostPath.c_str(), name);
            }
        } else if (depth < maxSweepDepth && isReachableDirectory(dirfd(directory), name)) {
            const int child =
                openat(dirfd(directory), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) sweepDirectory(child, hostPath + "/" + name, depth + 1, sweep);
        }
    }
    closedir(directory);
}

}  // namespace

int sweepStaleUploads() {
    Sweep sweep;
    for (int drive = 0; drive < driveCount; ++drive) {
        const DriveEntry* entry = mappedDrive(drive);
        if (entry == nullptr) continue;
        const int fd = ::open(entry->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) sweepDirectory(fd, entry->root, 0, sweep);
    }
    return sweep.removed;
}
