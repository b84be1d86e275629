// The host's own files: the configuration (QUAYSIDE.CFG, every password), the mail files
// (*.QS), the caller log and the SSH line's private key. No caller may fetch, see listed
// or replace one, whatever name, directory, drive or link, hard or symbolic, leads to it.
//
// They are known by name in the home directory (where a new one may still appear), and
// everywhere by identity: the device and inode of the file itself, so that a hard link
// (ln QUAYSIDE.CFG FILES/X.TXT, a copy made with cp -al) or a symbolic link is known too.
// Another file of the host's own is one more row of hostFileNames (host_files.cpp).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// The name of one of the host's own files in the home directory, in either case.
bool isHostFileName(const char* name);

// The host's own files as they are at the time it is made: look at them once for a
// whole listing.
class HostFiles {
  public:
    HostFiles();
    // Whether a host path (of an existing file, or of a name still to be created) is,
    // leads to, or would be created as one of them.
    bool holds(const std::string& hostPath) const;

  private:
    using Identity = std::pair<dev_t, ino_t>;
    bool isHome(const std::string& hostDirectory) const;

    std::string home;  // the home directory's canonical host path ("" when unknown)
    Identity homeIdentity{};
    std::vector<Identity> identities;
};
