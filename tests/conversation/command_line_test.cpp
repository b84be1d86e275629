// The chained argument of a command line: from the third character on, bounded, and the
// line emptied so that no later row of the dispatch table matches.
#include "conversation/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One row of the table: the test's name, the command line as typed, the bound handed to
// takeArgument, and the text the destination must hold afterwards.
struct ArgumentCase {
    const char* name;
    const char* typed;
    int count;
    const char* expected;
};

class TakeArgument : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(TakeArgument, CopiesTheBoundedArgumentAndEmptiesTheLine) {
    const ArgumentCase& c = GetParam();
    CommandLine line;
    std::strcpy(line.text, c.typed);
    char destination[80];
    std::memset(destination, 'x', sizeof destination);  // no help from a cleared buffer
    line.takeArgument(destination, c.count);
    // Every byte of the destination starts as 'x', so this passes only if takeArgument writes its
    // own terminator after the copied text.
    EXPECT_STREQ(destination, c.expected);
    EXPECT_EQ(line.text[0], '\0');
    // The whole buffer is compared with zeros, so any text left past the first byte would fail it.
    EXPECT_EQ(std::string(line.text, sizeof line.text), std::string(sizeof line.text, '\0'));
}

// The copy starts at index 2, whatever the second character is: "T  NAME" keeps one blank, and "D
// LONGERNAME.ZIP" with bound 4 gives "LONG". FullLine is 70 characters, and bound 70 takes all 68
// after the letter and separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeArgument,
    ::testing::Values(ArgumentCase{"BlankSeparated", "T README.TXT", 12, "README.TXT"},
                      ArgumentCase{"CutToTheCount", "D LONGERNAME.ZIP", 4, "LONG"},
                      ArgumentCase{"AnySeparator", "C/FILES", 12, "FILES"},
                      ArgumentCase{"OnlyOneSeparatorSkipped", "T  NAME", 12, " NAME"},
                      ArgumentCase{"LetterAlone", "L", 12, ""},
                      ArgumentCase{"LetterAndSeparator", "L ", 12, ""},
                      ArgumentCase{"FullLine",
                                   "T 12345678901234567890123456789012345678901234567890"
                                   "123456789012345678",
                                   70,
                                   "12345678901234567890123456789012345678901234567890"
                                   "123456789012345678"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& paramInfo) {
        // The row's name becomes the test's suffix, so each name must be unique and made of
        // letters and digits.
        return std::string(paramInfo.param.name);
    });

}  // namespace
