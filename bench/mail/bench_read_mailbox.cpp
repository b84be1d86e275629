// Reading a big mailbox with R: how long until the first "Continue?", and how the whole
// read grows with the mailbox's size.
//
// The host runs in this process on the virtual clock behind the in-memory line, so the
// pauses (the quiet second before each question) and the line speed cost nothing: what
// is timed is the host's own work per byte. The far end answers Y to every question and
// ENTER to the last pause. Run by hand: bench_read_mailbox [messages...]
#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "conversation/command_line.h"
#include "mail/mail.h"
#include "platform/disk/drives.h"
#include "platform/line/com_ports.h"
#include "platform/text/bounded_copy.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"
#include "serial/serial.h"
#include "session/session.h"
#include "support/memory_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// About 1 KiB a message: the header, two empty lines, 14 full lines and the terminator.
std::string makeMailbox(int messages) {
    std::string body;
    for (int line = 0; line < 14; ++line)
        body += std::string(69, static_cast<char>('a' + line)) + ".\r\n";
    std::string text;
    for (int i = 0; i < messages; ++i)
        text += "FROM: Bench Writer on Mon Jun 01 18:42:07 1992\r\n\r\n\r\n" + body + ".\r\n";
    return text;
}

int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return std::remove(path);
}

struct Result {
    size_t bytes;
    double firstQuestionMs;
    double wholeMs;
    int questions;
};

Result readMailbox(const std::string& directory, int messages, MemoryLine& line) {
    std::string mailbox = makeMailbox(messages);
    std::ofstream(directory + "/PUBLIC.QS", std::ios::binary) << mailbox;

    const std::string question = "Continue? ({Y}/[N]) ";
    const std::string lastPause = "Press <ENTER> to Continue...";
    size_t scanned = 0;
    bool done = false;
    Result result{mailbox.size(), 0, 0, 0};
    Clock::time_point start = Clock::now();
    line.sent.clear();
    idleSetHook([&] {
        line.pump();
        for (;;) {
            size_t atQuestion = line.sent.find(question, scanned);
            size_t atPause = line.sent.find(lastPause, scanned);
            if (atQuestion != std::string::npos && atQuestion < atPause) {
                if (result.questions++ == 0) {
                    result.firstQuestionMs =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                }
                scanned = atQuestion + question.size();
                line.feed("Y\r");
            } else if (atPause != std::string::npos) {
                scanned = atPause + lastPause.size();
                done = true;
                line.feed("\r");
            } else {
                break;
            }
        }
        // Keep only what a match could still need: memory stays flat.
        if (scanned > 4096) {
            line.sent.erase(0, scanned);
            scanned = 0;
        }
    });
    CommandLine command{};
    std::snprintf(command.text, sizeof command.text, "R U");
    readMailCommand(command);
    result.wholeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    idleSetHook(nullptr);
    if (!done) std::fprintf(stderr, "the read never reached its last pause\n");
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {125, 250, 500, 1000, 2000};

    char pattern[] = "/tmp/quayside-bench-mail-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    std::string directory = pattern;
    useVirtualClock(1614600000, 0);
    drivesMap('C', directory);
    selectDrive(2);
    copyField(session.homeDir, "C:\\");
    allocateTables();
    copyField(session.userTable[0]->firstName, "Bench");
    copyField(session.userTable[0]->lastName, "Reader");
    makeMailName(session.userTable[0]);
    session.userCount = 1;
    session.currentUser = 0;
    session.expertMode = false;  // the pause after the read marks its end

    MemoryLine line;
    comSetFactory(1, [&line] { return line.borrow(); });
    serial.modemPort = serialOpen(0x3F8, 0x0C);
    if (serial.modemPort == nullptr) return 1;
    serialSetLine(serial.modemPort, 2400, 'N', 8, 1);

    std::printf("%9s %10s %14s %12s %10s\n", "messages", "bytes", "first Continue", "whole read",
                "ns/byte");
    for (int messages : sizes) {
        Result r = readMailbox(directory, messages, line);
        std::printf("%9d %10zu %11.2f ms %9.1f ms %10.1f\n", messages, r.bytes, r.firstQuestionMs,
                    r.wholeMs, r.wholeMs * 1e6 / static_cast<double>(r.bytes));
    }
    serialClose(serial.modemPort);
    nftw(directory.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
