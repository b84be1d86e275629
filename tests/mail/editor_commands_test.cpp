// The editor's line commands on a typed message: edit (replace a string), delete and
// insert, with their refusals, through the in-memory line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mail/mail.h"
#include "mail_line.h"
#include "platform/text/bounded_copy.h"

namespace {

using ::testing::HasSubstr;

enum class Command { edit, remove, insert };

struct EditorCase {
    const char* name;
    Command command;
    std::vector<std::string> before;  // the message, lines 1 to n
    std::string typed;
    int result;
    std::vector<std::string> after;
    std::string toCaller;  // "" when not compared
};

void PrintTo(const EditorCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorCommand : public MailLine, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorCommand, ChangesTheMessage) {
    const EditorCase& c = GetParam();
    for (size_t i = 0; i < c.before.size(); ++i)
        copyField(session.messageLines[i], c.before[i].c_str());
    // Zero-based index of the message's last line, handed to each command: the three-line message
    // gives 2 and a one-line message gives 0.
    const int lastLine = static_cast<int>(c.before.size()) - 1;
    // Zeroed buffer of one message line, passed to each command.
    // InsertLeavesTheInsertedTextInScratch shows the insert command leaves its typed line there.
    char scratch[messageLineSize] = {};
    // The whole answer is queued on the in-memory line before the command runs, so each prompt
    // reads its reply from this queue. Each reply ends with a carriage return.
    line->feed(c.typed);
    int result = 0;
    switch (c.command) {
        case Command::edit:
            result = editMessageLine(lastLine, scratch);
            break;
        case Command::remove:
            result = deleteMessageLine(lastLine, scratch);
            break;
        case Command::insert:
            result = insertMessageLine(lastLine, scratch);
            break;
    }
    EXPECT_EQ(result, c.result);
    // Only as many lines as `after` lists are compared. In DeleteMovesTheLinesUp the third slot,
    // left behind after the shift, is not checked.
    for (size_t i = 0; i < c.after.size(); ++i)
        EXPECT_EQ(std::string(session.messageLines[i]), c.after[i]) << "line " << i + 1;
    if (!c.toCaller.empty()) {
        EXPECT_EQ(sent(), c.toCaller);
    }
}

const std::vector<std::string> three = {"one two one", "Two", "three"};
// Column guide that the insert command prints before the message lines, as InsertAfterALine
// expects.
const std::string ruler =
    "  [....+....|....+....|....+....|....+....|....+....|....+....|....+....|]";

// In LongReplacementCutsTheLine, 60 a's plus 20 b's would pass column 69, so the line keeps 60 a's
// and 9 b's. In ReplacementKeepsTheLineWithinSeventy, 68 characters become 70 and all are kept.
// Delete returns 1 when it removes a line; every other case returns 0.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorCommand,
    ::testing::Values(
        EditorCase{"EditReplacesTheFirstOccurrenceOnly",
                   Command::edit,
                   three,
                   "1\rone\rONE\r",
                   0,
                   {"ONE two one", "Two", "three"},
                   "Message line number to edit : 1\r\n\r\n 1[one two one\r\n\r\n"
                   "Enter string to be replaced : one\r\n\r\n"
                   "   Enter replacement string : ONE\r\n\r\n\r\n 1[ONE two one\r\n\r\n"},
        EditorCase{"EditComparesCase", Command::edit, three, "2\rtwo\rxx\r", 0, three,
                   "Message line number to edit : 2\r\n\r\n 2[Two\r\n\r\n"
                   "Enter string to be replaced : two\r\n\r\n"
                   "   Enter replacement string : xx\r\n\r\n\tSource string not found!\r\n\x07"},
        EditorCase{"EmptyReplacementCancels", Command::edit, three, "1\rone\r\r", 0, three, ""},
        EditorCase{"EditOfALineThatIsNotThere", Command::edit, three, "4\r", 0, three,
                   "Message line number to edit : 4\r\n\r\n"},
        // A replacement reaching column 69 cuts the line there, the rest dropped.
        EditorCase{"LongReplacementCutsTheLine",
                   Command::edit,
                   {std::string(60, 'a') + "XYZ tail"},
                   "1\rXYZ\r" + std::string(20, 'b') + "\r",
                   0,
                   {std::string(60, 'a') + std::string(9, 'b')},
                   ""},
        EditorCase{"ReplacementKeepsTheLineWithinSeventy",
                   Command::edit,
                   {"ab" + std::string(66, 'c')},
                   "1\rab\rxyzw\r",
                   0,
                   {"xyzw" + std::string(66, 'c')},
                   ""},
        EditorCase{"DeleteMovesTheLinesUp",
                   Command::remove,
                   three,
                   "1\ry\r",
                   1,
                   {"Two", "three"},
                   "Message line number to delete : 1\r\n\r\n Delete line #1? ([Y]/{N}) y\r\n\r\n"},
        EditorCase{"DeleteNeedsAY", Command::remove, three, "2\r\r", 0, three, ""},
        EditorCase{"DeleteOfANumberPastTheEnd", Command::remove, three, "9\r", 0, three,
                   "Message line number to delete : 9\r\n\r\n"},
        EditorCase{"InsertAfterALine",
                   Command::insert,
                   three,
                   "1\rnew\r",
                   0,
                   {"one two one", "new", "Two", "three"},
                   "   Insert line after line #1\r\n\r\n" + ruler +
                       "\r\n 1[one two one\r\n 2[new\r\n\r\n\r\n"},
        EditorCase{"InsertAfterTheLastLine",
                   Command::insert,
                   three,
                   "3\rend\r",
                   0,
                   {"one two one", "Two", "three", "end"},
                   ""},
        EditorCase{"InsertBeforeTheFirstLineIsRefused", Command::insert, three, "0\r", 0, three,
                   "   Insert line after line #0\r\n\r\n"},
        EditorCase{"InsertOfAnEmptyLineDoesNothing", Command::insert, three, "2\r\r", 0, three,
                   ""}),
    [](const ::testing::TestParamInfo<EditorCase>& paramInfo) {
        // The case name becomes the test's name suffix, so each name must be unique and usable as
        // an identifier.
        return std::string(paramInfo.param.name);
    });

// A second insert with an empty reply returns 0 and empties scratch, so the buffer is cleared even
// when nothing is inserted.
TEST_F(MailLine, InsertLeavesTheInsertedTextInScratch) {
    copyField(session.messageLines[0], "one");
    char scratch[messageLineSize] = {};
    line->feed("1\rtwo\r");
    EXPECT_EQ(insertMessageLine(0, scratch), 0);
    EXPECT_STREQ(scratch, "two");
    line->feed("1\r\r");
    EXPECT_EQ(insertMessageLine(1, scratch), 0);
    EXPECT_STREQ(scratch, "");
}

// The editor loop around the commands, from the chained E U to its end.
class EditorLoop : public MailLine {
  protected:
    // Feeds the typed bytes, then runs the message command with the text "E U" and 0. It returns
    // everything sent to the caller, so each test can check the whole exchange.
    std::string enter(const std::string& typed) {
        line->feed(typed);
        CommandLine command{};
        copyField(command.text, "E U");
        enterMessageCommand(command, 0);
        return sent();
    }
};

// Twenty typed lines fill the message and end text entry, so "I" reaches the menu. The bell and
// warning refuse the insert, and "A" then aborts without posting.
TEST_F(EditorLoop, InsertIntoTwentyLinesIsRefusedWithTheBell) {
    std::string typed;
    for (int i = 1; i <= 20; ++i)
        typed += "line " + std::to_string(i) + "\r";
    std::string toCaller = enter(typed + "I\rx\rA\r");
    EXPECT_THAT(toCaller,
                HasSubstr("? : I\r\n\r\n\r\n\x07\t\tMessage at maximum line count!\r\n\r\n"))
        << toCaller;
    EXPECT_STREQ(session.messageLines[19], "line 20");
    EXPECT_EQ(readFile("PUBLIC.QS"), "");  // A gave it up
}

// "only" and an empty line give a one-line message. Deleting that line must end the editor, since
// the output stops at the confirmation with no further menu prompt.
TEST_F(EditorLoop, DeletingTheOnlyLineEndsWithoutSaving) {
    std::string toCaller = enter("only\r\rD\r1\ry\r");
    EXPECT_TRUE(toCaller.ends_with(" Delete line #1? ([Y]/{N}) y\r\n\r\n")) << toCaller;
    EXPECT_EQ(readFile("PUBLIC.QS"), "");
}

// An unrecognised letter ("z") reprints the menu prompt. A lower-case "s" is accepted as Save.
TEST_F(EditorLoop, UnknownLettersShowThePromptAgainAndSSaves) {
    const std::string prompt = "    [S]ave, [A]bort, [L]ist, [I]nsert / [E]dit / [D]elete line? : ";
    std::string toCaller = enter("text\r\rz\rs\r");
    EXPECT_TRUE(toCaller.ends_with(prompt + "z\r\n\r\n" + prompt + "s\r\n\r\n")) << toCaller;
    std::string board = readFile("PUBLIC.QS");
    // A saved message starts with a "FROM:" header naming the session's user.
    EXPECT_TRUE(board.starts_with("FROM: Bob Smith on ")) << board;
    // After the header come blank lines, the message text, and a line holding only "." that ends
    // the message.
    EXPECT_TRUE(board.ends_with("\r\n\r\n\r\ntext\r\n.\r\n")) << board;
}

}  // namespace
