// The AT command interpreter: collects "AT..." lines and runs their commands in order.
#include <cctype>
#include <cstdio>

#include "modem/modem.h"

namespace {

// The numeric codes of the Hayes V-series; a speed without a code of its own is plain 1.
int connectCode(long speed) {
    // Each speed listed here has its own V-series code; any other speed, 300 included, gets 1, so
    // 2400 gives 10 and 300 gives 1.
    switch (speed) {
        case 1200:
            return 5;
        case 2400:
            return 10;
        case 4800:
            return 11;
        case 9600:
            return 12;
        default:
            return 1;
    }
}

}  // namespace

std::string formatResult(AtResult result, long speed, const AtSettings& settings) {
    // Q1 silences every result, and callers append the empty string unchanged.
    if (settings.quiet) return {};
    // The framing comes from S3 and S4 at call time, so changing S3 also changes how each result
    // ends.
    const char endOfLine = static_cast<char>(settings.sRegisters[atRegEndOfLine]);
    const char lineFeed = static_cast<char>(settings.sRegisters[atRegLineFeed]);
    int code = 0;
    std::string text;
    switch (result) {
        case AtResult::ok:
            code = 0, text = "OK";
            break;
        case AtResult::connect:
            code = connectCode(speed);
            // At 300 bit/s a Hayes modem says plain CONNECT.
            text = speed > 300 ? "CONNECT " + std::to_string(speed) : "CONNECT";
            break;
        case AtResult::ring:
            code = 2, text = "RING";
            break;
        case AtResult::noCarrier:
            code = 3, text = "NO CARRIER";
            break;
        case AtResult::error:
            code = 4, text = "ERROR";
            break;
        case AtResult::busy:
            code = 7, text = "BUSY";
            break;
    }
    // The numeric form has no leading framing and no line feed: with factory S3, ERROR becomes
    // "4\r".
    if (!settings.verbose) return std::to_string(code) + endOfLine;
    std::string framed;
    framed += endOfLine;
    framed += lineFeed;
    framed += text;
    framed += endOfLine;
    framed += lineFeed;
    return framed;
}

void AtCommandParser::clearLine() {
    stage_ = Stage::waitA;
    line_.clear();
    overflow_ = false;
}

// Echo comes before any stage check, so with E1 every byte is echoed, including end-of-line and
// backspace.
AtActions AtCommandParser::feed(uint8_t byte, std::string& reply) {
    if (settings_.echo) reply.push_back(static_cast<char>(byte));
    const int upper = std::toupper(byte);
    switch (stage_) {
        case Stage::waitA:
            // Bytes other than 'A' are dropped here, so noise between lines never starts a
            // command.
            if (upper == 'A') stage_ = Stage::waitT;
            return {};
        case Stage::waitT:
            if (upper == 'T') {
                stage_ = Stage::inLine;
                line_.clear();
                overflow_ = false;
            } else if (byte == '/') {
                stage_ = Stage::waitA;
                return execute(lastLine_, reply);
            } else if (upper != 'A') {
                stage_ = Stage::waitA;
            }
            return {};
        case Stage::inLine:
            break;
    }
    // End-of-line is tested before the backspace and blank filters, so it works even though S3 is
    // a control character.
    if (byte == settings_.sRegisters[atRegEndOfLine]) {
        stage_ = Stage::waitA;
        // An overlong line runs nothing and is not kept for "A/".
        if (overflow_) {
            reply += formatResult(AtResult::error, 0, settings_);
            return {};
        }
        lastLine_ = line_;
        return execute(line_, reply);
    }
    if (byte == settings_.sRegisters[atRegBackspace]) {
        if (!line_.empty()) line_.pop_back();
        return {};
    }
    // Blanks and other control characters are not part of any command.
    if (byte <= ' ' || byte == 0x7F) return {};
    if (line_.size() < maxLineLength) {
        line_.push_back(static_cast<char>(byte));
    } else {
        // Characters past the limit are discarded, and the whole line gives ERROR at end-of-line.
        overflow_ = true;
    }
    return {};
}

// Commands run left to right. A failure stops the line, but the settings that earlier commands
// changed stay: "ATE0H2" turns echo off and still replies ERROR.
AtActions AtCommandParser::execute(const std::string& line, std::string& reply) {
    AtActions actions;
    size_t at = 0;
    // Digits after a command; false when there are none. Large values saturate.
    auto number = [&](long& value) {
        size_t start = at;
        value = 0;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
            // Once the value reaches 100000, later digits are consumed but not added, so
            // "S3=999999" stops at 999999 and fails the 255 check.
            if (value < 100000) value = value * 10 + (line[at] - '0');
            ++at;
        }
        return at > start;
    };
    auto fail = [&]() {
        reply += formatResult(AtResult::error, 0, settings_);
        return actions;
    };
    while (at < line.size()) {
        const int command = std::toupper(static_cast<unsigned char>(line[at++]));
        long value = 0;
        switch (command) {
            // These commands end the line with no OK; VirtualModem replies once it acts on the
            // returned flags.
            case 'A':  // answer; the rest of the line is not read
                actions.answer = true;
                return actions;
            case 'O':
                number(value);
                actions.goOnline = true;
                return actions;
            case 'D':  // no outgoing calls on this line
                reply += formatResult(AtResult::noCarrier, 0, settings_);
                return actions;
            case 'Z':
                number(value);
                settings_ = factorySettings();
                actions.reset = true;
                // The OK is formatted with factory settings, so it is verbose text even after V0.
                reply += formatResult(AtResult::ok, 0, settings_);
                return actions;
            case 'H':
                number(value);
                if (value > 1) return fail();
                // H and H0 hang up, H1 is accepted with no action, and H2 or above gives ERROR.
                if (value == 0) actions.hangUp = true;
                break;
            case 'E':
            case 'V':
            case 'Q':
                // Missing digits count as 0, so "ATE" turns echo off.
                number(value);
                if (value > 1) return fail();
                if (command == 'E') settings_.echo = value == 1;
                if (command == 'V') settings_.verbose = value == 1;
                if (command == 'Q') settings_.quiet = value == 1;
                break;
            case 'S': {
                // The selected register persists across lines: "ATS7" then "ATS=30" writes S7.
                // "S=" with no digits writes 0.
                if (number(value)) {
                    if (value > 255) return fail();
                    currentRegister_ = static_cast<int>(value);
                }
                if (at < line.size() && line[at] == '=') {
                    ++at;
                    number(value);
                    if (value > 255) return fail();
                    settings_.sRegisters[currentRegister_] = static_cast<uint8_t>(value);
                } else if (at < line.size() && line[at] == '?') {
                    ++at;
                    char shown[8];
                    // The value is always three digits (13 shows as "013") and is framed with
                    // literal CR LF, not S3/S4.
                    std::snprintf(shown, sizeof shown, "%03u",
                                  unsigned{settings_.sRegisters[currentRegister_]});
                    const std::string framing = settings_.verbose ? "\r\n" : "";
                    reply += framing + shown + "\r\n";
                }
                break;
            }
            case '&':
            case '\\':
            case '%': {
                if (at >= line.size() || !std::isalpha(static_cast<unsigned char>(line[at]))) {
                    // A prefix must be followed by a letter. Only &F acts; the other two-character
                    // commands are accepted and ignored.
                    return fail();
                }
                const int letter = std::toupper(static_cast<unsigned char>(line[at++]));
                number(value);
                // &F loads the factory settings but, unlike Z, keeps the call.
                if (command == '&' && letter == 'F') settings_ = factorySettings();
                break;
            }
            default:
                // A non-letter in command position, such as '+', fails the line.
                if (command < 'A' || command > 'Z') return fail();
                number(value);  // any other well-formed command is taken as it is
                break;
        }
    }
    // An empty line also ends here and gives OK.
    reply += formatResult(AtResult::ok, 0, settings_);
    return actions;
}
