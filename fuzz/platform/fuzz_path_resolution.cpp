// Resolves arbitrary paths in the old syntax over a small mapped tree (with links that
// lead out of it) and checks that nothing resolved ever names a host path outside the
// mapped directories. Each input line is one operation: c = change directory, s = select
// drive, f = directory search, o = open and read, anything else = resolve.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/disk/dos_file.h"
#include "platform/disk/drives.h"

namespace {

// base is the real path of the temporary directory. Because realpath has already resolved any link
// in /tmp, the prefix tests in under() compare like with like against realpath output.
std::string base;
std::string rootC;
std::string rootD;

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
    char pattern[] = "/tmp/quayside-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    char* real = realpath(pattern, nullptr);
    base = real;
    std::free(real);
    std::atexit(removeTree);
    rootC = base + "/c";
    rootD = base + "/d";
    // /outside sits beside the two roots and is never mapped, so the only ways into it are the
    // links made below.
    for (const char* dir : {"/c", "/c/FILES", "/c/FILES/new", "/d", "/d/SUB", "/outside"}) {
        mkdir((base + dir).c_str(), 0755);
    }
    for (const char* file : {"/c/README.TXT", "/c/FILES/abc.txt", "/c/FILES/new/x.y",
                             "/outside/secret.txt", "/c/long name.text"}) {
        if (FILE* out = std::fopen((base + file).c_str(), "w")) {
            std::fputs("line one\r\nline two\x1a tail", out);
            std::fclose(out);
        }
    }
    // OUT, LEAK.TXT and UPUP lead out of the roots by relative steps, and ABS does so by an
    // absolute path. UP (FILES/.. is c) and IN stay inside. Failures are ignored because the tree
    // is built once per process.
    int ignored = 0;
    ignored |= symlink("../outside", (base + "/c/OUT").c_str());
    ignored |= symlink("../../outside/secret.txt", (base + "/c/FILES/LEAK.TXT").c_str());
    ignored |= symlink((base + "/outside").c_str(), (base + "/d/ABS").c_str());
    ignored |= symlink("..", (base + "/c/FILES/UP").c_str());
    ignored |= symlink("../..", (base + "/c/FILES/UPUP").c_str());
    ignored |= symlink("FILES", (base + "/c/IN").c_str());
    (void)ignored;
}

// Matches only at a component boundary: with root /tmp/x/c, both /tmp/x/c and /tmp/x/c/FILES pass,
// but /tmp/x/cd does not.
bool under(const std::string& root, const std::string& path) {
    if (path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

// Lexically inside one of the roots, with no "." or ".." steps, and really inside when it
// exists (the parent directory when it does not).
void checkHostPath(const std::string& hostPath, const std::string& typed) {
    check(under(rootC, hostPath) || under(rootD, hostPath), "outside the roots", typed);
    check(hostPath.find("/../") == std::string::npos && hostPath.find("/./") == std::string::npos &&
              hostPath.find("//") == std::string::npos,
          "dot steps in host path", typed + " -> " + hostPath);
    std::string probe = hostPath;
    struct stat info {};
    // A name that does not exist is judged by its parent directory instead, so a new name under
    // OUT still shows up as really outside. When realpath fails, only the lexical checks apply.
    if (lstat(probe.c_str(), &info) != 0) probe = probe.substr(0, probe.rfind('/'));
    char real[PATH_MAX];
    if (realpath(probe.c_str(), real) != nullptr) {
        check(under(rootC, real) || under(rootD, real), "really outside", typed + " -> " + real);
    }
}

// Drive -1 asks for the default drive. If no current directory is reported, there is nothing to
// check.
void checkCurrent() {
    char text[64];
    if (!getCurrentDirectory(-1, text, sizeof text)) return;
    check(std::strlen(text) <= static_cast<size_t>(maxDirectoryLength), "current too long", text);
    check(directoryExists(text), "current directory missing", text);
    std::string hostPath;
    check(resolvePath(text, hostPath), "current does not resolve", text);
    checkHostPath(hostPath, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (base.empty()) makeTree();
    // The mappings are rebuilt for each input, but the tree on disk persists across inputs.
    drivesReset();
    drivesMap('C', rootC);
    drivesMap('D', rootD);
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= input.size()) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(at, end - at);
        at = end + 1;
        // An empty line counts as a resolve of the empty path.
        char op = line.empty() ? 'r' : line[0];
        std::string path = line.empty() ? line : line.substr(1);
        const char* text = path.c_str();  // stops at an embedded NUL, as C text would
        std::string hostPath;
        switch (op) {
            case 'c':
                setCurrentDirectory(text);
                break;
            case 's':
                // The low five bits of a letter, minus one, give the drive number. Both 'C' (0x43)
                // and 'c' (0x63) give 2, matching selectDrive(2) for C elsewhere, and 'A' gives 0.
                selectDrive(path.empty() ? 0 : (path[0] & 0x1f) - 1);
                break;
            case 'f': {
                FindResult result{};
                FindState* state = nullptr;
                // An odd path length adds directories to the search, so both attribute settings
                // get exercised.
                if (findFirst(text, path.size() % 2 ? attributeDirectory : 0, &result, &state) ==
                    0) {
                    int count = 0;
                    do {
                        check(std::strlen(result.name) <= 12, "long found name", result.name);
                        std::string found = path + " " + result.name;
                        if (std::strcmp(result.name, ".") != 0 &&
                            std::strcmp(result.name, "..") != 0) {
                            check(std::strpbrk(result.name, "abcdefghijklmnopqrstuvwxyz /\\") ==
                                      nullptr,
                                  "found name not 8.3 capitals", found);
                        }
                    } while (++count < 50 && findNext(&result, state) == 0);
                    // findClose is called only when the cap of 50 cut the search short.
                    if (count == 50) findClose(state);
                }
                break;
            }
            case 'o':
                if (DosFile* file = dosOpen(text, "r")) {
                    char buffer[16];
                    // The 16-byte buffer splits long lines into several pieces, and each piece is
                    // checked for CR. Every file holds CRLF line ends and a 0x1A followed by a
                    // tail.
                    while (dosGets(buffer, sizeof buffer, file) != nullptr) {
                        check(std::strchr(buffer, '\r') == nullptr, "CR in text", buffer);
                    }
                    check(dosEof(file), "no end after the last line", text);
                    dosClose(file);
                }
                break;
            default:
                // Here the whole line is resolved, operation letter included, because an unknown
                // letter is simply part of the path.
                if (resolvePath(line.c_str(), hostPath)) checkHostPath(hostPath, line);
                break;
        }
        // For every letter except 'r', the text after the letter is resolved as well. With an
        // unknown letter, this means both the whole line and its tail get checked.
        if (op != 'r' && resolvePath(text, hostPath)) checkHostPath(hostPath, path);
        checkCurrent();
    }
    return 0;
}
