// Telnet option handling for the virtual modem: we echo, suppress go-ahead and speak
// binary; every other option is refused once, and acknowledgements are never answered.
#include "modem/modem.h"

namespace {

bool weAccept(uint8_t option) {
    return option == TelnetFilter::optBinary || option == TelnetFilter::optEcho ||
           option == TelnetFilter::optSga;
}

bool callerMay(uint8_t option) {
    return option == TelnetFilter::optBinary || option == TelnetFilter::optSga;
}

void put3(std::string& out, uint8_t verb, uint8_t option) {
    out.push_back(static_cast<char>(TelnetFilter::iac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

}  // namespace

std::string TelnetFilter::start() {
    stage_ = Stage::data;
    afterCr_ = false;
    for (auto& state : us_)
        state = OptionState::no;
    for (auto& state : him_)
        state = OptionState::no;
    if (!telnetMode_) return {};
    std::string offer;
    put3(offer, will, optEcho);
    put3(offer, will, optSga);
    put3(offer, doOption, optSga);
    put3(offer, will, optBinary);
    put3(offer, doOption, optBinary);
    us_[optEcho] = us_[optSga] = us_[optBinary] = OptionState::wantYes;
    him_[optSga] = him_[optBinary] = OptionState::wantYes;
    return offer;
}

void TelnetFilter::command(uint8_t verb, uint8_t option, std::string& reply) {
    if (verb == doOption || verb == dont) {
        OptionState& state = us_[option];
        if (verb == doOption) {
            if (state == OptionState::no) {
                if (weAccept(option)) {
                    state = OptionState::yes;
                    put3(reply, will, option);
                } else {
                    put3(reply, wont, option);
                }
            }
            if (state == OptionState::wantYes) state = OptionState::yes;  // their ack
        } else {
            if (state == OptionState::yes) put3(reply, wont, option);
            state = OptionState::no;  // from "want yes" that is their refusal: no answer
        }
        return;
    }
    OptionState& state = him_[option];
    if (verb == will) {
        if (state == OptionState::no) {
            if (callerMay(option)) {
                state = OptionState::yes;
                put3(reply, doOption, option);
            } else {
                put3(reply, dont, option);
            }
        }
        if (state == OptionState::wantYes) state = OptionState::yes;
    } else {
        if (state == OptionState::yes) put3(reply, dont, option);
        state = OptionState::no;
    }
}

void TelnetFilter::fromCaller(const uint8_t* bytes, size_t length, std::string& data,
                              std::string& reply) {
    if (!telnetMode_) {
        data.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        switch (stage_) {
            case Stage::data:
                if (byte == iac) {
                    stage_ = Stage::iacSeen;
                    break;
                }
                // A caller in NVT mode sends Enter as CR NUL or CR LF; the line wants CR.
                if (afterCr_ && (byte == 0 || byte == '\n') && !callerSendsBinary()) {
                    afterCr_ = false;
                    break;
                }
                afterCr_ = byte == '\r';
                data.push_back(static_cast<char>(byte));
                break;
            case Stage::iacSeen:
                stage_ = Stage::data;
                if (byte == iac) {
                    afterCr_ = false;
                    data.push_back(static_cast<char>(iac));
                } else if (byte >= will) {
                    verb_ = byte;
                    stage_ = Stage::verbSeen;
                } else if (byte == sb) {
                    stage_ = Stage::subnegotiation;
                }
                // NOP, GA, AYT, BRK and the rest carry nothing for the line.
                break;
            case Stage::verbSeen:
                stage_ = Stage::data;
                command(verb_, byte, reply);
                break;
            case Stage::subnegotiation:
                if (byte == iac) stage_ = Stage::subIac;
                break;
            case Stage::subIac:
                if (byte == iac) {
                    stage_ = Stage::subnegotiation;  // a doubled IAC inside the parameters
                } else if (byte == se) {
                    stage_ = Stage::data;
                } else {
                    // An unterminated subnegotiation: read this as the next command.
                    stage_ = Stage::iacSeen;
                    --i;
                }
                break;
        }
    }
}

void TelnetFilter::toCaller(const uint8_t* bytes, size_t length, std::string& out) const {
    if (!telnetMode_) {
        out.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        out.push_back(static_cast<char>(byte));
        if (byte == iac) out.push_back(static_cast<char>(iac));
        // Without binary a bare CR is sent as CR NUL, which the caller reads back as CR.
        if (byte == '\r' && !weSendBinary()) out.push_back('\0');
    }
}
