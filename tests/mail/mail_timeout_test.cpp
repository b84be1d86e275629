// A minute of silence at every prompt of R, E and K, in whole calls.
#include <string>
#include <utility>
#include <vector>

#include "mail_call.h"

namespace {

// One prompt to fall silent at: steps lead there from the main menu, and after is the text the
// host shows once the minute has passed, either the main menu's "Select : " or the "Continue..."
// pause.
struct TimeoutCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps;  // wait for, then type
    std::string prompt;                                      // where the caller goes quiet
    std::string after;                                       // what comes a minute later
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

class MailTimeout : public MailCall, public ::testing::WithParamInterface<TimeoutCase> {};

// A minute of silence at any prompt ends the command: nothing saved, nothing deleted.
TEST_P(MailTimeout, EndsTheCommandWithoutSaving) {
    const TimeoutCase& c = GetParam();
    // MARYJONE.QS starts with one message, so any K case that went ahead would change it, and each
    // E U case would leave PUBLIC.QS non-empty if it saved.
    const std::string mailbox =
        "FROM: JOHN SMITH on Mon Jun 01 18:42:07 1992\r\n\r\n\r\nHi\r\n.\r\n";
    writeFile("MARYJONE.QS", mailbox);
    int64_t quietFrom = 0;
    int64_t endedAt = 0;
    logOn("MARY JONES secret");
    // The pause after the personal-mail notice, shown because the mailbox above already holds a
    // message.
    modem->step("Continue...", 1100, "\r");
    for (const auto& [waitFor, typed] : c.steps)
        modem->step(waitFor, 0, typed);
    // Nothing is typed at the prompt; the hook records the virtual time it arrived, and endedAt is
    // taken when after appears.
    modem->step(c.prompt, 0, "", [&] { quietFrom = elapsedMs(); });
    if (c.after == "Select : ") {
        // Back at the main menu, G with ENTER at its question ends the call.
        modem->step(c.after, 0, "G\r", [&] { endedAt = elapsedMs(); });
        modem->step("Quayside?  ", 0, "\r");
    } else {
        modem->step(c.after, 0, "", [&] { endedAt = elapsedMs(); });
        // An empty pattern waits 1100 ms and then answers the pause with ENTER before logging off.
        modem->step("", 1100, "\r");
        modem->logOff();
    }
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    // The silence must last at least the full minute, within a window up to 61.2 s.
    EXPECT_GE(endedAt - quietFrom, 60000);
    EXPECT_LE(endedAt - quietFrom, 61200);
    EXPECT_EQ(readFile("MARYJONE.QS"), mailbox);
    EXPECT_EQ(readFile("PUBLIC.QS"), "");
}

// E U, two lines, then an empty third line, which ends typing and brings up the editor prompt.
const std::vector<std::pair<std::string, std::string>> typedTwoLines = {
    {"Select : ", "E U\r"}, {" 1[", "one\r"}, {" 2[", "two\r"}, {" 3[", "\r"}};

// Returns a fresh copy of typedTwoLines with more appended, so every editor case starts from the
// same two typed lines.
std::vector<std::pair<std::string, std::string>> inEditor(
    std::vector<std::pair<std::string, std::string>> more) {
    std::vector<std::pair<std::string, std::string>> steps = typedTwoLines;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// One case per prompt of R, E and K; both K cases end at the pause, the rest at the main menu.
INSTANTIATE_TEST_SUITE_P(
    Table, MailTimeout,
    ::testing::Values(
        TimeoutCase{"TypeMenu", {{"Select : ", "E\r"}}, "Select One : ", "Select : "},
        TimeoutCase{"Addressee", {{"Select : ", "E P\r"}}, "Send message to : ", "Select : "},
        TimeoutCase{"FirstLine", {{"Select : ", "E U\r"}}, " 1[", "Select : "},
        TimeoutCase{"SecondLine", {{"Select : ", "E U\r"}, {" 1[", "one\r"}}, " 2[", "Select : "},
        TimeoutCase{"EditorPrompt", typedTwoLines, editorPrompt, "Select : "},
        TimeoutCase{"EditLineNumber", inEditor({{editorPrompt, "E\r"}}), "to edit : ", "Select : "},
        TimeoutCase{"EditOldString", inEditor({{editorPrompt, "E\r"}, {"to edit : ", "1\r"}}),
                    "to be replaced : ", "Select : "},
        TimeoutCase{"EditReplacement",
                    inEditor({{editorPrompt, "E\r"},
                              {"to edit : ", "1\r"},
                              {"to be replaced : ", "one\r"}}),
                    "replacement string : ", "Select : "},
        TimeoutCase{"DeleteLineNumber", inEditor({{editorPrompt, "D\r"}}),
                    "to delete : ", "Select : "},
        TimeoutCase{"DeleteConfirmation",
                    inEditor({{editorPrompt, "D\r"}, {"to delete : ", "1\r"}}), "{N}) ",
                    "Select : "},
        TimeoutCase{"InsertLineNumber", inEditor({{editorPrompt, "I\r"}}), "after line #",
                    "Select : "},
        TimeoutCase{"InsertedLine", inEditor({{editorPrompt, "I\r"}, {"after line #", "1\r"}}),
                    " 2[", "Select : "},
        TimeoutCase{"ReadMenu", {{"Select : ", "R\r"}}, "Select One : ", "Select : "},
        TimeoutCase{"KillMenu", {{"Select : ", "K\r"}}, "Select One : ", "Continue..."},
        TimeoutCase{"KillConfirmation", {{"Select : ", "K P\r"}}, "? : ", "Continue..."}),
    [](const ::testing::TestParamInfo<TimeoutCase>& paramInfo) {
        // Uses the case name as the test name's suffix.
        return std::string(paramInfo.param.name);
    });

}  // namespace
