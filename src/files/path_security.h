// The checks that keep a caller's file names inside the current directory of the file
// area and away from the host's own files.
//
// A caller names a file for T, D and U as a plain 8.3 name in the current directory:
// no drive, no directory, no separator of either kind, never "." or "..". The host's own
// files are never served or replaced, whichever drive or link the caller reaches them by,
// nor is a file a link keeps in a directory the caller may not enter.
#pragma once

#include <string>

#include "files/host_files.h"

// 0 for an acceptable name; 1 for a refused one, after telling the caller
// "Illegal path/filename!" (and the ENTER pause unless in expert mode).
int isIllegalPath(const char* name);
// That refusal on its own, for a name refused on other grounds (U of a host file).
void refuseFileName();

// A plain 8.3 name as a caller may type it (either case, "NAME." for no extension) and
// at most 12 characters; no wildcards, separators, drive or control bytes.
bool isPlainFileName(const char* name);
// Whether a name of the current directory is closed to the caller: one of the host's
// own files (host_files.h), or a file that a link keeps in a directory the access rules
// refuse the caller. T and D answer as if it were not there, U refuses the name.
bool isOutOfReach(const char* name);

// The same judgement for every file of a listing: what it rests on is looked at once,
// each file then by its host path.
class Reach {
  public:
    Reach();
    bool closed(const std::string& hostPath) const;

  private:
    HostFiles hostFiles;
    std::string here;  // the current directory's real host path
};
