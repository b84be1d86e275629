// What a host directory holds as far as the old system can see: entries whose names fit
// 8.3, plain files and directories only, and never a link that leads out of the drive.
#pragma once

#include <string>
#include <vector>

enum class EntryKind { missing, file, directory, hidden };

struct HostEntry {
    EntryKind kind = EntryKind::missing;
    std::string hostName;  // the name on the host, as stored
    std::string name;      // the old name, in capitals
    long size = 0;
    long time = 0;
};

// Host path of a name inside a host directory.
std::string joinHostPath(const std::string& directory, const std::string& name);
// True when the canonical path lies in root or below it.
bool insideRoot(const std::string& root, const std::string& real);
// The entry for an old name (in capitals). When host names differ only in case, the
// first in byte order counts. kind is hidden for a link out of the drive or for something
// that is neither file nor directory: the name is taken but cannot be used.
HostEntry lookupEntry(const std::string& root, const std::string& directory,
                      const std::string& name);
// Every visible entry, sorted by old name, one per old name.
std::vector<HostEntry> listEntries(const std::string& root, const std::string& directory);
// Size and time of a host path (the "." and ".." entries of a search).
HostEntry describeDirectory(const std::string& path, const std::string& name);
