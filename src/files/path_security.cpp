// File name checks for T, D and U, and the host's own files that no caller may reach.
#include "files/path_security.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "conversation/conversation.h"
#include "dosname/dosname.h"
#include "platform/disk/drives.h"
#include "session/session.h"

namespace {

constexpr size_t plainNameLength = 12;

bool sameDirectory(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool homeHostPath(std::string& home) {
    return session.homeDir[0] != '\0' && resolvePath(session.homeDir, home);
}

}  // namespace

bool isPlainFileName(const char* name) {
    std::string normalised;
    return name != nullptr && std::strlen(name) <= plainNameLength &&
           normaliseDosName(name, normalised);
}

bool isHostFileName(const char* name) {
    std::string upper = dosUpper(name);
    // The SSH line's private key is never served, whatever its name looks like in a list.
    return upper == "QUAYSIDE.CFG" || upper == "QUAYSIDE_HOST_ED25519" || upper.ends_with(".QS");
}

bool isHostFile(const char* name) {
    std::string home;
    std::string target;
    if (!homeHostPath(home) || !resolvePath(name, target)) return false;
    // An existing name is judged by the file it leads to, a new one by where it would be.
    char* real = realpath(target.c_str(), nullptr);
    std::string judged = real != nullptr ? real : target;
    std::free(real);
    size_t slash = judged.rfind('/');
    if (slash == std::string::npos) return false;
    std::string directory = slash == 0 ? "/" : judged.substr(0, slash);
    return isHostFileName(judged.c_str() + slash + 1) && sameDirectory(directory, home);
}

bool currentDirectoryIsHome() {
    std::string home;
    std::string here;
    return homeHostPath(home) && resolvePath(".", here) && sameDirectory(here, home);
}

void refuseFileName() {
    newLines(1, Bell::ring);
    sendToCaller("\tIllegal path/filename!");
    newLines(2, Bell::none);
    if (!session.expertMode) pressEnterToContinue(120000);
}

int isIllegalPath(const char* name) {
    if (isPlainFileName(name)) return 0;
    refuseFileName();
    return 1;
}
