// Directory listing at scale: the L command and a bare find-first/find-next pass over
// directories of 1,000 and 10,000 files, per-entry cost side by side, and how soon the
// first page is out. Run by hand (see bench/README.md).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "files/files.h"
#include "platform/disk/drives.h"
#include "platform/screen/keyboard.h"
#include "platform/text/bounded_copy.h"
#include "session/session.h"

namespace {

// The process's own CPU time: on a shared machine it moves far less than the wall clock
// with what the neighbours do, and the listing never waits (every answer is typed ahead).
struct Clock {
    using time_point = double;
    static double now() {
        timespec spec{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spec);
        return static_cast<double>(spec.tv_sec) * 1000.0 + static_cast<double>(spec.tv_nsec) / 1e6;
    }
};

double millisSince(Clock::time_point start) {
    return Clock::now() - start;
}

std::string makeArea(int files) {
    char pattern[] = "/tmp/quayside-bench-listing-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/F%07d.TXT", i);
        std::FILE* file = std::fopen((std::string(pattern) + name).c_str(), "w");
        if (file == nullptr) {
            std::perror("fopen");
            std::exit(1);
        }
        std::fprintf(file, "%d", i);
        std::fclose(file);
    }
    return pattern;
}

double searchPass(int& count) {
    Clock::time_point start = Clock::now();
    FindResult entry{};
    FindState* state = nullptr;
    count = 0;
    for (int found = findFirst("*.*", 0, &entry, &state); found == 0;
         found = findNext(&entry, state)) {
        ++count;
    }
    return millisSince(start);
}

// The whole listing in local mode, every Continue? answered by a waiting ENTER (or the
// first one by N, which measures the first page).
double listing(int files, bool firstPageOnly) {
    int pages = files / 3 / 21 + 2;
    keyboardInject(firstPageOnly ? std::string("n\r") : std::string(pages * 2, '\r'));
    Clock::time_point start = Clock::now();
    CommandLine line;
    listDirectoryCommand(line);
    double elapsed = millisSince(start);
    keyboardReset();
    return elapsed;
}

struct Figures {
    double search, whole, firstPage;
};

Figures measure(int files, int rounds) {
    std::string area = makeArea(files);
    drivesReset();
    drivesMap('C', area);
    selectDrive(2);
    copyField(session.currentDir, "C:\\");
    Figures best{1e9, 1e9, 1e9};
    for (int round = 0; round < rounds; ++round) {
        int count = 0;
        double search = searchPass(count);
        if (count != files) {
            std::fprintf(stderr, "search found %d of %d files\n", count, files);
            std::exit(1);
        }
        if (search < best.search) best.search = search;
        double whole = listing(files, false);
        if (whole < best.whole) best.whole = whole;
        double first = listing(files, true);
        if (first < best.firstPage) best.firstPage = first;
    }
    std::filesystem::remove_all(area);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) rounds = 1;
    videoInit();
    session.localMode = true;
    session.expertMode = true;
    Figures small = measure(1000, rounds);
    Figures large = measure(10000, rounds);
    std::printf("%-30s %12s %12s %8s\n", "CPU time, best of rounds", "1,000", "10,000", "ratio");
    auto row = [](const char* what, double a, double b, int perEntry) {
        if (perEntry) {
            std::printf("%-30s %9.2f us %9.2f us %8.2f\n", what, a * 1000 / 1000, b * 1000 / 10000,
                        (b / 10000) / (a / 1000));
        } else {
            std::printf("%-30s %9.2f ms %9.2f ms %8.2f\n", what, a, b, b / a);
        }
    };
    row("find-first/next, per entry", small.search, large.search, 1);
    row("L whole listing, per entry", small.whole, large.whole, 1);
    row("L first page (then N)", small.firstPage, large.firstPage, 0);
    return 0;
}
