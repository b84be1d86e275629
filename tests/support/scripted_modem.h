// The far end of the tests' line: a Hayes modem and, once a call is up, its caller.
//
// It runs from the virtual clock's idle hook, one millisecond at a time. In command mode
// it collects the host's command lines and answers them ("OK" unless told otherwise;
// ATA connects with connectText). Online, everything the host sends is what the caller
// receives, and "+++" between a second of quiet on each side returns it to command mode.
// DTR dropped ends the call. The caller follows a script of steps, each waiting for a
// text to arrive (or a time to pass) and then typing or acting.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_line.h"

class ScriptedModem {
  public:
    explicit ScriptedModem(MemoryLine* farEnd) : line(farEnd) {}

    // ---- The modem ----
    std::map<std::string, std::string> replies;  // command -> response ("" = silent)
    // Answers used up one by one before `replies` applies (a modem that fails, then works).
    std::map<std::string, std::vector<std::string>> firstReplies;
    std::string connectText = "CONNECT 2400";
    bool online = false;
    bool connected = false;             // a call is up (online or escaped to command mode)
    bool reportsCarrier = true;         // false: a line that cannot tell the carrier
    std::vector<std::string> commands;  // every command line the host sent, without CR
    std::string callerReceived;         // every byte the host sent while online
    int escapes = 0;                    // times "+++" returned the modem to command mode

    // ---- The script ----
    struct Step {
        std::string waitFor;           // text the caller must have received since the last step
        int64_t afterMs = 0;           // then this much time must pass
        std::string feed;              // bytes that arrive at the host (a modem line or typing)
        std::function<void()> action;  // or anything else (a key at the console...)
        std::string command;           // or a modem command the host must have sent
    };
    std::vector<Step> steps;
    // A ring two seconds after the step before it (or the start).
    void ring() { step("", 2000, "\r\nRING\r\n"); }
    void step(const std::string& waitFor, int64_t afterMs, const std::string& feed,
              std::function<void()> action = nullptr);
    // Waits until the host has sent this modem command (after the steps before it).
    void afterCommand(const std::string& command, int64_t afterMs, const std::string& feed,
                      std::function<void()> action = nullptr);
    // The caller's side of the call ends: no carrier, and "NO CARRIER" to the host.
    void callerHangsUp();

    // ---- A caller's usual way in and out ----
    // The whole logon on one line at the first-name prompt ("Mary Jones secret"); the
    // action, if any, runs as it is typed.
    void logOn(const std::string& logon, std::function<void()> action = nullptr) {
        step("Enter First Name : ", 0, logon + "\r", std::move(action));
    }
    // G at the menu, then ENTER (no comment) at the goodbye question.
    void logOff() {
        step("Select : ", 0, "G\r");
        step("Quayside?  ", 0, "\r");
    }
    // The next caller rings three seconds after the host restarted the modem after a call.
    void ringAgain() { afterCommand("AT", 3000, "\r\nRING\r\n"); }
    // Drops the steps still to come, keeping what was received.
    void clearSteps() {
        steps.clear();
        nextStep = 0;
        conditionMetAt = -1;
    }
    bool scriptDone() const { return nextStep >= steps.size(); }

    // Called from the idle hook.
    void tick(int64_t nowMs);

  private:
    void hostSent(char byte, int64_t nowMs);
    void commandLine(const std::string& typed);
    void respond(const std::string& text);
    void runScript(int64_t nowMs);

    MemoryLine* line;
    size_t sentSeen = 0;
    std::string commandBuffer;
    int64_t lastHostByteMs = 0;
    int64_t beforeEscapeMs = 0;
    int plusCount = 0;
    bool wasDtr = true;
    size_t nextStep = 0;
    size_t matchedUpTo = 0;   // callerReceived already consumed by earlier waits
    size_t commandsSeen = 0;  // commands already consumed by earlier waits
    int64_t conditionMetAt = -1;
};
