// The SSH line as the program sets it up: the host key, read or made once for every ssh:
// port, and each port's backend.
#pragma once

#include <memory>
#include <string>

#include "platform/line/com_ports.h"
#include "platform/line/line_address.h"
#include "ssh/ssh_host_key.h"

// Reads keyFile, or the default key in the BBS directory (made when missing); shows its
// fingerprint on the console and writes it to the caller log. nullptr with error set when
// the key cannot be used. session.hostKeyFile is then the key's real path.
std::shared_ptr<const SshHostKey> loadSshHostKey(const std::string& keyFile, std::string& error);

// The key a front door loaded, read again by one of its nodes: never made, shown or
// logged (the front door did that once), and never served as a file.
std::shared_ptr<const SshHostKey> readNodeSshHostKey(const std::string& keyFile,
                                                     std::string& error);

LineBackendFactory sshLineFactory(const LineAddress& line,
                                  std::shared_ptr<const SshHostKey> hostKey);
