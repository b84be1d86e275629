// The host's own files, by name in the home directory and by identity everywhere.
#include "files/host_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/disk/drives.h"
#include "session/session.h"

namespace {

// Names of the home directory that are the host's own; a leading "*" stands for any
// beginning. The caller log is known by its open descriptor, and the SSH line's private
// key by its path, wherever they are.
constexpr const char* hostFileNames[] = {"QUAYSIDE.CFG", "*.QS", "quayside_host_ed25519"};

bool matchesHostName(const char* name, const char* pattern) {
    if (pattern[0] != '*') return strcasecmp(name, pattern) == 0;
    size_t length = std::strlen(name);
    size_t tail = std::strlen(pattern + 1);
    return length > tail && strcasecmp(name + length - tail, pattern + 1) == 0;
}

std::string canonical(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real != nullptr ? real : "";
    std::free(real);
    return result;
}

// Device and inode of what a host path leads to (a symbolic link followed).
bool identityOf(const std::string& hostPath, std::pair<dev_t, ino_t>& identity) {
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0) return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

}  // namespace

bool isHostFileName(const char* name) {
    for (const char* pattern : hostFileNames) {
        if (matchesHostName(name, pattern)) return true;
    }
    return false;
}

HostFiles::HostFiles() {
    std::string homePath;
    if (session.homeDir[0] != '\0' && resolvePath(session.homeDir, homePath)) {
        home = canonical(homePath);
    }
    if (!home.empty() && !identityOf(home, homeIdentity)) home.clear();
    struct stat info {};
    // Every name in the home directory, not only 8.3 ones: a host file needs no old name.
    if (DIR* dir = home.empty() ? nullptr : opendir(home.c_str())) {
        while (dirent* item = readdir(dir)) {
            if (isHostFileName(item->d_name) &&
                stat((home + "/" + item->d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                identities.emplace_back(info.st_dev, info.st_ino);
            }
        }
        closedir(dir);
    }
    if (session.logFile >= 0 && fstat(session.logFile, &info) == 0) {
        identities.emplace_back(info.st_dev, info.st_ino);
    }
    if (!session.hostKeyFile.empty() && stat(session.hostKeyFile.c_str(), &info) == 0) {
        identities.emplace_back(info.st_dev, info.st_ino);
    }
}

bool HostFiles::isHome(const std::string& hostDirectory) const {
    Identity identity;
    return identityOf(hostDirectory, identity) && identity == homeIdentity;
}

bool HostFiles::holds(const std::string& target) const {
    if (home.empty() || target.empty()) return false;
    Identity identity;
    if (identityOf(target, identity)) {
        for (const Identity& own : identities) {
            if (identity == own) return true;
        }
    }
    // By name: an existing file by the one it leads to, a new one by where it would be.
    std::string judged = canonical(target);
    if (judged.empty()) judged = target;
    size_t slash = judged.rfind('/');
    if (slash == std::string::npos) return false;
    std::string directory = slash == 0 ? "/" : judged.substr(0, slash);
    return isHostFileName(judged.c_str() + slash + 1) && isHome(directory);
}
