// Drive letters mapped to host directories, with the old path syntax on top.
//
// C: is the directory the host was started in unless --drive says otherwise. Each drive
// keeps its own current directory. Paths use a drive letter and colon and backslashes (a
// forward slash separates too). Names are looked up without regard to case; only names
// that fit 8.3 are visible, shown in capitals. A root has no ".." (a path that climbs
// above it names nothing) and no path resolved here names anything outside the mapped
// directories.
//
// This folder owns the drive map, path resolution, find-first/find-next, the files in
// text and binary mode with the old stdio semantics (dos_file.h) and whole appends
// (dos_append.h). The rules of 8.3 names and of the path syntax are pure and live apart
// (dosname/dosname.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dosname/dosname.h"

// Drive numbers: 0 = A, 1 = B, 2 = C ...
bool drivesMap(char letter, const std::string& hostDirectory);  // false: not a directory
void drivesReset();                                             // tests: no drives, none current
int currentDrive();                                             // -1 when no drive is mapped
int selectDrive(int drive);                                     // 0, or -1 when not mapped
bool driveMapped(int drive);
// Which drive is current and where every drive stands, to be put back exactly after a
// refused change of directory, even when a directory has vanished meanwhile.
struct DrivePositions {
    int current = -1;
    std::array<std::vector<std::string>, 26> directories;  // names from the root down
};
DrivePositions saveDrivePositions();
void restoreDrivePositions(const DrivePositions& saved);
// The current directory of a drive (-1: the current drive) in the old form
// "C:\FILES\NEW", the root as "C:\"; false when it does not fit in size.
bool getCurrentDirectory(int drive, char* buffer, int size);
// Changes the current directory of the drive the path names (the current one when it
// names none); does not select that drive. 0, or -1 when it is not a directory.
int setCurrentDirectory(const char* path);
// The host path of an old path (relative to the drive's current directory), existing or
// not; false when the drive is not mapped or the path cannot be expressed.
bool resolvePath(const char* path, std::string& hostPath);
// The canonical host path an old path leads to once every link is followed; false when
// it cannot be resolved or does not exist.
bool realHostPath(const char* path, std::string& real);
// Every old form ("C:\FILES") of a canonical host path, one for each mapped drive whose
// directory holds it, names in capitals: what the old system would call that place.
std::vector<std::string> oldFormsOf(const std::string& real);
bool fileExists(const char* path);
bool directoryExists(const char* path);

// Directory search by pattern (wildcards * and ?) and attribute, as the old system did:
// attribute 0 finds plain files only, 0x10 finds directories as well.
constexpr int attributeDirectory = 0x10;
struct FindResult {
    char name[13];  // 8.3 in capitals
    int attribute;  // 0x10 for a directory, 0x20 (archive) for a file
    long size;
    long time;             // seconds since 1970, local
    std::string hostPath;  // where the entry is on the host, a link not followed
};
struct FindState;  // opaque
// 0 and the first match, or -1 when nothing matches (the state is released then).
int findFirst(const char* pattern, int attribute, FindResult* result, FindState** state);
int findNext(FindResult* result, FindState* state);  // -1 at the end (state released)
void findClose(FindState* state);                    // for a search abandoned early
