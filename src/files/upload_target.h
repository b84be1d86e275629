// Where an upload is received: a hidden file in the directory of the name, so that the
// file area never shows a half-received file under a caller's name and the file an upload
// replaces stays whole until the new one has arrived.
#pragma once

#include <cstdio>
#include <string>

// The hidden file's name: this prefix and six letters or digits.
constexpr char uploadTempPrefix[] = ".upload-";

struct UploadTarget {
    std::string finalPath;  // host path of the name the file is to have
    std::string tempPath;   // host path of the hidden file being received
    FILE* stream = nullptr;
};

// Creates the hidden file beside name (of the current directory) and holds it locked
// while the upload lasts; false when it cannot be created there, or name is a directory.
bool openUploadTarget(const char* name, UploadTarget& target);
// Closes the stream; false when what was received could not all be written out.
bool closeUploadTarget(UploadTarget& target);
// Gives the received file its name, replacing any file of that name; false (and the
// hidden file removed) when that fails.
bool placeUpload(UploadTarget& target);
// Throws the received file away.
void discardUpload(UploadTarget& target);
// Start-up: removes the hidden files that uploads of a host killed mid-transfer left in
// any directory a caller can reach, as long as no running upload holds them. Each removal
// goes to the caller log; returns how many.
int sweepStaleUploads();
