// The telnet side of the virtual modem: option negotiation, IAC escaping and the Enter
// key's CR NUL / CR LF, between the caller's byte stream and the line's data. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
