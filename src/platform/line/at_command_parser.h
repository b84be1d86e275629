// The virtual modem's AT command interpreter: bytes from the host in command mode in,
// echo, result texts and actions out. Pure: no I/O, no clock.
#pragma once

#include <cstdint>
#include <string>

// The modem's settings, as Z and &F restore them.
struct AtSettings {
    bool echo = true;     // E
    bool verbose = true;  // V: texts, or numeric codes
    bool quiet = false;   // Q: no results at all
    // S0 never answers, S2 '+', S3 CR, S4 LF, S5 BS, S12 one second; the rest as Hayes sets them.
    uint8_t sRegisters[256] = {0, 0, '+', '\r', '\n', 8, 2, 50, 2, 6, 14, 95, 50};
};

// S-registers the modem itself acts on.
constexpr int atRegAutoAnswer = 0;  // rings before answering, 0 = never
constexpr int atRegRingCount = 1;   // rings of the present call so far
constexpr int atRegEscapeChar = 2;  // above 127 disables the escape
constexpr int atRegEndOfLine = 3;
constexpr int atRegLineFeed = 4;
constexpr int atRegBackspace = 5;
constexpr int atRegGuardTime = 12;  // in 1/50 s

inline AtSettings factorySettings() {
    return AtSettings{};
}

enum class AtResult { ok, connect, ring, noCarrier, error, busy };

// One result as the host reads it: "\r\nCONNECT 9600\r\n", or "12\r" with V0, or nothing with Q1.
// CONNECT at 300 bit/s is the plain word, as the host expects. Numeric CONNECT codes are the
// Hayes V-series ones: 5 for 1200, 10 for 2400, 11 for 4800, 12 for 9600, 1 for any other speed.
std::string formatResult(AtResult result, long speed, const AtSettings& settings);

// What a command line asks of the modem beyond its settings.
struct AtActions {
    bool hangUp = false;
    bool reset = false;     // Z or &F: settings are restored already; the call ends
    bool answer = false;    // A: the modem replies CONNECT or NO CARRIER
    bool goOnline = false;  // O: likewise
};

class AtCommandParser {
  public:
    explicit AtCommandParser(AtSettings& settings) : settings_(settings) {}

    // One byte from the host. Echo and results are appended to reply; a completed line's
    // actions are returned (all false while a line is still being typed).
    AtActions feed(uint8_t byte, std::string& reply);

    // Forgets a half-typed line (after a reset or a change of mode).
    void clearLine();

    // Longest command line kept after "AT"; a longer one gives ERROR.
    static constexpr size_t maxLineLength = 80;

  private:
    AtActions execute(const std::string& line, std::string& reply);

    AtSettings& settings_;
    enum class Stage { waitA, waitT, inLine } stage_ = Stage::waitA;
    std::string line_;
    bool overflow_ = false;
    std::string lastLine_;
    int currentRegister_ = 0;
};
