// A small file area in a temporary directory, mapped as drives C: and D:, for the tests
// of the drive layer. Beside the drives lies a directory that no path may reach.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/disk/drives.h"
#include "support/scratch_directory.h"

// Test fixture that builds a fresh file tree in scratch space for each test: host directories c
// and d, mapped as C: and D:, plus outside, which only links reach. TearDown clears the drive map,
// so no mapping carries over to the next test.
class DriveTree : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* dir :
             {"c", "c/FILES", "c/FILES/NEW", "c/FILES/sub", "d", "d/SUB", "outside"}) {
            // Parents come before their children in the list, since each mkdir makes only one
            // level.
            ASSERT_EQ(mkdir(host(dir).c_str(), 0755), 0) << dir;
        }
        writeFile("c/readme.txt", "hello\r\n");
        writeFile("c/Mixed.Txt", "mixed");
        writeFile("c/NOTES", "");
        writeFile("c/longfilename.txt", "");
        writeFile("c/two.dots.txt", "");
        // These names must never resolve or be listed: too long, two dots, hidden, or containing a
        // space.
        writeFile("c/.hidden", "");
        writeFile("c/bad name.txt", "");
        writeFile("c/FILES/abc.doc", "");
        writeFile("c/FILES/ABC.TXT", "upper");
        writeFile("c/FILES/Abc.txt", "lower");
        writeFile("c/FILES/a1c.txt", "");
        writeFile("c/FILES/axc.txt", "");
        writeFile("c/FILES/NEW/deep.txt", "");
        writeFile("outside/secret.txt", "secret");
        // escape, leak and dangle point off the drive or at nothing; inside and inread stay on it.
        link("../outside", "c/escape");
        link(host("outside/secret.txt"), "c/leak.txt");
        link(host("outside/created.txt"), "c/dangle.txt");
        link("FILES", "c/inside");
        link("readme.txt", "c/inread.txt");
        ASSERT_EQ(mkfifo(host("c/PIPE").c_str(), 0644), 0);
        // The map is cleared first, so C:, being mapped first, becomes the current drive (number
        // 2).
        drivesReset();
        ASSERT_TRUE(drivesMap('C', host("c")));
        ASSERT_TRUE(drivesMap('D', host("d")));
    }

    void TearDown() override { drivesReset(); }

    std::string host(const std::string& relative) const { return base + "/" + relative; }

    void writeFile(const std::string& relative, const std::string& content) {
        std::ofstream out(host(relative), std::ios::binary);
        out << content;
        // A failed ASSERT here returns only from this helper, so SetUp goes on to the next file.
        ASSERT_TRUE(out.good()) << relative;
    }

    std::string readFile(const std::string& relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    bool hostExists(const std::string& relative) const {
        struct stat info {};
        // lstat is used so that a dangling link still counts as present.
        return lstat(host(relative).c_str(), &info) == 0;
    }

    void link(const std::string& target, const std::string& relative) {
        ASSERT_EQ(symlink(target.c_str(), host(relative).c_str()), 0) << relative;
    }

    std::string currentOf(int drive) const {
        char text[64];
        if (!getCurrentDirectory(drive, text, sizeof text)) return "<none>";
        return text;
    }

    ScratchDirectory scratch{"drives"};
    // Must stay declared after scratch, because it is initialised from it.
    std::string base = scratch.path();  // canonical, as resolved host paths are
};
