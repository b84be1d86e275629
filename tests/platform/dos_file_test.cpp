// Files through drive paths: text and binary modes, fgets and end-of-file semantics,
// creation, removal and renaming.
#include "platform/disk/dos_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drive_tree.h"
#include "platform/disk/drives.h"

// What one dosGets call should give back: the expected line, or nullptr for no line, and the
// end-of-file flag after it.
struct ReadStep {
    const char* line;  // nullptr: dosGets gives nullptr
    bool eof;          // the end-of-file flag after this read
};

// Content is written to the host file byte for byte, and size is the limit passed to dosGets.
struct TextReadCase {
    const char* name;
    std::string content;
    int size;
    std::vector<ReadStep> steps;
};

// Each case writes TEXT.TXT under the host folder c and opens it by bare name, so c backs the
// current drive.
TEST_F(DriveTree, TextModeReadCases) {
    const TextReadCase cases[] = {
        // A file ending with a line end needs one more read to hit the end.
        {"line ends", "one\r\ntwo\r\n", 80, {{"one\n", false}, {"two\n", false}, {nullptr, true}}},
        // A last line without a line end is read together with the end.
        {"open last line", "one\r\ntwo", 80, {{"one\n", false}, {"two", true}, {nullptr, true}}},
        {"empty", "", 80, {{nullptr, true}}},
        {"bare LF", "a\nb\n", 80, {{"a\n", false}, {"b\n", false}, {nullptr, true}}},
        {"every CR dropped", "a\rb\r\r\n\r", 80, {{"ab\n", false}, {nullptr, true}}},
        {"Ctrl-Z ends the file",
         std::string("ab\x1a"
                     "cd\r\n",
                     7),
         80,
         {{"ab", true}, {nullptr, true}}},
        {"Ctrl-Z after a line",
         std::string("ab\r\n\x1a"
                     "cd\r\n",
                     9),
         80,
         {{"ab\n", false}, {nullptr, true}}},
        {"long line in pieces",
         "abcdef\n",
         4,
         {{"abc", false}, {"def", false}, {"\n", false}, {nullptr, true}}},
        {"exact fit", "abc\n", 5, {{"abc\n", false}, {nullptr, true}}},
    };
    // Every case rewrites the same file, so nothing from an earlier case is left in it.
    for (const TextReadCase& c : cases) {
        writeFile("c/TEXT.TXT", c.content);
        DosFile* file = dosOpen("TEXT.TXT", "r");
        ASSERT_NE(file, nullptr) << c.name;
        int index = 0;
        for (const ReadStep& step : c.steps) {
            char buffer[80];
            // The marker shows that a read returning nullptr leaves the buffer as it was.
            std::strcpy(buffer, "untouched");
            // With size 4 at most three characters plus the terminator fit, so "abcdef\n" comes
            // back as "abc", "def" and then "\n".
            char* got = dosGets(buffer, c.size, file);
            if (step.line == nullptr) {
                EXPECT_EQ(got, nullptr) << c.name << " read " << index;
                EXPECT_STREQ(buffer, "untouched") << c.name << " read " << index;
            } else {
                EXPECT_EQ(got, buffer) << c.name << " read " << index;
                EXPECT_STREQ(buffer, step.line) << c.name << " read " << index;
            }
            // The end flag is set only by a read that reaches the end: "one\r\ntwo\r\n" needs a
            // third, empty read, while "two" with no line end sets the flag along with the data.
            EXPECT_EQ(dosEof(file), step.eof) << c.name << " read " << index;
            ++index;
        }
        EXPECT_FALSE(dosError(file));
        EXPECT_EQ(dosClose(file), 0);
    }
}

// The length and the binary read both count all seven bytes, including the Ctrl-Z and the NUL; 16
// items are asked for and 7 come back.
TEST_F(DriveTree, BinaryModeReadsEveryByte) {
    const std::string content(
        "a\r\n\x1a"
        "b\0c",
        7);
    writeFile("c/DATA.BIN", content);
    DosFile* file = dosOpen("data.bin", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosFileLength(file), 7);
    char buffer[16] = {};
    EXPECT_EQ(dosRead(buffer, 1, sizeof buffer, file), 7u);
    EXPECT_EQ(std::string(buffer, 7), content);
    EXPECT_TRUE(dosEof(file));
    EXPECT_EQ(dosGetc(file), -1);
    EXPECT_EQ(dosClose(file), 0);

    // The same file in text mode: CR dropped, the Ctrl-Z ends it.
    file = dosOpen("DATA.BIN", "rt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosRead(buffer, 1, sizeof buffer, file), 2u);
    EXPECT_EQ(std::string(buffer, 2), "a\n");
    EXPECT_TRUE(dosEof(file));
    EXPECT_EQ(dosClose(file), 0);
}

// In text mode each LF is written as CR LF and a CR already present stays, so "two\r\n" becomes
// "two\r\r\n". The length 14 is 5 + 6 + 3 bytes on disk.
TEST_F(DriveTree, TextModeWritesCrLfAndBinaryWritesAsGiven) {
    DosFile* file = dosOpen("new.txt", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosPuts("one\ntwo\r\n", file), 0);
    EXPECT_EQ(dosWrite("x\n", 1, 2, file), 2u);
    EXPECT_EQ(dosFileLength(file), 14);  // what is written counts at once
    EXPECT_EQ(dosClose(file), 0);
    // A new file is made in capitals.
    EXPECT_EQ(readFile("c/NEW.TXT"), "one\r\ntwo\r\r\nx\r\n");
    EXPECT_FALSE(hostExists("c/new.txt"));

    // A full drive path with backslashes maps onto the host folders, and binary mode writes the
    // bytes as given.
    file = dosOpen("C:\\FILES\\NEW.BIN", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosPuts("one\ntwo\r\n", file), 0);
    EXPECT_EQ(dosClose(file), 0);
    EXPECT_EQ(readFile("c/FILES/NEW.BIN"), "one\ntwo\r\n");

    // Writing an existing name, typed in another case, writes that file.
    file = dosOpen("MIXED.TXT", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosPuts("new\n", file), 0);
    EXPECT_EQ(dosClose(file), 0);
    EXPECT_EQ(readFile("c/Mixed.Txt"), "new\r\n");
    EXPECT_FALSE(hostExists("c/MIXED.TXT"));
}

TEST_F(DriveTree, AppendingKeepsWhatWasThere) {
    writeFile("c/MAIL.QS", std::string("old\r\n\x1a", 6));
    DosFile* file = dosOpen("MAIL.QS", "a");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosPuts("new\n", file), 0);
    EXPECT_EQ(dosClose(file), 0);
    // A Ctrl-Z left at the end would hide the new text from every text-mode reader.
    EXPECT_EQ(readFile("c/MAIL.QS"), "old\r\nnew\r\n");

    writeFile("c/MAIL.BIN", std::string("old\x1a", 4));
    file = dosOpen("MAIL.BIN", "ab");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosWrite("new", 1, 3, file), 3u);
    EXPECT_EQ(dosClose(file), 0);
    EXPECT_EQ(readFile("c/MAIL.BIN"), std::string("old\x1anew", 7));

    // r+ reads and then writes at the same position.
    writeFile("c/BOTH.TXT", "ab\r\ncd\r\n");
    file = dosOpen("BOTH.TXT", "r+");
    ASSERT_NE(file, nullptr);
    char line[8];
    ASSERT_NE(dosGets(line, sizeof line, file), nullptr);
    EXPECT_EQ(dosPuts("X", file), 0);
    EXPECT_EQ(dosClose(file), 0);
    EXPECT_EQ(readFile("c/BOTH.TXT"), "ab\r\nXd\r\n");
}

// Refused are missing files and folders, directories, entries that must not be used, bad names and
// bad mode strings; none may open a file, and the checks on outside/ confirm nothing there was
// read or made.
TEST_F(DriveTree, OpenRefusesWhatIsNotAPlainFileOnTheDrive) {
    const char* refused[][2] = {
        {"NOPE.TXT", "r"},         {"FILES", "r"},         {"FILES", "w"},
        {"LEAK.TXT", "r"},         {"LEAK.TXT", "w"},      {"DANGLE.TXT", "w"},
        {"DANGLE.TXT", "a"},       {"PIPE", "r"},          {".HIDDEN", "r"},
        {"LONGFILENAME.TXT", "r"}, {"NOPE\\NEW.TXT", "w"}, {"README.TXT", "x"},
        {"README.TXT", "rbt"},     {"README.TXT", ""},     {"README.TXT", "rw"},
    };
    for (const auto& [path, mode] : refused) {
        DosFile* file = dosOpen(path, mode);
        EXPECT_EQ(file, nullptr) << path << " " << mode;
        // Closes any handle opened by mistake, so one failure does not leak into later paths.
        if (file != nullptr) dosClose(file);
    }
    EXPECT_EQ(readFile("outside/secret.txt"), "secret");
    EXPECT_FALSE(hostExists("outside/created.txt"));
    // Null handles fail: dosClose gives -1 and dosGets gives nullptr.
    EXPECT_EQ(dosClose(nullptr), -1);
    EXPECT_EQ(dosGets(nullptr, 10, nullptr), nullptr);
}

TEST_F(DriveTree, RemoveAndRenameThroughDrivePaths) {
    // The source name is matched without regard to case, and the new name is made in capitals
    // inside FILES.
    EXPECT_EQ(dosRename("mixed.txt", "FILES\\moved.txt"), 0);
    EXPECT_FALSE(hostExists("c/Mixed.Txt"));
    EXPECT_EQ(readFile("c/FILES/MOVED.TXT"), "mixed");

    // Never over an existing name, never to another drive, never out of the drive.
    EXPECT_EQ(dosRename("README.TXT", "NOTES"), -1);
    EXPECT_EQ(dosRename("README.TXT", "readme.txt"), -1);
    EXPECT_EQ(dosRename("README.TXT", "D:\\README.TXT"), -1);
    EXPECT_EQ(dosRename("LEAK.TXT", "MINE.TXT"), -1);
    EXPECT_EQ(dosRename("README.TXT", "DANGLE.TXT"), -1);
    EXPECT_EQ(dosRename("FILES", "OTHER"), -1);
    EXPECT_EQ(dosRename("NOPE.TXT", "OTHER.TXT"), -1);
    EXPECT_EQ(readFile("c/readme.txt"), "hello\r\n");

    // Removal matches any case; a second removal of the same file fails, and folders and the
    // refused LEAK.TXT cannot be removed.
    EXPECT_EQ(dosRemove("Readme.Txt"), 0);
    EXPECT_FALSE(hostExists("c/readme.txt"));
    EXPECT_EQ(dosRemove("README.TXT"), -1);
    EXPECT_EQ(dosRemove("FILES"), -1);
    EXPECT_EQ(dosRemove("LEAK.TXT"), -1);
    EXPECT_EQ(readFile("outside/secret.txt"), "secret");
    EXPECT_TRUE(hostExists("c/FILES"));
}
