// Reads host directories through the old system's eyes.
#include "platform/disk/drive_lookup.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <map>

#include "dosname/dosname.h"

std::string joinHostPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

bool insideRoot(const std::string& root, const std::string& real) {
    if (root == "/") return !real.empty() && real.front() == '/';
    if (real.compare(0, root.size(), root) != 0) return false;
    return real.size() == root.size() || real[root.size()] == '/';
}

namespace {

// Kind, size and time of one host entry; a link counts only when it stays on the drive.
void classify(const std::string& root, const std::string& path, HostEntry& entry) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        entry.kind = EntryKind::missing;
        return;
    }
    if (S_ISLNK(info.st_mode)) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real) == nullptr || !insideRoot(root, real) ||
            stat(real, &info) != 0) {
            entry.kind = EntryKind::hidden;
            return;
        }
    }
    if (S_ISDIR(info.st_mode)) {
        entry.kind = EntryKind::directory;
    } else if (S_ISREG(info.st_mode)) {
        entry.kind = EntryKind::file;
    } else {
        entry.kind = EntryKind::hidden;  // devices, pipes, sockets: not files to the host
        return;
    }
    entry.size = entry.kind == EntryKind::file ? static_cast<long>(info.st_size) : 0;
    entry.time = static_cast<long>(info.st_mtime);
}

// Host names whose old names are visible, grouped by old name; the first in byte order wins.
std::map<std::string, std::string> visibleNames(const std::string& directory) {
    std::map<std::string, std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (dirent* item = readdir(dir)) {
        std::string hostName = item->d_name;
        if (!isDosName(hostName)) continue;  // also drops ".", ".." and dot files
        std::string name = dosUpper(hostName);
        auto found = names.find(name);
        if (found == names.end()) {
            names.emplace(name, hostName);
        } else if (hostName < found->second) {
            found->second = hostName;
        }
    }
    closedir(dir);
    return names;
}

}  // namespace

HostEntry lookupEntry(const std::string& root, const std::string& directory,
                      const std::string& name) {
    HostEntry entry;
    entry.name = name;
    // One pass without building the whole listing: a name is looked up at every step
    // of every path, and file areas can be large.
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return entry;
    while (dirent* item = readdir(dir)) {
        if (strcasecmp(item->d_name, name.c_str()) != 0 || !isDosName(item->d_name)) continue;
        if (entry.hostName.empty() || item->d_name < entry.hostName) entry.hostName = item->d_name;
    }
    closedir(dir);
    if (entry.hostName.empty()) return entry;
    classify(root, joinHostPath(directory, entry.hostName), entry);
    return entry;
}

std::vector<HostEntry> listEntries(const std::string& root, const std::string& directory) {
    std::vector<HostEntry> entries;
    for (const auto& [name, hostName] : visibleNames(directory)) {
        HostEntry entry;
        entry.name = name;
        entry.hostName = hostName;
        classify(root, joinHostPath(directory, hostName), entry);
        if (entry.kind == EntryKind::file || entry.kind == EntryKind::directory) {
            entries.push_back(entry);
        }
    }
    return entries;  // std::map already sorted them by old name
}

HostEntry describeDirectory(const std::string& path, const std::string& name) {
    HostEntry entry;
    entry.name = name;
    entry.kind = EntryKind::directory;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) entry.time = static_cast<long>(info.st_mtime);
    return entry;
}
