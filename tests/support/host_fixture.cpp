// The whole-host test fixture: virtual clock, scripted far end, and the BBS directory.
#include "support/host_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "host/host.h"
#include "platform/disk/disk_space.h"
#include "platform/disk/drives.h"
#include "platform/line/com_ports.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"
#include "serial/serial.h"
#include "session/caller_log.h"
#include "support/stdout_capture.h"

// Every configuration line ends in CR LF.
const char standardConfig[] =
    "# test configuration\r\n"
    "PORT:1\r\n"
    "BAUD:2400\r\n"
    "RINGBACK:N\r\n"
    "INIT:ATE0V1\r\n"
    "START:C:\\FILES\r\n"
    "BOOT:10\r\n"
    "USER:Mary Jones secret 10\r\n"
    "USER:Bob Smith pw 2\r\n";

namespace {
// 1 March 2021, 12:00:00 UTC: an ordinary moment for the virtual clock.
constexpr int64_t virtualStartSeconds = 1614600000;
}  // namespace

void HostRun::SetUp() {
    // mkdir fails the test if FILES already exists. The scratch directory is new for each test, so
    // FILES never exists yet.
    ASSERT_EQ(mkdir((directory + "/FILES").c_str(), 0755), 0);
    useVirtualClock(virtualStartSeconds, 0);
    hostReset();
    callerLogToStandardError(false);  // tests that read the log give it a file
    serialReset();
    consoleReset();
    keyboardReset();
    drivesReset();
    diskSpaceReset();
    comReset();
    ASSERT_TRUE(drivesMap('C', directory));
    selectDrive(2);
    // line points at the fixture's own member, so it stays readable after the port has deleted its
    // borrowed backend.
    line = &ownedLine;
    modem = std::make_unique<ScriptedModem>(line);
    // All four COM numbers get the same factory, and each borrows ownedLine. failOpen is copied
    // when the port opens, so a test can set it after SetUp.
    for (int com = 1; com <= 4; ++com) {
        comSetFactory(com, [this]() -> std::unique_ptr<LineBackend> {
            ownedLine.failOpen = failOpen;
            return ownedLine.borrow();
        });
    }
    writeFile("QUAYSIDE.CFG", standardConfig);
}

void HostRun::TearDown() {
    // The hook is cleared first, since it captures `this`.
    idleSetHook(nullptr);
    serialReset();
    hostReset();
    diskSpaceReset();  // a test's stand-in for the free space goes with it
    useRealClock();
}

void HostRun::writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out << bytes;
}

std::string HostRun::readFile(const std::string& name) {
    std::ifstream in(directory + "/" + name, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// After the call, the next AT command the modem receives is answered 1500 ms later with ENTER at
// the console. Then an unconditioned step sends a second ENTER 3000 ms after that.
void HostRun::stopAfterCall() {
    modem->afterCommand("AT", 1500, "", [] { keyboardInject("\r"); });
    modem->step("", 3000, "", [] { keyboardInject("\r"); });
}

void HostRun::keyAt(int64_t atMs, const std::string& codes) {
    keys.push_back({atMs, codes});
}

int64_t HostRun::elapsedMs() const {
    return clockMillis(now()) - startMs;
}

std::string HostRun::screenRow(int row) {
    char text[81];
    screenRowText(row, text);
    std::string shown(text);
    // Trailing blanks are stripped so that tests compare only the visible text.
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    return shown;
}

int HostRun::run(int64_t limitMs) {
    startMs = clockMillis(now());
    bool overran = false;
    // On each idle call the hook ticks the modem with the elapsed time, runs the watcher, and
    // injects each due key once. Past limitMs it requests a stop once. The hook captures overran
    // by reference and is cleared before run returns.
    idleSetHook([this, limitMs, &overran]() {
        int64_t elapsed = elapsedMs();
        modem->tick(elapsed);
        if (watcher) watcher();
        for (auto& key : keys) {
            // Clearing the keys after injecting them ensures each timed key is typed only once.
            if (!key.keys.empty() && elapsed >= key.atMs) {
                keyboardInject(key.keys);
                key.keys.clear();
            }
        }
        if (elapsed > limitMs && !overran) {
            overran = true;
            requestStop();
        }
    });
    // Whatever the host writes to stdout during the run is captured into report.
    StdoutCapture capture;
    int status = runHost();
    report = capture.take();
    idleSetHook(nullptr);
    EXPECT_FALSE(overran) << "the host was still running after " << limitMs << " ms";
    return status;
}
