// The key decoder: xterm and vt sequences (CSI, SS3, the Linux console's F1-F5) and
// ESC-prefixed Alt keys mapped to the PC keyboard's scan codes.
#include "terminal/terminal.h"

namespace {
constexpr size_t longestSequence = 16;

void extended(std::string& out, int scanCode) {
    out += '\0';
    out += static_cast<char>(scanCode);
}

void plain(std::string& out, unsigned char byte) {
    if (byte == '\r' || byte == '\n') {
        out += '\r';
    } else if (byte == 0x7F || byte == '\b') {
        out += '\b';
    } else if (byte == 0) {
        extended(out, 3);  // Ctrl+@: a bare zero would start an extended key
    } else if (byte < 0x80) {
        out += static_cast<char>(byte);
    }
    // Bytes of UTF-8 characters have no old key code; they are dropped.
}

// Alt+letter and Alt+digit: the scan codes of the PC keyboard.
int altScanCode(unsigned char key) {
    static constexpr int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (key >= 'a' && key <= 'z') return letters[key - 'a'];
    if (key >= 'A' && key <= 'Z') return letters[key - 'A'];
    if (key >= '1' && key <= '9') return 120 + (key - '1');
    if (key == '0') return 129;
    return -1;
}

// Cursor keys and F1-F4 by their final letter (CSI or SS3); -1 when not known.
int letterScanCode(unsigned char final) {
    switch (final) {
        case 'A':
            return 72;
        case 'B':
            return 80;
        case 'C':
            return 77;
        case 'D':
            return 75;
        case 'H':
            return 71;
        case 'F':
            return 79;
        case 'P':
            return 59;
        case 'Q':
            return 60;
        case 'R':
            return 61;
        case 'S':
            return 62;
        case 'Z':
            return 15;  // Shift+Tab
        default:
            return -1;
    }
}

// The vt "CSI n ~" keys.
int tildeScanCode(int number) {
    switch (number) {
        case 1:
        case 7:
            return 71;  // Home
        case 4:
        case 8:
            return 79;  // End
        case 2:
            return 82;  // Ins
        case 3:
            return 83;  // Del
        case 5:
            return 73;  // PgUp
        case 6:
            return 81;  // PgDn
        case 11:
            return 59;
        case 12:
            return 60;
        case 13:
            return 61;
        case 14:
            return 62;
        case 15:
            return 63;
        case 17:
            return 64;
        case 18:
            return 65;
        case 19:
            return 66;
        case 20:
            return 67;
        case 21:
            return 68;
        default:
            return -1;
    }
}

enum class Step { needMore, done, broken };

// Decodes a CSI sequence (ESC [ ...). Modifiers (the parameters after ';') are ignored.
Step decodeCsi(const std::string& p, std::string& out) {
    if (p.size() < 3) return Step::needMore;
    if (p[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        if (p.size() < 4) return Step::needMore;
        if (p[3] >= 'A' && p[3] <= 'E') extended(out, 59 + (p[3] - 'A'));
        return Step::done;
    }
    unsigned char last = static_cast<unsigned char>(p.back());
    if (last >= 0x20 && last <= 0x3F) {
        return p.size() < longestSequence ? Step::needMore : Step::broken;
    }
    if (last < 0x40 || last > 0x7E) return Step::broken;
    int number = 0;
    for (size_t i = 2; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) {
        if (number < 1000) number = number * 10 + (p[i] - '0');
    }
    int scanCode = last == '~' ? tildeScanCode(number) : letterScanCode(last);
    if (scanCode >= 0) extended(out, scanCode);
    return Step::done;  // an unknown sequence is swallowed whole
}

// Decodes what follows an ESC; p holds ESC and at least one more byte.
Step decodeEscape(const std::string& p, std::string& out) {
    unsigned char second = static_cast<unsigned char>(p[1]);
    if (second == '[') return decodeCsi(p, out);
    if (second == 'O') {
        if (p.size() < 3) return Step::needMore;
        int scanCode = letterScanCode(static_cast<unsigned char>(p[2]));
        if (scanCode >= 0) extended(out, scanCode);
        return Step::done;
    }
    int alt = altScanCode(second);
    if (alt >= 0) {
        extended(out, alt);
        return Step::done;
    }
    return Step::broken;
}
}  // namespace

void keyDecoderFeed(KeyDecoder& decoder, const char* bytes, size_t length, int64_t nowMs,
                    std::string& out) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (decoder.pending.empty()) {
            if (byte == 0x1B) {
                decoder.pending.assign(1, '\033');
                decoder.pendingSinceMs = nowMs;
            } else {
                plain(out, byte);
            }
            continue;
        }
        decoder.pending += static_cast<char>(byte);
        switch (decodeEscape(decoder.pending, out)) {
            case Step::needMore:
                break;
            case Step::done:
                decoder.pending.clear();
                break;
            case Step::broken:
                // Not a sequence: the ESC was the Escape key, and this byte starts afresh.
                decoder.pending.clear();
                out += '\033';
                keyDecoderFeed(decoder, bytes + i, 1, nowMs, out);
                break;
        }
    }
}

void keyDecoderExpire(KeyDecoder& decoder, int64_t nowMs, std::string& out) {
    if (decoder.pending.empty() || nowMs - decoder.pendingSinceMs < keyEscapeWaitMs) return;
    std::string rest = decoder.pending.substr(1);
    decoder.pending.clear();
    out += '\033';
    for (unsigned char byte : rest)
        plain(out, byte);
}
