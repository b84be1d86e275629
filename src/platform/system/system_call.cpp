// Reports of failing system calls.
#include "platform/system/system_call.h"

#include <cstring>

#include "platform/screen/screen.h"

// An empty what leaves out the blank, so ("close", "", err) reads "close: " followed by strerror's
// text.
std::string osFailure(const char* call, const std::string& what, int err) {
    std::string text = call;
    if (!what.empty()) text += " " + what;
    return text + ": " + std::strerror(err);
}

bool osNoteFailure(bool ok, const char* call, const std::string& what, int err) {
    // Reports only when ok is false; ok itself passes through unchanged.
    if (!ok) consoleReport("%s\n", osFailure(call, what, err).c_str());
    return ok;
}
