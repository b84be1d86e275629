// Terminal key sequences decoded into the old machine's key codes.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal.h"

namespace {
// Extended keys come out as a zero byte followed by the scan code; the table below gives each
// key's code.
std::string ext(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
}

// All bytes arrive at time 1000, and the expiry runs exactly keyEscapeWaitMs later. Any Escape or
// unfinished sequence still held is then flushed as plain keys, so the result is everything the
// input decodes to.
std::string decodeAll(const std::string& bytes) {
    KeyDecoder decoder;
    std::string out;
    keyDecoderFeed(decoder, bytes.data(), bytes.size(), 1000, out);
    keyDecoderExpire(decoder, 1000 + keyEscapeWaitMs, out);
    return out;
}

TEST(KeyboardDecode, SequencesToOldCodes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string codes;
    };
    // The cases show that modifiers in a sequence are ignored. An unknown sequence is swallowed
    // while the key after it is kept, LF counts as Enter, and bytes of a UTF-8 character produce
    // nothing.
    const Case cases[] = {
        {"printable", "Az ~}", "Az ~}"},
        {"enter CR", "\r", "\r"},
        {"enter LF", "\n", "\r"},
        {"backspace", "\b", "\b"},
        {"delete key as backspace", "\x7f", "\b"},
        {"ctrl+@ is extended", std::string(1, '\0'), ext(3)},
        {"alt+c", "\033c", ext(46)},
        {"alt+C", "\033C", ext(46)},
        {"alt+x", "\033x", ext(45)},
        {"alt+1", "\0331", ext(120)},
        {"up", "\033[A", ext(72)},
        {"down", "\033[B", ext(80)},
        {"right", "\033OC", ext(77)},
        {"left", "\033OD", ext(75)},
        {"ctrl+up ignores modifier", "\033[1;5A", ext(72)},
        {"home", "\033[H", ext(71)},
        {"home vt", "\033[1~", ext(71)},
        {"end", "\033OF", ext(79)},
        {"end vt", "\033[4~", ext(79)},
        {"ins", "\033[2~", ext(82)},
        {"del", "\033[3~", ext(83)},
        {"pgup", "\033[5~", ext(73)},
        {"pgdn", "\033[6~", ext(81)},
        {"f1", "\033OP", ext(59)},
        {"f4", "\033OS", ext(62)},
        {"f1 vt", "\033[11~", ext(59)},
        {"f5", "\033[15~", ext(63)},
        {"f6", "\033[17~", ext(64)},
        {"f10", "\033[21~", ext(68)},
        {"f2 linux console", "\033[[B", ext(60)},
        {"unknown sequence swallowed", "\033[99~x", "x"},
        {"lone escape", "\033", "\033"},
        {"escape then enter", "\033\r", "\033\r"},
        {"escape escape alt", "\033\033c", "\033" + ext(46)},
        {"keys in a row", "a\033[Ab\r", "a" + ext(72) + "b\r"},
        {"utf-8 dropped", "\xc3\xa9z", "z"},
    };
    // The case name is printed with a failure, since all cases share this one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(decodeAll(c.bytes), c.codes) << c.name;
}

TEST(KeyboardDecode, EscapeWaitsForTheRestOfItsSequence) {
    KeyDecoder decoder;
    std::string out;
    keyDecoderFeed(decoder, "\033", 1, 1000, out);
    // This is one millisecond short of the wait, so the lone Escape must still be held back and
    // nothing is output.
    keyDecoderExpire(decoder, 1000 + keyEscapeWaitMs - 1, out);
    EXPECT_EQ(out, "");
    // The rest arrives in a later read: still one key.
    keyDecoderFeed(decoder, "[", 1, 1020, out);
    keyDecoderFeed(decoder, "D", 1, 1030, out);
    EXPECT_EQ(out, ext(75));

    out.clear();
    keyDecoderFeed(decoder, "\033[", 2, 2000, out);
    // Reaching the full wait with the sequence unfinished flushes the held bytes as Escape and
    // '['.
    keyDecoderExpire(decoder, 2000 + keyEscapeWaitMs, out);
    EXPECT_EQ(out, "\033[");  // a sequence cut short was Escape and the keys after it
    // A later expiry adds nothing, because the first one emptied what was held.
    keyDecoderExpire(decoder, 5000, out);
    EXPECT_EQ(out, "\033[");
}
}  // namespace
