// The checks that keep a caller's file names inside the current directory of the file
// area and away from the host's own files.
//
// A caller names a file for T, D and U as a plain 8.3 name in the current directory:
// no drive, no directory, no separator of either kind, never "." or "..". The host's own
// files (QUAYSIDE.CFG, which holds every password, and the mail files *.QS) in its home
// directory are never served or replaced, whichever drive or link the caller reaches
// them by.
#pragma once

// 0 for an acceptable name; 1 for a refused one, after telling the caller
// "Illegal path/filename!" (and the ENTER pause unless in expert mode).
int isIllegalPath(const char* name);
// That refusal on its own, for a name refused on other grounds (U of a host file).
void refuseFileName();

// A plain 8.3 name as a caller may type it (either case, "NAME." for no extension) and
// at most 12 characters; no wildcards, separators, drive or control bytes.
bool isPlainFileName(const char* name);
// The name of one of the host's own files: QUAYSIDE.CFG or any *.QS, either case.
bool isHostFileName(const char* name);
// Whether a name in the current directory is, or would be created as, one of the host's
// own files in the home directory; a link is judged by the file it leads to.
bool isHostFile(const char* name);
// Whether the current directory is the home directory (for the listing, which leaves the
// host's own files out there).
bool currentDirectoryIsHome();
