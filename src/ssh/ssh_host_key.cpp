// Reading and making the host key file; every refusal says which file and why.
#include "ssh/ssh_host_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// A private key file is a few hundred bytes; anything far larger is not one.
constexpr size_t keyFileLimit = size_t{64} * 1024;

std::string reason(int error) {
    return std::strerror(error);
}

// Writes all of text to fd; false when the disk refused some of it.
bool writeWhole(int fd, const std::string& text) {
    // Loops because write may take only part of the text; a call interrupted by a signal is
    // retried, and a negative or zero count ends it with false.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

SshHostKey::~SshHostKey() {
    ssh_key_free(key_);
}

bool SshHostKey::load(const std::string& path, bool makeIfMissing, std::string& error) {
    struct stat status {};
    // lstat looks at the path itself, so a symbolic link is not followed and fails the plain-file
    // test below.
    if (lstat(path.c_str(), &status) != 0) {
        // Only a missing file may be made; any other failure, such as no permission on the
        // directory, is reported with the system's reason.
        if (errno == ENOENT && makeIfMissing) return make(path, error) && takeFingerprint(error);
        error = "host key " + path + ": " + reason(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "host key " + path + ": not a plain file";
        return false;
    }
    // Any group or other bit refuses the key: a file with mode 0644 has 044 set and is reported as
    // "mode 0644".
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        // The mask keeps the permission bits and the setuid, setgid and sticky bits, printed as
        // four octal digits.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        error = "host key " + path + ": mode " + mode +
                " lets others read it; a private key must be the owner's alone (chmod 600 " + path +
                ")";
        return false;
    }
    return read(path, error) && takeFingerprint(error);
}

// A new Ed25519 key, written to a file that nobody else could ever open: created with
// mode 0600, and never over an existing file.
bool SshHostKey::make(const std::string& path, std::string& error) {
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key_) != SSH_OK) {
        error = "host key " + path + ": making a new Ed25519 key failed";
        return false;
    }
    char* text = nullptr;
    if (ssh_pki_export_privkey_base64(key_, nullptr, nullptr, nullptr, &text) != SSH_OK) {
        error = "host key " + path + ": the new key could not be written out";
        return false;
    }
    std::string contents = text;
    ssh_string_free_char(text);
    // O_EXCL fails when a file has appeared at path since the lstat, and O_NOFOLLOW refuses a
    // link, so an existing file is never written over.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "host key " + path + ": cannot create it: " + reason(errno);
        return false;
    }
    const bool written = writeWhole(fd, contents) && fsync(fd) == 0;
    // errno is saved before close can change it.
    const int writeError = errno;
    explicit_bzero(contents.data(), contents.size());
    if (close(fd) != 0 || !written) {
        error = "host key " + path + ": cannot write it: " + reason(writeError);
        // A half-written file is removed, so a later load with makeIfMissing makes the key afresh
        // instead of reading a broken one.
        unlink(path.c_str());
        return false;
    }
    // Set only once the file is complete on disk.
    made_ = true;
    return true;
}

bool SshHostKey::read(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "host key " + path + ": cannot read it: " + reason(errno);
        return false;
    }
    std::string contents;
    char buffer[4096];
    for (;;) {
        // Qualified as ::read, because the member read would otherwise be called.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "host key " + path + ": cannot read it: " + reason(errno);
            close(fd);
            return false;
        }
        // Reading stops once the text has grown past the limit: a file of exactly 65536 bytes is
        // kept whole, but one of 70000 stops at 69632 and is refused below.
        if (got == 0 || contents.size() > keyFileLimit) break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    // No passphrase is given to the import, so an encrypted key file fails here.
    const bool imported =
        contents.size() <= keyFileLimit &&
        ssh_pki_import_privkey_base64(contents.c_str(), nullptr, nullptr, nullptr, &key_) == SSH_OK;
    // The key text is wiped whether or not it was imported.
    explicit_bzero(contents.data(), contents.size());
    if (!imported) {
        error = "host key " + path +
                ": not a private key this host can use (an unencrypted "
                "OpenSSH private key is expected)";
        return false;
    }
    return true;
}

bool SshHostKey::takeFingerprint(std::string& error) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key_, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
        error = "host key: its fingerprint could not be taken";
        return false;
    }
    // The raw hash is turned into the "SHA256:" text and freed at once; only the text is kept.
    char* shown = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    if (shown == nullptr) {
        error = "host key: its fingerprint could not be taken";
        return false;
    }
    fingerprint_ = shown;
    ssh_string_free_char(shown);
    const char* type = ssh_key_type_to_char(ssh_key_type(key_));
    typeName_ = type != nullptr ? type : "?";
    // "ssh-ed25519" is shown the way OpenSSH's ssh-keygen -l shows it: ED25519.
    if (typeName_.rfind("ssh-", 0) == 0) typeName_.erase(0, 4);
    // Upper case, so "ssh-ed25519" is shown as "ED25519".
    for (char& c : typeName_)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
}
