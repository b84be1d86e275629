// The drive map and the current drive.
#include "platform/disk/drive_table.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "platform/disk/drives.h"
#include "platform/platform.h"

namespace {
// Every function here reads and writes this one table held in the shared platform state, so a
// reset or a map is seen by all of them at once.
DriveTable& table() {
    return platform().drives;
}
}  // namespace

// Passing -1 means the current drive; when no drive has been mapped the current drive is also -1,
// and the result is nullptr.
DriveEntry* mappedDrive(int drive) {
    if (drive == -1) drive = table().current;
    if (drive < 0 || drive >= driveCount || !table().drives[drive].mapped) return nullptr;
    return &table().drives[drive];
}

bool drivesMap(char letter, const std::string& hostDirectory) {
    // Folding to capitals makes 'c' and 'C' name the same slot, index 2.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return false;
    // The canonical form makes the containment test a plain prefix test later on.
    char real[PATH_MAX];
    if (realpath(hostDirectory.c_str(), real) == nullptr) return false;
    struct stat info {};
    if (stat(real, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    DriveEntry& entry = table().drives[letter - 'A'];
    // Mapping again over a mapped letter replaces its root and puts its current directory back at
    // the root.
    entry.mapped = true;
    entry.root = real;
    entry.current.clear();
    // Later maps leave the current drive alone.
    if (table().current < 0)
        table().current = letter - 'A';  // the first drive mapped is the one we are on
    return true;
}

void drivesReset() {
    table() = {};
}

int currentDrive() {
    return table().current;
}

int selectDrive(int drive) {
    // Here -1 is refused, unlike mappedDrive, which reads it as the current drive.
    if (drive < 0 || mappedDrive(drive) == nullptr) return -1;
    table().current = drive;
    return 0;
}

bool driveMapped(int drive) {
    return drive >= 0 && mappedDrive(drive) != nullptr;
}

static_assert(std::tuple_size_v<decltype(DrivePositions::directories)> == driveCount);

DrivePositions saveDrivePositions() {
    DrivePositions saved;
    saved.current = table().current;
    for (int drive = 0; drive < driveCount; ++drive)
        saved.directories[drive] = table().drives[drive].current;
    return saved;
}

void restoreDrivePositions(const DrivePositions& saved) {
    for (int drive = 0; drive < driveCount; ++drive) {
        if (table().drives[drive].mapped) table().drives[drive].current = saved.directories[drive];
    }
    // A saved current of -1 is restored as is; a drive unmapped since the save is not made
    // current.
    if (saved.current < 0 || table().drives[saved.current].mapped) table().current = saved.current;
}
