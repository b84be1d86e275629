// Fuzzes the message editor's typing core with arbitrary caller bytes: every line stays
// within 70 printable characters, the cursor within its line, the message within 20 lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mail/mail.h"

namespace {
void check(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char lines[messageMaxLines][80] = {};
    MessageInputState state{lines, messageWidth, 0, 0};
    for (size_t i = 0; i < size; ++i) {
        KeyEffect effect = messageKey(state, data[i]);
        check(effect.count >= 0 && effect.count <= static_cast<int>(sizeof effect.toCaller));
        check(state.pos >= 0 && state.pos <= messageWidth);
        char* text = lines[state.line];
        check(std::strlen(text) <= static_cast<size_t>(messageWidth));
        for (const char* c = text; *c != '\0'; ++c)
            check(*c >= 0x20 && *c <= 0x7E);
        if (!effect.lineEnded) continue;
        // As the text entry does: an empty line or the twentieth ends the message.
        text[messageWidth] = '\0';
        if (text[0] == '\0' || state.line == messageMaxLines - 1) {
            std::memset(lines, 0, sizeof lines);
            state.line = 0;
        } else {
            ++state.line;
        }
        state.pos = static_cast<int>(std::strlen(lines[state.line]));
        check(state.pos < messageWidth);  // a carried word leaves room to type
    }
    return 0;
}
