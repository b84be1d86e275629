// The word splitter of the logon and message entry.
#include <gtest/gtest.h>

#include "conversation/conversation.h"

namespace {

// The result is where the next word may begin, one past the character that ended this word, or 0
// at the line's end. For example, "mary" ends at the blank at index 4, so the result is 5, and "'"
// in "  O'Brien" gives 4.
TEST(NextWord, SplitsOnEverythingButLettersAndDigits) {
    struct {
        const char* line;
        int position;
        const char* word;
        int next;
    } cases[] = {{"mary jones secret", 0, "mary", 5},
                 {"mary jones secret", 5, "jones", 11},
                 {"mary jones secret", 11, "secret", 0},
                 {"Mary,Jones", 0, "Mary", 5},
                 {"  O'Brien  x", 0, "O", 4},
                 {"...", 0, "", 0},
                 {"", 0, "", 0},
                 {"one", 0, "one", 0},
                 {"a-b", 2, "b", 0}};
    for (const auto& c : cases) {
        char word[32] = {};
        EXPECT_EQ(nextWord(word, sizeof word, c.line, c.position), c.next) << c.line;
        EXPECT_STREQ(word, c.word) << c.line;
    }
}

// The buffer holds four letters and the terminator. The rest of "abcdefgh" is still passed over,
// so the result is 9, the start of "next", and not a restart at "efgh".
TEST(NextWord, LongWordStaysInsideItsBufferAndCannotMatchAShorterField) {
    char word[5] = {};
    EXPECT_EQ(nextWord(word, sizeof word, "abcdefgh next", 0), 9);
    EXPECT_STREQ(word, "abcd");
}

}  // namespace
