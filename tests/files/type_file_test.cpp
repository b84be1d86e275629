// T: a text file of the current directory, paged by 80-column screen lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/file_area.h"
#include "files/files.h"
#include "host/host.h"
#include "platform/screen/keyboard.h"
#include "serial/serial.h"

namespace {

const std::string pressEnter = "\t\tPress <ENTER> to Continue...\r\n\r\n";
const std::string continuePrompt = "\t\tContinue? ({Y}/[N]) ";
// Shown before the prompt outside expert mode only.
const std::string instructions =
    "\r\n\r\n"
    "       Enter the name of the file to be displayed. The output will be\r\n"
    "       paused every 21 lines. Attempting to view binary files (.EXE,\r\n"
    "       .COM, .ZIP, etc.) will produce VERY unpredictable results!\r\n\r\n";
const std::string prompt = "                Enter Filename : ";
const std::string shown = "\r\n\r\n\r\n\r\n";  // before the first line
// The ending after a shown file. In expert mode only the two empty lines remain.
const std::string closing = "\r\n\r\n" + pressEnter;

// The name appears as typed, case included. A bell comes before ERROR, and the closing pause ends
// the message.
std::string notFound(const std::string& name) {
    return "\r\n\r\n\t\t\x07"
           "ERROR!! " +
           name + " not found!!\r\n" + closing;
}

// Lines "line 1" ... as the caller sees them: each with its line feed, then a return.
std::string numbered(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\n\r";
    return text;
}
// The file's own lines end in CR LF. Compared with `numbered`, this shows that each is sent as LF
// then CR.
std::string numberedFile(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

class TypeFile : public FileArea {
  protected:
    // Queues ENTER for the closing pause before the command runs. It then checks the command
    // emptied the command line it was given, since a chained name is taken from it.
    std::string type(const char* commandLine) {
        CommandLine command;
        copyField(command.text, commandLine);
        modem->step("to Continue...", 0, "\r");
        typeFileCommand(command);
        EXPECT_EQ(command.text[0], '\0');
        return received();
    }
};

// Ctrl-Z ends the text, so "after the end" is never sent. The lower-case name still finds
// README.TXT.
TEST_F(TypeFile, ChainedNameShowsTheFileEachLineWithAReturn) {
    writeFile("FILES/README.TXT",
              "one\r\ntwo\r\n\x1a"
              "after the end\r\n");
    EXPECT_EQ(type("T readme.txt"), shown + "one\n\rtwo\n\r" + closing);
}

TEST_F(TypeFile, AskedNameAfterTheInstructions) {
    // The last line has no line end and is not shown; only "one" is.
    writeFile("FILES/README.TXT", "one\r\nno line end");
    modem->step("Filename : ", 0, "README.TXT\r");
    EXPECT_EQ(type("T"), instructions + prompt + "README.TXT\r\n" + shown + "one\n\r" + closing);
}

// Expert mode sends just "\r\n" before the prompt and ends with two empty lines and no pause.
TEST_F(TypeFile, ExpertModeSkipsTheInstructionsAndThePause) {
    session.expertMode = true;
    writeFile("FILES/A.TXT", "a\r\n");
    modem->step("Filename : ", 0, "a.txt\r");
    CommandLine command;
    copyField(command.text, "t");
    typeFileCommand(command);
    EXPECT_EQ(received(), "\r\n" + prompt + "a.txt\r\n" + shown + "a\n\r" + "\r\n\r\n");
}

// Not logged on at any level, the caller is told the file is not found. No illegal-name message
// appears for these names.
TEST_F(TypeFile, MissingFileAndTheHostsOwnFilesAreNotFound) {
    EXPECT_EQ(type("T NOPE.TXT"), notFound("NOPE.TXT"));
    writeFile("MARY.QS", "Mary's mail\r\n");
    standIn("C:\\");
    EXPECT_EQ(type("T QUAYSIDE.CFG"), notFound("QUAYSIDE.CFG"));
    EXPECT_EQ(type("T mary.qs"), notFound("mary.qs"));
    // Wherever a link, hard or symbolic, keeps one of them, or a file of a guarded place.
    makeDirectory("PRIVATE");
    writeFile("PRIVATE/PLANS.TXT", "plans\r\n");
    addRule("C:\\PRIVATE", 8);
    // A hard link in FILES to the configuration, and a symbolic link into the guarded PRIVATE
    // directory. Both are reported as not found.
    ASSERT_EQ(link((directory + "/QUAYSIDE.CFG").c_str(), (directory + "/FILES/X.TXT").c_str()), 0);
    ASSERT_EQ(symlink("../PRIVATE/PLANS.TXT", (directory + "/FILES/PLANS.TXT").c_str()), 0);
    standIn("C:\\FILES");
    EXPECT_EQ(type("T X.TXT"), notFound("X.TXT"));
    EXPECT_EQ(type("T PLANS.TXT"), notFound("PLANS.TXT"));
}

// A parent path, drive, slash, dot-dot, or a name with blanks draws the illegal message and the
// pause, and nothing is shown. The whole rest of the line is taken as the name.
TEST_F(TypeFile, NameOutsideTheDirectoryIsIllegalAndNothingElseIsSent) {
    for (const char* typed : {"T ..\\QUAYSIDE.CFG", "T C:QUAYSIDE.CFG", "T ../QUAYSIDE.CFG", "T ..",
                              "T A VERY LONG NAME"}) {
        EXPECT_EQ(type(typed), "\r\n\x07\tIllegal path/filename!\r\n\r\n" + pressEnter) << typed;
    }
}

TEST_F(TypeFile, VanishedDirectoryHasNoFiles) {
    makeDirectory("FILES/GONE");
    writeFile("FILES/GONE/A.TXT", "a\r\n");
    standIn("C:\\FILES\\GONE");
    // The directory is deleted while it is current, and the file in it is then reported as not
    // found.
    std::filesystem::remove_all(directory + "/FILES/GONE");
    EXPECT_EQ(type("T A.TXT"), notFound("A.TXT"));
}

TEST_F(TypeFile, LocalOperatorReadsOnTheConsoleOnly) {
    session.localMode = true;
    writeFile("FILES/README.TXT", "harbour chart\r\n");
    // The name, then ENTER for the closing pause, both typed at the local keyboard.
    keyboardInject("readme.txt\r\r");  // the name, then ENTER at the closing pause
    CommandLine command;
    copyField(command.text, "T");
    typeFileCommand(command);
    // Pumps the line before checking that nothing at all went out on it.
    line->pump();
    EXPECT_EQ(line->sent, "");
    bool onScreen = false;
    for (int row = 0; row < 25; ++row)
        onScreen = onScreen || screenRow(row) == "harbour chart";
    EXPECT_TRUE(onScreen);
}

// No answer is ever queued, so the prompt waits 60 seconds of virtual time, within 10 ms. The
// command then ends after a single "\r\n", with no error and no pause.
TEST_F(TypeFile, SilentPromptEndsTheCommandQuietly) {
    CommandLine command;
    copyField(command.text, "T");
    int64_t start = elapsedMs();
    typeFileCommand(command);
    EXPECT_NEAR(static_cast<double>(elapsedMs() - start), 60000, 10);
    EXPECT_EQ(received(), instructions + prompt + "\r\n");
}

TEST_F(TypeFile, MoreThanTwentyScreenLinesAskAndNoStops) {
    writeFile("FILES/LONG.TXT", numberedFile(30));
    modem->step("({Y}/[N]) ", 0, "\r");  // ENTER goes on
    EXPECT_EQ(type("T LONG.TXT"),
              shown + numbered(1, 21) + continuePrompt + "\r\n\r\n" + numbered(22, 30) + closing);
    writeFile("FILES/LONGER.TXT", numberedFile(50));
    modem->step("({Y}/[N]) ", 0, "N\r");
    // N at the question skips straight to the closing.
    EXPECT_EQ(type("T LONGER.TXT"),
              shown + numbered(1, 21) + continuePrompt + "N\r\n\r\n" + closing);
}

TEST_F(TypeFile, LongFirstLineCountsItsScreenLines) {
    // 200 characters and the line feed take three screen lines: 18 more fill the page.
    writeFile("FILES/WIDE.TXT", std::string(200, 'w') + "\r\n" + numberedFile(20));
    modem->step("({Y}/[N]) ", 0, "N\r");
    std::string got = type("T WIDE.TXT");
    std::string wide = std::string(79, 'w') + "\r\n" + std::string(79, 'w') + "\r\n" +
                       std::string(42, 'w') + "\n\r";  // the line's own CR LF every 79
    EXPECT_EQ(got, shown + wide + numbered(1, 18) + continuePrompt + "N\r\n\r\n" + closing);
}

}  // namespace
