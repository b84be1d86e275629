// The command line a caller typed at the menu, as the dispatcher hands it to a command.
#pragma once

constexpr int commandLineLength = 70;

struct CommandLine {
    char text[commandLineLength + 1] = {};  // what the caller typed at "Select :"

    // The chained argument: the text from the third character on (the letter, any one
    // separator, the argument). Copies at most count characters into destination
    // (always terminated; destination has count + 1 bytes) and empties the line, so no
    // later row of the dispatch table matches.
    void takeArgument(char* destination, int count);
};
