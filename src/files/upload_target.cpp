// The hidden file an upload is received into, and its renaming into place.
#include "files/upload_target.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/disk/drives.h"
#include "platform/disk/record_lock.h"
#include "session/session.h"

bool openUploadTarget(const char* name, UploadTarget& target) {
    target = UploadTarget{};
    std::string hostPath;
    if (!resolvePath(name, hostPath) || directoryExists(name)) return false;
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return false;
    // A leading dot keeps it out of the file area's sight: no caller can list, fetch or
    // replace a file while it is being received.
    std::string pattern = hostPath.substr(0, slash + 1) + uploadTempPrefix + "XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Held until the file is closed: the start-up sweep leaves a locked one alone, and the
    // lock dies with the process that held it.
    flock(fd, LOCK_EX | LOCK_NB);
    // mkostemp makes it private; the file it becomes gets what a new file gets.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        ::unlink(path.data());
        return false;
    }
    struct stat taken {};
    target.nameTaken = lstat(hostPath.c_str(), &taken) == 0;
    target.takenDevice = taken.st_dev;
    target.takenInode = taken.st_ino;
    target.finalPath = hostPath;
    target.tempPath = path.data();
    target.stream = stream;
    return true;
}

bool closeUploadTarget(UploadTarget& target) {
    if (target.stream == nullptr) return false;
    bool written = std::fflush(target.stream) == 0 && !std::ferror(target.stream);
    if (std::fclose(target.stream) != 0) written = false;
    target.stream = nullptr;
    return written;
}

bool placeUpload(UploadTarget& target) {
    if (target.tempPath.empty()) return false;
    bool placed = std::rename(target.tempPath.c_str(), target.finalPath.c_str()) == 0;
    if (!placed) ::unlink(target.tempPath.c_str());
    target.tempPath.clear();
    return placed;
}

void discardUpload(UploadTarget& target) {
    if (target.stream != nullptr) closeUploadTarget(target);
    if (!target.tempPath.empty()) ::unlink(target.tempPath.c_str());
    target.tempPath.clear();
}

namespace {
// Hidden, as every name beginning with a dot; it stays, as lock files must.
constexpr char uploadLockName[] = ".quayside.lck";
}  // namespace

UploadPlacementLock::UploadPlacementLock() {
    std::string home;
    if (!resolvePath(session.homeDir, home)) return;
    const std::string path = home + "/" + uploadLockName;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    held_ = fd_ >= 0 && lockWholeFile(fd_, LockMode::exclusive);
}

UploadPlacementLock::~UploadPlacementLock() {
    if (fd_ >= 0) ::close(fd_);  // and the lock with it
}

bool uploadNameUnchanged(const UploadTarget& target) {
    struct stat now {};
    const bool taken = lstat(target.finalPath.c_str(), &now) == 0;
    if (taken != target.nameTaken) return false;
    return !taken || (now.st_dev == target.takenDevice && now.st_ino == target.takenInode);
}
