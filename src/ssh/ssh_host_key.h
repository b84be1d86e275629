// The SSH line's host key: read from its file, or made there at the first start.
//
// The key file is the host's secret. One that others may read is refused rather than
// used, as sshd refuses one; a new one is created readable by its owner alone.
#pragma once

#include <libssh/libssh.h>

#include <string>

// The key's file in the BBS directory, unless --host-key names another.
inline constexpr const char* defaultHostKeyName = "quayside_host_ed25519";

class SshHostKey {
  public:
    SshHostKey() = default;
    SshHostKey(const SshHostKey&) = delete;
    SshHostKey& operator=(const SshHostKey&) = delete;
    ~SshHostKey();

    // Reads the key in path; when the file is missing and makeIfMissing holds, makes a new
    // Ed25519 key there with mode 0600. False with error set (a sentence naming the file).
    bool load(const std::string& path, bool makeIfMissing, std::string& error);

    ssh_key key() const { return key_; }
    // "SHA256:..." as OpenSSH's client shows it.
    const std::string& fingerprint() const { return fingerprint_; }
    // The key's type as OpenSSH names it ("ED25519").
    const std::string& typeName() const { return typeName_; }
    // Whether load made the key.
    bool made() const { return made_; }

  private:
    bool make(const std::string& path, std::string& error);
    bool read(const std::string& path, std::string& error);
    bool takeFingerprint(std::string& error);

    ssh_key key_ = nullptr;
    std::string fingerprint_;
    std::string typeName_;
    bool made_ = false;
};
