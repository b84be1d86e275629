// The current directory of each drive, changing it, and what an old path names.
#include "platform/disk/drives.h"

#include <cstdlib>

#include "dosname/dosname.h"
#include "platform/disk/drive_lookup.h"
#include "platform/disk/drive_resolve.h"
#include "platform/disk/drive_table.h"
#include "platform/text/bounded_copy.h"

// Gives false when the text plus its terminating NUL does not fit in size bytes.
bool getCurrentDirectory(int drive, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return false;
    // The buffer is emptied before any other check, so every later false return leaves "" in it
    // rather than old text.
    buffer[0] = '\0';
    if (drive == -1) drive = currentDrive();
    DriveEntry* entry = mappedDrive(drive);
    if (entry == nullptr) return false;
    std::string text = oldForm(drive, entry->current);
    // One byte is kept for the NUL. For example "C:\FILES" is 8 characters and needs a size of at
    // least 9; a size of 8 gives false.
    if (text.size() + 1 > static_cast<size_t>(size)) return false;
    copyBounded(buffer, static_cast<size_t>(size), text.c_str());
    return true;
}

int setCurrentDirectory(const char* path) {
    OldPath parsed;
    ResolvedPath resolved;
    // Either step failing gives -1, so nothing in the table changes for a path that cannot be
    // parsed or resolved.
    if (!parseOldPath(path, parsed) || !resolveOldPath(parsed, resolved)) return -1;
    if (resolved.kind != EntryKind::directory) return -1;
    // A current directory must always fit the host's 64-byte fields.
    if (oldForm(resolved.drive, resolved.names).size() > static_cast<size_t>(maxDirectoryLength)) {
        return -1;
    }
    // Only the named drive's list of names is replaced; the table's current drive index is left as
    // it was.
    mappedDrive(resolved.drive)->current = resolved.names;
    return 0;
}

// hostPath is written only on success and is left untouched on false.
bool resolvePath(const char* path, std::string& hostPath) {
    OldPath parsed;
    ResolvedPath resolved;
    if (!parseOldPath(path, parsed) || !resolveOldPath(parsed, resolved)) return false;
    hostPath = resolved.hostPath;
    return true;
}

bool realHostPath(const char* path, std::string& real) {
    std::string hostPath;
    if (!resolvePath(path, hostPath)) return false;
    // With a null buffer realpath allocates the result with malloc, so it is copied out and then
    // freed with std::free. It fails for a path that does not exist, which is how a missing target
    // gives false.
    char* canonical = realpath(hostPath.c_str(), nullptr);
    if (canonical == nullptr) return false;
    real = canonical;
    std::free(canonical);
    return true;
}

// Each drive whose root passes insideRoot adds one form: the drive's root form plus the rest of
// real after the root. For example, with root "/bbs" and real "/bbs/files/new", the rest
// "/files/new" becomes "C:\FILES\NEW".
std::vector<std::string> oldFormsOf(const std::string& real) {
    std::vector<std::string> forms;
    for (int drive = 0; drive < driveCount; ++drive) {
        const DriveEntry* entry = mappedDrive(drive);
        if (entry == nullptr || !insideRoot(entry->root, real)) continue;
        std::string form = oldForm(drive, {});
        for (char c : real.substr(entry->root.size())) {
            if (c == '/') {
                // The root form already ends in a backslash, so the first '/' adds no second one.
                // A real equal to the root therefore gives just the root form.
                if (form.back() != '\\') form.push_back('\\');
            } else {
                // Each character is put in capitals on its own.
                form += dosUpper(std::string(1, c));
            }
        }
        forms.push_back(form);
    }
    return forms;
}

// A path that does not resolve, or that names a directory, gives false.
bool fileExists(const char* path) {
    OldPath parsed;
    ResolvedPath resolved;
    return parseOldPath(path, parsed) && resolveOldPath(parsed, resolved) &&
           resolved.kind == EntryKind::file;
}

// A path that does not resolve, or that names a plain file, gives false.
bool directoryExists(const char* path) {
    OldPath parsed;
    ResolvedPath resolved;
    return parseOldPath(path, parsed) && resolveOldPath(parsed, resolved) &&
           resolved.kind == EntryKind::directory;
}
