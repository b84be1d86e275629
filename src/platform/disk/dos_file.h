// Files opened through drive paths, in text or binary mode, with the old stdio semantics.
//
// Text mode reading drops every CR and ends the file at Ctrl-Z; text mode writing writes
// every LF as CR LF, so the host's files keep their CR LF format. The end-of-file flag is
// set as stdio sets it: by a read that ran into the end.
#pragma once

#include <cstddef>

struct DosFile;  // opaque

// mode as for fopen: "r", "w", "a", "r+", with "b" for binary, "t" or nothing for text.
DosFile* dosOpen(const char* path, const char* mode);
// A text file read whole into memory under a shared record lock, then read from there: a
// writer appending at the same moment is waited for, so the copy never holds half of
// what it wrote. nullptr when the file cannot be read.
DosFile* dosOpenLockedCopy(const char* path);
int dosClose(DosFile* file);
// Like fgets: up to size-1 characters, stops after a line feed; nullptr at end or error.
char* dosGets(char* buffer, int size, DosFile* file);
int dosGetc(DosFile* file);  // -1 at the end
size_t dosRead(void* buffer, size_t size, size_t count, DosFile* file);
size_t dosWrite(const void* buffer, size_t size, size_t count, DosFile* file);
int dosPuts(const char* text, DosFile* file);
bool dosEof(DosFile* file);
bool dosError(DosFile* file);
long dosFileLength(DosFile* file);
int dosRemove(const char* path);
int dosRename(const char* from, const char* to);
