// Whole-or-nothing text appends: write at the old end, and on any failure cut the file
// back to its old length (and put back a Ctrl-Z that was written over).
#include "platform/disk/dos_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/disk/drive_resolve.h"
#include "platform/disk/record_lock.h"

namespace {

constexpr char ctrlZ = 26;

std::string withCrLf(const char* text, size_t length) {
    std::string bytes;
    bytes.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') bytes += '\r';
        bytes += text[i];
    }
    return bytes;
}

bool writeAllAt(int fd, const std::string& bytes, off_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put =
            pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    // A full disk may only show when the data is flushed: count it as a failed write.
    return fdatasync(fd) == 0;
}

}  // namespace

namespace {

// The descriptor is still the file the path names: no K removed it and nobody put
// another file in its place while this append waited for the lock.
bool stillAtPath(int fd, const std::string& hostPath) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && opened.st_nlink > 0 && stat(hostPath.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

enum class Attempt { written, failed, again };

// One try: open (or create) the file, wait for its exclusive lock, append.
Attempt appendOnce(const char* path, const std::string& bytes) {
    OldPath parsed;
    ResolvedPath resolved;
    if (!parseOldPath(path, parsed) || !resolveOldPath(parsed, resolved) ||
        resolved.kind == EntryKind::directory) {
        return Attempt::failed;
    }
    bool created = resolved.kind == EntryKind::missing;
    // A new file never follows a link that appeared under its name meanwhile.
    int flags = O_RDWR | O_CLOEXEC | (created ? O_CREAT | O_EXCL | O_NOFOLLOW : 0);
    int fd = ::open(resolved.hostPath.c_str(), flags, 0666);
    if (fd < 0) {
        // Another node made the file first, or removed it: the path is looked at again.
        return (created && errno == EEXIST) || (!created && errno == ENOENT) ? Attempt::again
                                                                             : Attempt::failed;
    }
    if (!lockWholeFile(fd, LockMode::exclusive)) {
        if (created) ::unlink(resolved.hostPath.c_str());
        ::close(fd);
        return Attempt::failed;
    }
    if (!stillAtPath(fd, resolved.hostPath)) {
        ::close(fd);
        return Attempt::again;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0) {
        ::close(fd);
        return Attempt::failed;
    }
    off_t oldLength = info.st_size;
    off_t start = oldLength;
    char last = 0;
    if (oldLength > 0 && pread(fd, &last, 1, oldLength - 1) == 1 && last == ctrlZ) --start;

    bool written = writeAllAt(fd, bytes, start);
    if (!written) {
        // Put the file back as it was: its old length, and the Ctrl-Z written over.
        bool restored = ftruncate(fd, oldLength) == 0;
        if (start < oldLength) restored = pwrite(fd, &ctrlZ, 1, start) == 1 && restored;
        if (restored) fdatasync(fd);
        // Removed under the lock: an append waiting for it sees the file gone and makes a
        // new one.
        if (created) ::unlink(resolved.hostPath.c_str());
    }
    ::close(fd);
    return written ? Attempt::written : Attempt::failed;
}

// Tries of one append that keeps finding the file made, removed or replaced meanwhile.
constexpr int appendAttempts = 8;

}  // namespace

int dosAppendWhole(const char* path, const char* text, size_t length) {
    if (path == nullptr || (text == nullptr && length > 0)) return -1;
    const std::string bytes = withCrLf(text, length);
    for (int attempt = 0; attempt < appendAttempts; ++attempt) {
        const Attempt result = appendOnce(path, bytes);
        if (result != Attempt::again) return result == Attempt::written ? 0 : -1;
    }
    return -1;
}
