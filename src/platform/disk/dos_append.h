// Appending a record to a text file whole or not at all.
//
// The host's mail files only ever grow at the end. A message that is cut short (a full
// disk, a write error) would leave half a message that every later reader trips over,
// so the append either lands complete or the file is put back exactly as it was.
#pragma once

#include <cstddef>

// Appends length bytes of text in text mode (every LF written as CR LF) to the file at the
// old path, creating it when missing. A Ctrl-Z that ends the file is dropped first, as a
// text-mode append does, so readers see the new text. 0 when all of it is on disk;
// -1 when the file cannot be opened for writing (a directory, a name that cannot be
// resolved, a file whose owner may not write it: the old read-only attribute) or any
// write fails, and then the file holds exactly what it held before (a file created by
// this call is removed again). The append holds the file's exclusive record lock, so
// appends from several nodes land one after the other, each whole; one that waited while
// the file was removed (K) appends to a new file of that name.
int dosAppendWhole(const char* path, const char* text, size_t length);
