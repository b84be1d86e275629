// The virtual modem's state machine: command mode, ringing, data mode and the escape,
// between the host's line and one caller. Pure: time comes in as milliseconds, bytes
// go out through two buffers that the backend empties.
#pragma once

#include <cstdint>
#include <string>

#include "platform/line/at_command_parser.h"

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
