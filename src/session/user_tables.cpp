// The user and access-path tables: 25 records each, created once, cleared on a reload.
#include <cstring>
#include <new>

#include "platform/text/bounded_copy.h"
#include "session/session.h"

namespace {
void clearUser(UserEntry* user) {
    std::memset(user, 0, sizeof *user);
    user->level = -1;
}

void clearAccess(AccessEntry* rule) {
    std::memset(rule, 0, sizeof *rule);
    rule->level = -1;
}

int lowerAscii(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
}  // namespace

int allocateTables() {
    int failed = 0;
    // A reload finds the records in place: they are only cleared, so memory never grows.
    for (auto& slot : session.userTable) {
        if (slot == nullptr) slot = new (std::nothrow) UserEntry;
        if (slot == nullptr) {
            failed = 1;
            continue;
        }
        clearUser(slot);
    }
    for (auto& slot : session.accessTable) {
        if (slot == nullptr) slot = new (std::nothrow) AccessEntry;
        if (slot == nullptr) {
            failed = 1;
            continue;
        }
        clearAccess(slot);
    }
    return failed;
}

void releaseTables() {
    for (auto& slot : session.userTable) {
        delete slot;
        slot = nullptr;
    }
    for (auto& slot : session.accessTable) {
        delete slot;
        slot = nullptr;
    }
}

void makeMailName(UserEntry* user) {
    copyField(user->mailName, user->firstName, 8);
    size_t copied = std::strlen(user->mailName);
    // Only a first name of six characters or fewer takes letters of the last name.
    if (copied < 7) {
        size_t from = 0;
        while (copied < 8 && user->lastName[from] != '\0') {
            user->mailName[copied++] = user->lastName[from++];
        }
        user->mailName[copied] = '\0';
    }
}

bool equalsIgnoringCase(const char* a, const char* b) {
    while (*a != '\0' && lowerAscii(static_cast<unsigned char>(*a)) ==
                             lowerAscii(static_cast<unsigned char>(*b))) {
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

int findUser(const char* first, const char* last) {
    int found = -1;
    // No early stop: of several equal entries the last one counts.
    for (int i = 0; i < session.userCount; ++i) {
        if (equalsIgnoringCase(session.userTable[i]->firstName, first) &&
            equalsIgnoringCase(session.userTable[i]->lastName, last)) {
            found = i;
        }
    }
    return found;
}
