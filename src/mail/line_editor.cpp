// The message editor's typing rules, free of any I/O: what one key does to the line
// being typed and what the caller's screen must be sent for it. messageInput feeds it.
#include <cstring>

#include "mail/mail.h"

namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void send(KeyEffect& effect, char byte) {
    if (effect.count < static_cast<int>(sizeof effect.toCaller)) {
        effect.toCaller[effect.count++] = byte;
    }
}

void rubOut(KeyEffect& effect) {
    send(effect, '\b');
    send(effect, ' ');
    send(effect, '\b');
}

}  // namespace

int wrapLastWord(char* line, char* nextLine) {
    int length = static_cast<int>(std::strlen(line));
    int limit = length - wrapLookBack;
    for (int p = length - 1; p >= 0 && p >= limit; --p) {
        char c = line[p];
        if (c == '\'') {
            --limit;  // part of the word, and not counted against the look-back
            continue;
        }
        if (isLetterOrDigit(c)) continue;
        int moved = length - 1 - p;
        std::memcpy(nextLine, line + p + 1, static_cast<size_t>(moved));
        nextLine[moved] = '\0';
        line[p + 1] = '\0';
        return moved;
    }
    return 0;
}

KeyEffect messageKey(MessageInputState& state, int key) {
    KeyEffect effect{};
    char* text = state.lines[state.line];
    const int lastColumn = state.width - 1;
    const bool onLastCharacter = state.pos == lastColumn && text[lastColumn] != '\0';
    if (key == '\r') {
        effect.lineEnded = true;
        return effect;
    }
    if (key == '\b') {
        if (text[state.pos] == '\0') {
            if (state.pos > 0) send(effect, '\b');
            send(effect, ' ');
            send(effect, '\b');
            if (state.pos > 0) --state.pos;
            text[state.pos] = '\0';
        } else if (onLastCharacter) {
            text[state.pos] = '\0';
            rubOut(effect);
        }
        return effect;
    }
    if (key < 0x20 || key > 0x7E) return effect;

    if (onLastCharacter) send(effect, '\b');  // the new character replaces the last one
    send(effect, static_cast<char>(key));
    text[state.pos++] = static_cast<char>(key);
    if (state.pos < state.width) {
        text[state.pos] = '\0';
        return effect;
    }
    if (state.line + 1 < messageMaxLines) {
        int moved = wrapLastWord(text, state.lines[state.line + 1]);
        for (int i = 0; i < moved; ++i)
            rubOut(effect);
        effect.lineEnded = true;
    } else {
        state.pos = lastColumn;  // the last line: further characters replace the 70th
    }
    return effect;
}
