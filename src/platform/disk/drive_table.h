// The drive map: for each letter, the host directory it stands for and the drive's own
// current directory; and which drive is current.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int driveCount = 26;

struct DriveEntry {
    bool mapped = false;
    std::string root;                  // canonical host directory, no trailing slash
    std::vector<std::string> current;  // names from the root down, in capitals
};

// The drive map and which drive is current.
struct DriveTable {
    std::array<DriveEntry, driveCount> drives{};
    int current = -1;
};

// The entry of a mapped drive (-1: the current one), or nullptr.
DriveEntry* mappedDrive(int drive);
