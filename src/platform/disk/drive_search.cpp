// Directory search by pattern and attribute: find-first takes a snapshot of the matching
// entries, sorted by name, and find-next hands them out one by one.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dosname/dosname.h"
#include "platform/disk/drive_lookup.h"
#include "platform/disk/drive_resolve.h"
#include "platform/disk/drive_table.h"
#include "platform/disk/drives.h"
#include "platform/text/bounded_copy.h"

struct FindState {
    std::string directory;  // host path of the directory searched
    std::vector<HostEntry> matches;
    size_t next = 0;
};

namespace {

void fillResult(const std::string& directory, const HostEntry& entry, FindResult* result) {
    copyField(result->name, entry.name.c_str());
    // "." and ".." are the directory and its parent themselves, named by describeDirectory.
    result->hostPath =
        entry.hostName.empty() ? std::string() : joinHostPath(directory, entry.hostName);
    result->attribute = entry.kind == EntryKind::directory ? attributeDirectory : 0x20;
    result->size = entry.size;
    result->time = entry.time;  // the host shows it with the local time functions
}

}  // namespace

int findFirst(const char* pattern, int attribute, FindResult* result, FindState** state) {
    if (state == nullptr) return -1;
    *state = nullptr;
    if (result == nullptr) return -1;
    OldPath parsed;
    if (!parseOldPath(pattern, parsed) || parsed.parts.empty()) return -1;
    // "C:\FILES\" names a directory, not a pattern: it matches nothing.
    char last = pattern[std::strlen(pattern) - 1];
    if (last == '\\' || last == '/') return -1;
    std::string wanted = parsed.parts.back();
    parsed.parts.pop_back();
    if (!isDosPattern(wanted)) return -1;
    ResolvedPath directory;
    if (!resolveOldPath(parsed, directory) || directory.kind != EntryKind::directory) return -1;
    if (oldForm(directory.drive, directory.names).size() + 1 + wanted.size() >
        static_cast<size_t>(maxPathLength)) {
        return -1;
    }
    bool directories = (attribute & attributeDirectory) != 0;

    auto* search = new FindState;
    search->directory = directory.hostPath;
    // Only a sub-directory has the "." and ".." entries; they come first, as on disk.
    if (directories && !directory.names.empty()) {
        if (dosPatternMatches(wanted, ".")) {
            search->matches.push_back(describeDirectory(directory.hostPath, "."));
        }
        if (dosPatternMatches(wanted, "..")) {
            // The parent by name, not by the host's "..", which a link could lead elsewhere.
            std::string parent = directory.hostPath.substr(0, directory.hostPath.rfind('/'));
            if (parent.empty()) parent.assign(1, '/');
            search->matches.push_back(describeDirectory(parent, ".."));
        }
    }
    const std::string& root = mappedDrive(directory.drive)->root;
    for (HostEntry& entry : listEntries(root, directory.hostPath)) {
        if (entry.kind == EntryKind::directory && !directories) continue;
        if (dosPatternMatches(wanted, entry.name)) search->matches.push_back(std::move(entry));
    }
    if (search->matches.empty()) {
        delete search;
        return -1;
    }
    *state = search;
    return findNext(result, search);
}

int findNext(FindResult* result, FindState* state) {
    if (state == nullptr || result == nullptr) return -1;
    if (state->next >= state->matches.size()) {
        delete state;
        return -1;
    }
    fillResult(state->directory, state->matches[state->next++], result);
    return 0;
}

void findClose(FindState* state) {
    delete state;
}
