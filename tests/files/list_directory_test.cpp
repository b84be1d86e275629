// The L command on a real directory tree: headings, both parts, hidden names, paging.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/file_area.h"
#include "files/files.h"
#include "host/host.h"

namespace {

// The closing pause that ends a listing here. The expert-mode test below shows it left out there.
const std::string pressEnter = "\t\tPress <ENTER> to Continue...\r\n\r\n";
// The paging question. The caller's answer is echoed after it, followed by two empty lines.
const std::string continuePrompt = "\t\tContinue? ({Y}/[N]) ";
// The leading line feed has no carriage return with it. The heading appears only once the
// sub-directory part has printed a line, so an empty root or a vanished directory shows no Files
// heading at all.
const std::string filesHeading = "\n  Files : \r\n";

// Printed for every listing, even an empty or vanished directory. The line feed before
// Sub-Directories is likewise bare.
std::string heading(const char* directory) {
    return "\r\n\r\n\r\n  Directory for " + std::string(directory) +
           "\r\n\n  Sub-Directories : \r\n";
}

class ListDirectory : public FileArea {
  protected:
    // Queues the ENTER for the closing pause before running the command with an empty command
    // line. The command blocks at that pause, so the step has to be queued first. Returns every
    // byte the caller received.
    std::string list() {
        modem->step("Continue...", 0, "\r");
        CommandLine command;
        listDirectoryCommand(command);
        return received();
    }
    // Directories D001... on the second drive's root, five to a listing line.
    void makeNumberedDirectories(int count) {
        for (int i = 1; i <= count; ++i) {
            char name[16];
            // Zero-padded to three digits, so 7 gives D007 and 105 gives D105. numberedLines
            // predicts the listing in exactly this order.
            std::snprintf(name, sizeof name, "D%03d", i);
            std::filesystem::create_directory(secondDrive + "/" + name);
        }
    }
    // Builds the expected sub-directory lines, five names each, with two tabs between names and
    // none after the fifth. For example, numberedLines(1, 2) gives one line of D001 to D005 and a
    // second of D006 to D010.
    static std::string numberedLines(int first, int lines) {
        std::string text;
        for (int line = 0; line < lines; ++line) {
            text += "\t";
            for (int i = 0; i < 5; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "D%03d", first + line * 5 + i);
                text += name;
                if (i < 4) text += "\t\t";
            }
            text += "\r\n";
        }
        return text;
    }
};

// Names that are not 8.3, such as .hidden and the one with blanks, are left out. Lower-case a.b is
// shown as A.B. The directory line keeps a trailing tab after BIN because it holds fewer than five
// names.
TEST_F(ListDirectory, SubDirectoryShowsItsEntriesThenVisibleFiles) {
    makeDirectory("FILES/A");
    makeDirectory("FILES/BIN");
    writeFile("FILES/README.TXT", std::string(512, 'r'));
    writeFile("FILES/a.b", "1234567");
    writeFile("FILES/.hidden", "not 8.3");
    writeFile("FILES/long file name.txt", "not 8.3");
    EXPECT_EQ(list(), heading("C:\\FILES") + "\t.\t\t..\t\tA\t\tBIN\t\t\r\n" + filesHeading +
                          "\tA.B\t      7 \tREADME.TXT    512\t\r\n" + pressEnter);
}

// At a drive root there are no . and .. entries. With nothing there, the headings and the pause
// are all that is sent.
TEST_F(ListDirectory, RootsShowNoDotEntries) {
    std::string d = mapSecondDrive();
    standIn("D:\\");
    EXPECT_EQ(list(), heading("D:\\") + pressEnter);  // nothing at all: headings only

    // Written straight through the host path of D:. The lower-case name is listed as NOTE.TXT with
    // its size of 2.
    std::FILE* file = std::fopen((d + "/note.txt").c_str(), "w");
    std::fputs("hi", file);
    std::fclose(file);
    EXPECT_EQ(list(),
              heading("D:\\") + "\t\r\n" + filesHeading + "\tNOTE.TXT      2 \t\r\n" + pressEnter);
}

TEST_F(ListDirectory, HomeDirectoryLeavesTheHostsOwnFilesOut) {
    writeFile("MARY.QS", "mail");
    writeFile("PUBLIC.QS", "mail");
    writeFile("QUAYSIDE.WEL", "Welcome\r\n");
    standIn("C:\\");
    EXPECT_EQ(list(), heading("C:\\") + "\tFILES\t\t\r\n" + filesHeading +
                          "\tQUAYSIDE.WEL  9 \t\r\n" + pressEnter);
}

TEST_F(ListDirectory, LinksToTheHostsFilesOrIntoGuardedDirectoriesAreLeftOut) {
    writeFile("QUAYSIDE.CFG", "USER:Mary Jones secret 10\r\n");
    writeFile("MARYJONE.QS", "mail");
    makeDirectory("PRIVATE");
    writeFile("PRIVATE/PLANS.TXT", "plans");
    writeFile("FILES/README.TXT", "hello");
    // Hard links give FILES names that share the host files' data. Neither X.TXT nor M.TXT may be
    // listed.
    ASSERT_EQ(link((directory + "/QUAYSIDE.CFG").c_str(), (directory + "/FILES/X.TXT").c_str()), 0);
    ASSERT_EQ(link((directory + "/MARYJONE.QS").c_str(), (directory + "/FILES/M.TXT").c_str()), 0);
    // Symbolic links: CONFIG.TXT points at the configuration, and PLANS.TXT points into the
    // guarded PRIVATE directory.
    ASSERT_EQ(symlink("../QUAYSIDE.CFG", (directory + "/FILES/CONFIG.TXT").c_str()), 0);
    ASSERT_EQ(symlink("../PRIVATE/PLANS.TXT", (directory + "/FILES/PLANS.TXT").c_str()), 0);
    addRule("C:\\PRIVATE", 8);
    // Level 6 is below the rule's 8, so only README.TXT remains.
    logOn(6);
    EXPECT_EQ(list(), heading("C:\\FILES") + "\t.\t\t..\t\t\r\n" + filesHeading +
                          "\tREADME.TXT    5 \t\r\n" + pressEnter);
    logOn(8);  // the plans are open to level 8; the host's files to nobody
    EXPECT_EQ(list(), heading("C:\\FILES") + "\t.\t\t..\t\t\r\n" + filesHeading +
                          "\tPLANS.TXT     5 \tREADME.TXT    5 \t\r\n" + pressEnter);
}

// The fixture starts in C:\FILES, which holds no files. An empty file part prints no file line,
// unlike the sub-directory part's lone tab line.
TEST_F(ListDirectory, DirectoryWithoutFilesEndsWithTwoEmptyLines) {
    session.expertMode = true;  // and no closing pause
    CommandLine command;
    listDirectoryCommand(command);
    EXPECT_EQ(received(), heading("C:\\FILES") + "\t.\t\t..\t\t\r\n" + filesHeading + "\r\n\r\n");
}

TEST_F(ListDirectory, VanishedDirectoryShowsTheHeadingsOnly) {
    makeDirectory("FILES/GONE");
    standIn("C:\\FILES\\GONE");
    // The directory is removed after standing in it, so the listing reads a path that no longer
    // exists.
    std::filesystem::remove(directory + "/FILES/GONE");
    EXPECT_EQ(list(), heading("C:\\FILES\\GONE") + pressEnter);
}

TEST_F(ListDirectory, TwentyFirstDirectoryLineAsksAndNoStopsTheListing) {
    mapSecondDrive();
    // 105 names fill exactly 21 lines, so the question comes right after the 21st.
    makeNumberedDirectories(105);
    writeFile("FILES/X.TXT", "");  // not on D:, so no file part either way
    standIn("D:\\");
    // N at the page question ends the listing. Neither the remaining lines nor a files part
    // follow, only the closing pause.
    modem->step("({Y}/[N]) ", 0, "N\r");
    EXPECT_EQ(list(),
              heading("D:\\") + numberedLines(1, 21) + continuePrompt + "N\r\n\r\n" + pressEnter);
}

TEST_F(ListDirectory, EighteenDirectoryLinesAskBeforeTheFiles) {
    std::string d = mapSecondDrive();
    // 90 names make 18 full lines. The search then ends with an empty directory line, and the
    // pause comes before the Files heading.
    makeNumberedDirectories(90);
    std::FILE* file = std::fopen((d + "/z.txt").c_str(), "w");
    std::fclose(file);
    standIn("D:\\");
    // A bare ENTER goes on. The file part follows, where the empty Z.TXT shows a size of 0.
    modem->step("({Y}/[N]) ", 0, "\r");
    // The last directory line ends with the search, which still had the file to look at.
    EXPECT_EQ(list(), heading("D:\\") + numberedLines(1, 18) + "\t\r\n" + continuePrompt +
                          "\r\n\r\n" + filesHeading + "\tZ.TXT\t      0 \t\r\n" + pressEnter);
}

}  // namespace
