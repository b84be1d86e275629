// The caller conversation: output to the caller and the local console at once, timed
// line input from both, the paging prompts, the host's text files, menus and screens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversation/command_line.h"

// ---- Caller output and timed line input ----

// Whether a run of line ends is followed by the bell.
enum class Bell { none, ring };
// What the caller's typing shows. The masking modes are for names typed with the password
// chained behind them: the first one or two words are echoed, everything from the next word
// on is shown as asterisks, so a password typed ahead never appears on the caller's screen
// or the local console.
enum class Echo { none, characters, asterisks, maskAfterOneWord, maskAfterTwoWords };

void sendToCaller(const char* text);
void newLines(int count, Bell bell);
// 0 when ended by ENTER, -1 when the inactivity time-out expired (or the host is
// stopping); buffer (maxLen + 1 bytes) holds what was typed either way.
int readCallerLine(int maxLen, char* buffer, Echo echoMode, int32_t timeoutMs);
void pressEnterToContinue(int32_t timeoutMs);
int askContinue();  // 0 go on, -1 stop
void stripLineEnds(int length, char* text);
// Words of a typed line: ASCII letters and digits; every other character separates them.
// Copies the word at or after position into dest (at most destSize - 1 characters) and
// returns the position of the next word, or 0 when none follows. Callers give one
// character more than the stored field holds, so a longer word never matches.
int nextWord(char* dest, int destSize, const char* line, int position);
void zeroFill(size_t count, void* buffer);

// ---- The host's text files ----

// A plain text, or a mail file whose messages are separated by "." lines.
enum class TextMode { plain, messages };
// 0 when shown, -1 when it cannot be opened.
int displayTextFile(const char* name, TextMode mode);

// ---- Menus and information screens ----

struct ScreenTable {
    int count;
    const char* const* lines;
};
void sendScreen(const ScreenTable& screen);

extern const ScreenTable mainMenuScreen;
extern const ScreenTable helpScreen;
extern const ScreenTable infoScreen;
extern const char expertPrompt[];

void showMenu();
void helpCommand(CommandLine& line);
void infoCommand(CommandLine& line);
void timeCommand(CommandLine& line);
