// Resolves old paths against the drive map, inside the drive only.
#include "platform/disk/drive_resolve.h"

#include "dosname/dosname.h"
#include "platform/disk/drive_table.h"
#include "platform/disk/drives.h"

std::string oldForm(int drive, const std::vector<std::string>& names) {
    std::string text;
    text.push_back(static_cast<char>('A' + drive));
    text += ":\\";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text.push_back('\\');
        text += names[i];
    }
    return text;
}

bool resolveOldPath(const OldPath& path, ResolvedPath& resolved) {
    resolved = ResolvedPath{};
    int drive = path.drive >= 0 ? path.drive : currentDrive();
    DriveEntry* entry = mappedDrive(drive);
    if (entry == nullptr) return false;
    resolved.drive = drive;

    // The names are settled first, "." and ".." by text alone. A root has no ".." entry,
    // so ".." there names nothing, as the old system refused it.
    std::vector<std::string> names;
    if (!path.absolute) names = entry->current;
    for (const std::string& part : path.parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (names.empty()) return false;
            names.pop_back();
            continue;
        }
        std::string name;
        if (!normaliseDosName(part, name)) return false;
        names.push_back(name);
    }
    if (oldForm(drive, names).size() > static_cast<size_t>(maxPathLength)) return false;

    std::string hostPath = entry->root;
    EntryKind kind = EntryKind::directory;
    for (size_t i = 0; i < names.size(); ++i) {
        HostEntry found = lookupEntry(entry->root, hostPath, names[i]);
        bool last = i + 1 == names.size();
        if (found.kind == EntryKind::hidden) return false;
        if (!last && found.kind != EntryKind::directory) return false;
        // A new name is created in capitals.
        hostPath =
            joinHostPath(hostPath, found.kind == EntryKind::missing ? names[i] : found.hostName);
        kind = found.kind;
    }
    resolved.names = names;
    resolved.hostPath = hostPath;
    resolved.kind = kind;
    return true;
}
