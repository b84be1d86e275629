// Where an upload is received: a hidden file in the directory of the name, so that the
// file area never shows a half-received file under a caller's name and the file an upload
// replaces stays whole until the new one has arrived.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// The hidden file's name: this prefix and six letters or digits.
constexpr char uploadTempPrefix[] = ".upload-";

struct UploadTarget {
    std::string finalPath;  // host path of the name the file is to have
    std::string tempPath;   // host path of the hidden file being received
    FILE* stream = nullptr;
    // The name as the upload found it: missing, or this file (another node's upload of
    // the same name may put another there meanwhile).
    bool nameTaken = false;
    dev_t takenDevice = 0;
    ino_t takenInode = 0;
};

// While it is held, no other upload (on any node) puts or backs up a file: an exclusive
// record lock on a hidden lock file in the BBS directory, held for that step alone.
class UploadPlacementLock {
  public:
    UploadPlacementLock();
    ~UploadPlacementLock();
    UploadPlacementLock(const UploadPlacementLock&) = delete;
    UploadPlacementLock& operator=(const UploadPlacementLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// The name is as the upload found it; checked under the placement lock, so that of two
// uploads of one name the first to finish wins and the other fails, never replacing a
// file it was not asked about.
bool uploadNameUnchanged(const UploadTarget& target);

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
