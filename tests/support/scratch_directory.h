// A fresh directory of a test's own under /tmp, removed with everything in it when the
// test is done, whichever way it ends.
#pragma once

#include <string>

class ScratchDirectory {
  public:
    // Makes /tmp/quayside-<purpose>-XXXXXX; throws (and so fails the test with the reason)
    // when it cannot.
    explicit ScratchDirectory(const std::string& purpose);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The directory's canonical host path (no symbolic link in it, no trailing slash).
    const std::string& path() const { return path_; }
    // A path below it: at("FILES/NEW").
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};
