// File name checks for T, D and U, and the files no caller may reach through them.
#include "files/path_security.h"

#include <cstring>
#include <string>

#include "conversation/conversation.h"
#include "dosname/dosname.h"
#include "files/files.h"
#include "files/host_files.h"
#include "session/session.h"

namespace {
constexpr size_t plainNameLength = 12;
}  // namespace

bool isPlainFileName(const char* name) {
    std::string normalised;
    return name != nullptr && std::strlen(name) <= plainNameLength &&
           normaliseDosName(name, normalised);
}

bool isOutOfReach(const char* name) {
    return HostFiles().holds(name) || !fileAllowed(name);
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
