// The virtual modem: a Hayes-compatible modem between the host's line and one caller, as
// three pure engines.
//
// This header is the modem's whole surface. Nothing in it reads, writes, sleeps or looks at
// a clock: bytes and the time (milliseconds, handed in) go in; bytes, results and actions
// come out. The backend that serves a connection moves bytes and time between these
// engines and its sockets; everything else is decided here, so it is tested and fuzzed
// directly.
//   AtCommandParser  command mode: the host's bytes in, echo, result texts and actions out.
//   VirtualModem     the state machine: command mode, ringing, data mode and the escape;
//                    bytes go out through two buffers that the backend empties.
//   TelnetFilter     the telnet side: option negotiation, IAC escaping and the Enter key's
//                    CR NUL / CR LF, between the caller's byte stream and the line's data.
// Raw TCP callers get the same modem with the filter passing every byte untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- The AT command interpreter: the host's bytes in command mode ----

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

// ---- The modem's state machine, between the host's line and one caller ----

// Sent to a caller who finds the line ringing or in a call, before the connection closes.
inline constexpr const char* busyText = "BUSY - the line is in use, please call again later.\r\n";

// RING comes at once and then this often until the host answers or the caller leaves.
constexpr int64_t ringIntervalMs = 6000;

class VirtualModem {
  public:
    VirtualModem();

    // A caller connected. False when the line is taken: the caller gets busyText.
    bool offerCall(int64_t nowMs);
    // The caller's connection closed.
    void callerLeft(int64_t nowMs);

    void fromHost(uint8_t byte, int64_t nowMs);
    // A run of the host's bytes, all sent at nowMs: online they go to the caller in one
    // piece, and only the escape count is looked at byte by byte.
    void fromHost(const uint8_t* bytes, size_t count, int64_t nowMs);
    // Caller's data (after the telnet filter); kept only while online.
    void fromCaller(const char* bytes, size_t length);
    // Rings and the escape's closing guard time; call by nextDeadline() at the latest.
    void tick(int64_t nowMs);
    // When tick() next has something to do; -1 for never.
    int64_t nextDeadline() const;

    void setSpeed(long bitsPerSecond) { speed_ = bitsPerSecond; }
    void setDtr(bool dtr, int64_t nowMs);

    bool online() const { return state_ == State::online; }
    bool hasCaller() const { return state_ != State::idle; }
    // A caller is connected, in data or in command mode.
    bool carrier() const { return state_ == State::online || state_ == State::onlineCommand; }
    // The modem hung up: the backend closes the caller's connection once what is queued
    // for the caller has been sent. Reading it clears it.
    bool takeHangUp();

    // Bytes for the host's receive ring and for the caller; the backend takes them out.
    std::string toHost;
    std::string toCaller;

    const AtSettings& settings() const { return settings_; }

    // The host's unread results and echo are capped here, like a UART overrun.
    static constexpr size_t maxPendingReplies = 4096;

  private:
    enum class State { idle, ringing, online, onlineCommand };

    void reply(const std::string& text);
    void ring(int64_t nowMs);
    void answer();
    void endCall(bool tellHost, int64_t nowMs);
    int64_t guardMs() const;
    void countEscape(uint8_t byte, int64_t nowMs);

    State state_ = State::idle;
    AtSettings settings_;
    AtCommandParser parser_;
    long speed_ = 9600;
    bool dtr_ = true;
    bool hangUp_ = false;
    int64_t nextRingMs_ = 0;
    // The escape: how many escape characters came, each within the guard time of the last,
    // after a guard time of silence; and when the host last sent a byte.
    int escapeCount_ = 0;
    int64_t lastHostByteMs_ = 0;
    // After a call ended (the caller left, or the host hung up), what the host still sends
    // was meant for that caller (its echo, text queued behind a caller who stopped reading):
    // it is dropped until the host has been quiet for a guard time, so nothing a caller
    // typed ever reaches the command interpreter.
    bool settling_ = false;
};

// ---- The telnet filter, between the caller's byte stream and the line's data ----

class TelnetFilter {
  public:
    // Raw TCP passes every byte untouched both ways.
    explicit TelnetFilter(bool telnetMode) : telnetMode_(telnetMode) {}

    // A new connection: forgets all option state and any half-read sequence; returns the
    // modem's opening offer (IAC WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY).
    std::string start();

    // Bytes from the caller: data for the line is appended to data, answers to the
    // caller's option requests to reply. data never grows by more than length.
    void fromCaller(const uint8_t* bytes, size_t length, std::string& data, std::string& reply);

    // Line data for the caller, escaped and appended to out.
    void toCaller(const uint8_t* bytes, size_t length, std::string& out) const;

    bool callerSendsBinary() const { return him_[optBinary] == OptionState::yes; }
    bool weSendBinary() const { return us_[optBinary] == OptionState::yes; }

    static constexpr uint8_t iac = 255, dont = 254, doOption = 253, wont = 252, will = 251,
                             sb = 250, se = 240;
    static constexpr uint8_t optBinary = 0, optEcho = 1, optSga = 3;

  private:
    // Each side of each option, after RFC 1143; we never ask to turn an option off, so the
    // "want no" states are not needed.
    enum class OptionState : uint8_t { no, yes, wantYes };

    void command(uint8_t verb, uint8_t option, std::string& reply);

    bool telnetMode_;
    enum class Stage : uint8_t {
        data,
        iacSeen,
        verbSeen,
        subnegotiation,
        subIac
    } stage_ = Stage::data;
    uint8_t verb_ = 0;
    bool afterCr_ = false;
    OptionState us_[256] = {};
    OptionState him_[256] = {};
};
