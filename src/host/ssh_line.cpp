// Setting up the SSH line: the host key and its fingerprint, and the ports' backends.
#include "host/ssh_line.h"

#include <cstdlib>

#include "platform/screen/screen.h"
#include "platform/time/idle.h"
#include "session/caller_log.h"
#include "session/session.h"
#include "ssh/ssh_modem_backend.h"

namespace {

std::shared_ptr<SshHostKey> readHostKey(const std::string& path, bool makeIfMissing,
                                        std::string& error) {
    auto key = std::make_shared<SshHostKey>();
    if (!key->load(path, makeIfMissing, error)) return nullptr;
    // Never served as a file, whatever name or link leads to it.
    if (char* real = realpath(path.c_str(), nullptr)) {
        session.hostKeyFile = real;
        std::free(real);
    }
    return key;
}

}  // namespace

std::shared_ptr<const SshHostKey> readNodeSshHostKey(const std::string& keyFile,
                                                     std::string& error) {
    return readHostKey(keyFile, false, error);
}

std::shared_ptr<const SshHostKey> loadSshHostKey(const std::string& keyFile, std::string& error) {
    const std::string path = keyFile.empty() ? defaultHostKeyName : keyFile;
    // Only the default key is made; a key named on the command line must exist.
    auto key = readHostKey(path, keyFile.empty(), error);
    if (key == nullptr) return nullptr;
    // The sysop publishes the fingerprint, so that callers can check the host they reach.
    consoleReport("SSH host key %s%s: %s %s\n", path.c_str(), key->made() ? " (new)" : "",
                  key->typeName().c_str(), key->fingerprint().c_str());
    callerLog("SSH host key %s %s", key->typeName().c_str(), key->fingerprint().c_str());
    return key;
}

LineBackendFactory sshLineFactory(const LineAddress& line,
                                  std::shared_ptr<const SshHostKey> hostKey) {
    return [line, hostKey]() {
        return std::make_unique<SshModemBackend>(eventLoop(), line.listenAddress, line.port,
                                                 hostKey);
    };
}
