// A whole host run on the virtual clock: a scratch BBS directory mapped as C:, the
// in-memory line on COM1..4 with the scripted modem behind it, and the console keys.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/memory_line.h"
#include "support/scratch_directory.h"
#include "support/scripted_modem.h"

// The configuration most tests start from: PORT:1, BAUD:2400, INIT:ATE0V1, START:C:\FILES,
// no ringback, two users (Mary Jones level 10 "secret", Bob Smith level 2 "pw").
extern const char standardConfig[];

class HostRun : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the BBS directory (C:\), bytes as given.
    void writeFile(const std::string& name, const std::string& bytes);
    std::string readFile(const std::string& name);
    // Runs the host until it stops; fails the test if it runs past limitMs of virtual time.
    int run(int64_t limitMs = 4 * 3600 * 1000);
    int64_t elapsedMs() const;
    // The operator stops the host (ENTER, then ENTER at the first name) once the modem
    // has been restarted after the call.
    void stopAfterCall();
    // A key at the local console after the given virtual time (ms since the run began).
    void keyAt(int64_t atMs, const std::string& keys);
    // Text shown on a screen row (trailing blanks removed).
    std::string screenRow(int row);

    ScratchDirectory bbsScratch{"host"};
    std::string directory = bbsScratch.path();  // the BBS directory, drive C:
    MemoryLine* line = nullptr;  // outlives the port, so tests can read it after the run
    bool failOpen = false;       // the port's backend refuses to open
    std::unique_ptr<ScriptedModem> modem;
    std::function<void()> watcher;  // runs every virtual millisecond, for observations
    std::string report;             // what the host reported on the console (stdout when headless)
    int64_t startMs = 0;

  private:
    struct TimedKey {
        int64_t atMs;
        std::string keys;
    };
    std::vector<TimedKey> keys;
    MemoryLine ownedLine;
};
