// Names of the transfer commands: the name shown and created in capitals, and the name of
// the backup an overwriting upload keeps.
#include <cstdio>
#include <cstring>

#include "dosname/dosname.h"
#include "files/files.h"

void upperCaseName(char* name) {
    for (char* c = name; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
}

void makeBackupName(const char* name, char* backup) {
    std::memset(backup, 0, fileNameSize);
    const char* period = std::strchr(name, '.');
    size_t stem = period != nullptr ? static_cast<size_t>(period - name) + 1 : std::strlen(name);
    if (stem + 3 <= fileNameSize - 1) {
        std::snprintf(backup, fileNameSize, "%.*sBAK", static_cast<int>(stem), name);
        if (isDosName(backup)) return;
    }
    // A name without a period longer than five characters: the backup needs an extension
    // to stay a name the file area can show (and delete) again.
    std::memset(backup, 0, fileNameSize);
    size_t base = period != nullptr ? static_cast<size_t>(period - name) : std::strlen(name);
    if (base > 8) base = 8;
    std::snprintf(backup, fileNameSize, "%.*s.BAK", static_cast<int>(base), name);
}
