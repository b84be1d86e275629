// Feeds arbitrary bytes as QUAYSIDE.CFG to the start-up read and to a reload: no crash, no
// write past a field, and every loaded value inside its bounds.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/disk/drives.h"

namespace {
// The temporary directory holding QUAYSIDE.CFG, mapped as drive C; while it is empty, setup has
// not yet run.
std::string directory;

void removeDirectory() {
    std::remove((directory + "/QUAYSIDE.CFG").c_str());
    rmdir(directory.c_str());
}

// Runs on the first input only; the atexit handler deletes the file and the directory when the
// fuzzer exits.
void setUpOnce() {
    if (!directory.empty()) return;
    char pattern[] = "/tmp/quayside-fuzz-XXXXXX";
    directory = mkdtemp(pattern);
    std::atexit(removeDirectory);
    freopen("/dev/null", "w", stdout);  // the reader's error reports
}

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkTables() {
    check(session.userCount >= 0 && session.userCount <= userTableSize);
    // accessCount is the index of the last access entry, so -1 means an empty table and the loop
    // below runs through i <= accessCount.
    check(session.accessCount >= -1 && session.accessCount < accessTableSize);
    for (int i = 0; i < session.userCount; ++i) {
        check(session.userTable[i]->level >= 0 && session.userTable[i]->level <= 10);
        check(std::strlen(session.userTable[i]->mailName) <= 8);
    }
    for (int i = 0; i <= session.accessCount; ++i) {
        check(session.accessTable[i]->level >= 0 && session.accessTable[i]->level <= 10);
    }
    check(std::strlen(hostState.initString) < sizeof hostState.initString);
    check(std::strlen(session.startDir) < sizeof session.startDir);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    FILE* file = std::fopen((directory + "/QUAYSIDE.CFG").c_str(), "wb");
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Only the first read starts from reset host state; the second read gets freshly allocated
    // tables, but hostState keeps whatever the first read loaded.
    hostReset();
    drivesReset();
    drivesMap('C', directory);
    selectDrive(2);
    copyField(session.homeDir, "C:\\");
    allocateTables();
    // The same bytes are read twice, with the flag set and then clear, and the bounds are checked
    // after each read.
    readConfiguration(1);
    checkTables();
    allocateTables();
    readConfiguration(0);
    checkTables();
    return 0;
}
