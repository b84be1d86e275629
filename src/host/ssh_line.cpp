// Setting up the SSH line: the host key and its fingerprint, and the ports' backends.
#include "host/ssh_line.h"

#include <cstdlib>

#include "platform/screen/screen.h"
#include "platform/time/idle.h"
#include "session/caller_log.h"
#include "session/session.h"
#include "ssh/ssh_modem_backend.h"

std::shared_ptr<const SshHostKey> loadSshHostKey(const std::string& keyFile, std::string& error) {
    auto key = std::make_shared<SshHostKey>();
    const std::string path = keyFile.empty() ? defaultHostKeyName : keyFile;
    // Only the default key is made; a key named on the command line must exist.
    if (!key->load(path, keyFile.empty(), error)) return nullptr;
    // Never served as a file, whatever name or link leads to it.
    if (char* real = realpath(path.c_str(), nullptr)) {
        session.hostKeyFile = real;
        std::free(real);
    }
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
