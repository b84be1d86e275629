// File name checks for T, D and U, and the files no caller may reach through them.
#include "files/path_security.h"

#include <cstring>
#include <string>

#include "conversation/conversation.h"
#include "dosname/dosname.h"
#include "files/files.h"
#include "files/host_files.h"
#include "platform/disk/drives.h"
#include "session/session.h"

namespace {
constexpr size_t plainNameLength = 12;
}  // namespace

bool isPlainFileName(const char* name) {
    std::string normalised;
    return name != nullptr && std::strlen(name) <= plainNameLength &&
           normaliseDosName(name, normalised);
}

Reach::Reach() {
    realHostPath(".", here);
}

bool Reach::closed(const std::string& hostPath) const {
    return hostFiles.holds(hostPath) || !fileAllowed(hostPath, here);
}

bool isOutOfReach(const char* name) {
    std::string hostPath;
    return resolvePath(name, hostPath) && Reach().closed(hostPath);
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
