// Changes directory with arbitrary typed paths under a few ACCESS: rules and checks what
// the C command promises: currentDir always names where the caller really stands, the
// caller never stands in a directory or on a drive a rule refuses at the caller's level,
// however the change is typed (a bare "D:" too). The first byte sets the caller's level;
// then each input line is one operation: n checks a file name, anything else is a path.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/files.h"
#include "platform/disk/drives.h"
#include "platform/text/bounded_copy.h"
#include "session/session.h"

namespace {

std::string base;

struct Rule {
    const char* path;
    int16_t level;
};
// Drive D: at 5, D:\ at 7, C:\PRIVATE at 8, C:\ at 10: the home directory is guarded.
constexpr Rule rules[] = {{"D:", 5}, {"d:\\", 7}, {"C:\\PRIVATE", 8}, {"C:\\", 10}};

void check(bool ok, const char* what, const std::string& detail) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

void removeTree() {
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

void makeTree() {
    char pattern[] = "/tmp/quayside-fuzz-cd-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    base = pattern;
    std::atexit(removeTree);
    for (const char* dir :
         {"/c", "/c/FILES", "/c/FILES/NEW", "/c/PRIVATE", "/c/PRIVATE/OLD", "/d", "/d/PUB"}) {
        mkdir((base + dir).c_str(), 0755);
    }
    int ignored = symlink("../PRIVATE", (base + "/c/FILES/BACK").c_str());
    (void)ignored;
}

// The rule that decides a directory (first match), or -1 when none names it.
int ruleLevel(const char* directory, bool drive) {
    for (const Rule& rule : rules) {
        bool driveRule = std::strlen(rule.path) == 2;
        if (drive != driveRule) continue;
        if (drive ? (rule.path[0] & ~0x20) == directory[0]
                  : equalsIgnoringCase(rule.path, directory)) {
            return rule.level;
        }
    }
    return -1;
}

bool refused(const char* directory, int level) {
    int rule = ruleLevel(directory, false);
    return rule >= 0 && level < rule;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (base.empty()) makeTree();
    sessionReset();
    drivesReset();
    drivesMap('C', base + "/c");
    drivesMap('D', base + "/d");
    session.localMode = 1;  // the refusals go to the console only
    session.expertMode = 1;
    allocateTables();
    if (size == 0) return 0;
    const int level = data[0] % 11;
    session.userTable[0]->level = static_cast<int16_t>(level);
    session.userCount = 1;
    session.currentUser = 0;
    for (const Rule& rule : rules) {
        ++session.accessCount;
        copyField(session.accessTable[session.accessCount]->path, rule.path);
        session.accessTable[session.accessCount]->level = rule.level;
    }
    copyField(session.homeDir, "C:\\");
    selectDrive(2);
    setCurrentDirectory("C:\\FILES");
    copyField(session.currentDir, "C:\\FILES");

    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t at = 0;
    while (at <= input.size()) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line[0] == 'n') {
            // A name accepted for T, D and U resolves inside the current directory.
            std::string name = line.substr(1);
            std::string inside;
            std::string here;
            if (isPlainFileName(name.c_str()) && resolvePath(name.c_str(), inside) &&
                resolvePath(".", here)) {
                check(inside.rfind(here + "/", 0) == 0, "name outside the directory", name);
            }
            continue;
        }
        if (line.size() > 63) line.resize(63);  // the command's path field
        if (line.empty()) continue;
        changeDirectory(line.c_str());

        char real[64] = {};
        check(getCurrentDirectory(-1, real, sizeof real), "no current directory", line);
        check(std::strcmp(real, session.currentDir) == 0, "currentDir is not where the caller is",
              line + " -> " + real + " / " + session.currentDir);
        check(!refused(real, level), "standing in a refused directory", line + " -> " + real);
        int driveRule = ruleLevel(real, true);
        check(driveRule < 0 || level >= driveRule, "standing on a refused drive", real);
    }
    return 0;
}
