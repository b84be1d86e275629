// The drive map, each drive's current directory, and what old paths name on the host.
#include "platform/disk/drives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drive_tree.h"

TEST_F(DriveTree, MapsOnlyDirectoriesAndSelectsMappedDrives) {
    EXPECT_FALSE(drivesMap('E', host("nothing-here")));
    EXPECT_FALSE(drivesMap('E', host("c/readme.txt")));
    EXPECT_FALSE(drivesMap('1', host("d")));
    EXPECT_EQ(currentDrive(), 2);  // the first drive mapped is the current one
    EXPECT_TRUE(driveMapped(3));
    EXPECT_FALSE(driveMapped(0));
    EXPECT_FALSE(driveMapped(-1));
    EXPECT_EQ(selectDrive(3), 0);
    EXPECT_EQ(currentDrive(), 3);
    EXPECT_EQ(selectDrive(4), -1);
    EXPECT_EQ(selectDrive(26), -1);
    EXPECT_EQ(currentDrive(), 3);

    drivesReset();
    EXPECT_EQ(currentDrive(), -1);
    EXPECT_EQ(currentOf(-1), "<none>");
    std::string hostPath;
    EXPECT_FALSE(resolvePath("README.TXT", hostPath));
}

TEST_F(DriveTree, EachDriveKeepsItsOwnCurrentDirectory) {
    EXPECT_EQ(currentOf(-1), "C:\\");
    EXPECT_EQ(setCurrentDirectory("D:\\sub"), 0);
    EXPECT_EQ(currentDrive(), 2);  // changing D:'s directory does not select D:
    EXPECT_EQ(currentOf(3), "D:\\SUB");
    EXPECT_EQ(setCurrentDirectory("files\\new"), 0);
    EXPECT_EQ(currentOf(-1), "C:\\FILES\\NEW");
    EXPECT_EQ(currentOf(3), "D:\\SUB");

    ASSERT_EQ(selectDrive(3), 0);
    EXPECT_EQ(currentOf(-1), "D:\\SUB");
    std::string hostPath;
    ASSERT_TRUE(resolvePath("x.txt", hostPath));
    EXPECT_EQ(hostPath, host("d/SUB/X.TXT"));
    ASSERT_TRUE(resolvePath("C:DEEP.TXT", hostPath));  // relative to C:'s own directory
    EXPECT_EQ(hostPath, host("c/FILES/NEW/deep.txt"));

    // Mapping a drive again starts it at its root.
    ASSERT_TRUE(drivesMap('D', host("d")));
    EXPECT_EQ(currentOf(3), "D:\\");
}

struct ChangeCase {
    const char* from;
    const char* path;
    int result;
    const char* after;  // the current directory of C: afterwards
};

TEST_F(DriveTree, ChangeDirectoryCases) {
    const ChangeCase cases[] = {
        {"C:\\", "FILES", 0, "C:\\FILES"},
        {"C:\\", "files\\new", 0, "C:\\FILES\\NEW"},
        {"C:\\", "/Files/New/", 0, "C:\\FILES\\NEW"},
        {"C:\\", "C:\\FILES\\\\NEW", 0, "C:\\FILES\\NEW"},
        {"C:\\FILES", "C:NEW", 0, "C:\\FILES\\NEW"},
        {"C:\\FILES", ".\\NEW\\.", 0, "C:\\FILES\\NEW"},
        {"C:\\FILES", "SUB", 0, "C:\\FILES\\SUB"},
        {"C:\\FILES\\NEW", "..", 0, "C:\\FILES"},
        {"C:\\FILES\\NEW", "\\", 0, "C:\\"},
        {"C:\\FILES\\NEW", "C:", 0, "C:\\FILES\\NEW"},
        {"C:\\", "FILES\\..\\..\\FILES", -1, "C:\\"},
        {"C:\\", "INSIDE", 0, "C:\\INSIDE"},  // a link that stays on the drive
        // A root has no "..": nothing beyond the drive can be reached.
        {"C:\\FILES\\NEW", "..\\..", 0, "C:\\"},
        {"C:\\FILES\\NEW", "..\\..\\..\\..", -1, "C:\\FILES\\NEW"},
        {"C:\\", "..", -1, "C:\\"},
        {"C:\\FILES", "..\\..\\..\\outside", -1, "C:\\FILES"},
        {"C:\\FILES", "ESCAPE", -1, "C:\\FILES"},
        {"C:\\FILES", "\\ESCAPE\\..\\FILES\\NEW", 0, "C:\\FILES\\NEW"},
        {"C:\\FILES", "/tmp", -1, "C:\\FILES"},
        {"C:\\FILES", "C:\\..\\..\\..\\etc", -1, "C:\\FILES"},
        // Refusals leave the directory as it was.
        {"C:\\FILES", "NOPE", -1, "C:\\FILES"},
        {"C:\\FILES", "\\README.TXT", -1, "C:\\FILES"},
        {"C:\\FILES", "", -1, "C:\\FILES"},
        {"C:\\FILES", "Q:\\X", -1, "C:\\FILES"},
        {"C:\\FILES", "1:\\X", -1, "C:\\FILES"},
        {"C:\\FILES", "N*W", -1, "C:\\FILES"},
    };
    for (const ChangeCase& c : cases) {
        ASSERT_EQ(setCurrentDirectory(c.from), 0) << c.from;
        EXPECT_EQ(setCurrentDirectory(c.path), c.result) << c.path;
        EXPECT_EQ(currentOf(2), c.after) << c.path;
    }
}

struct PathCase {
    const char* path;
    const char* hostPath;  // relative to the temporary tree; nullptr: cannot be resolved
    bool file;
    bool directory;
};

TEST_F(DriveTree, PathCases) {
    const PathCase cases[] = {
        {"README.TXT", "c/readme.txt", true, false},
        {"readme.txt", "c/readme.txt", true, false},
        {"c:\\Mixed.txt", "c/Mixed.Txt", true, false},
        {"NOTES", "c/NOTES", true, false},
        {"notes.", "c/NOTES", true, false},
        {"INREAD.TXT", "c/inread.txt", true, false},
        {"\\", "c", false, true},
        {"C:", "c", false, true},
        {"files\\", "c/FILES", false, true},
        {"INSIDE\\ABC.DOC", "c/inside/abc.doc", true, false},
        {"D:/SUB", "d/SUB", false, true},
        // Host names that differ only in case: the first in byte order is the file.
        {"FILES\\abc.txt", "c/FILES/ABC.TXT", true, false},
        // Names that do not exist yet are made in capitals.
        {"newfile.txt", "c/NEWFILE.TXT", false, false},
        {"files\\new\\x.y", "c/FILES/NEW/X.Y", false, false},
        {"FILES\\..\\README.TXT", "c/readme.txt", true, false},
        {"..\\README.TXT", nullptr, false, false},  // the root has no parent
        // Names that do not fit 8.3 are not there, nor are hidden files.
        {"LONGFILENAME.TXT", nullptr, false, false},
        {"longfile.txt", "c/LONGFILE.TXT", false, false},
        {"TWO.DOTS.TXT", nullptr, false, false},
        {".HIDDEN", nullptr, false, false},
        {"BAD NAME.TXT", nullptr, false, false},
        {"A.TEXT", nullptr, false, false},
        {"...", nullptr, false, false},
        {"X*.TXT", nullptr, false, false},
        // Links out of the drive, dangling links and pipes are not there either.
        {"LEAK.TXT", nullptr, false, false},
        {"ESCAPE\\SECRET.TXT", nullptr, false, false},
        {"DANGLE.TXT", nullptr, false, false},
        {"PIPE", nullptr, false, false},
        {"NOPE\\X.TXT", nullptr, false, false},
        {"README.TXT\\X", nullptr, false, false},
        {"Q:\\X", nullptr, false, false},
        {"", nullptr, false, false},
    };
    for (const PathCase& c : cases) {
        std::string hostPath;
        bool resolved = resolvePath(c.path, hostPath);
        EXPECT_EQ(resolved, c.hostPath != nullptr) << c.path;
        if (resolved && c.hostPath != nullptr) {
            EXPECT_EQ(hostPath, host(c.hostPath)) << c.path;
        }
        EXPECT_EQ(fileExists(c.path), c.file) << c.path;
        EXPECT_EQ(directoryExists(c.path), c.directory) << c.path;
    }
}

TEST_F(DriveTree, PathsBeyondTheOldLimitsAreRefused) {
    // Seven levels of eight-letter names: 65 characters in the old form.
    std::string relative = "c";
    std::string old = "C:";
    for (int level = 1; level <= 8; ++level) {
        std::string name = "DIR0000" + std::to_string(level);
        relative += "/" + name;
        old += "\\" + name;
        ASSERT_EQ(mkdir(host(relative).c_str(), 0755), 0);
        if (level == 6) {
            ASSERT_EQ(old.size(), 56u);
        }
        if (level == 7) {
            EXPECT_EQ(setCurrentDirectory(old.c_str()), -1) << "too long to be current";
            std::string file = old + "\\ABCDEFGH.TXT";  // 78 characters
            std::string hostPath;
            EXPECT_TRUE(resolvePath(file.c_str(), hostPath));
            EXPECT_EQ(hostPath, host(relative + "/ABCDEFGH.TXT"));
        } else if (level < 7) {
            EXPECT_EQ(setCurrentDirectory(old.c_str()), 0) << old;
        }
    }
    // From the sixth level, a short relative name still makes a path that is too long.
    EXPECT_EQ(currentOf(-1).size(), 56u);
    std::string hostPath;
    EXPECT_TRUE(resolvePath("DIR00007\\A.TXT", hostPath));
    EXPECT_FALSE(resolvePath("DIR00007\\DIR00008\\ABCDEFGH.TXT", hostPath));
    EXPECT_TRUE(directoryExists("DIR00007\\DIR00008"));  // there, but cannot be current
    EXPECT_EQ(setCurrentDirectory("DIR00007\\DIR00008"), -1);

    // A typed path over 79 characters is refused even when it would resolve short.
    std::string typed = "\\";
    while (typed.size() < 80)
        typed += "FILES\\..\\";
    EXPECT_FALSE(resolvePath(typed.c_str(), hostPath));
    EXPECT_EQ(setCurrentDirectory(typed.c_str()), -1);
    std::string huge(100000, 'A');
    EXPECT_FALSE(fileExists(huge.c_str()));
    EXPECT_FALSE(resolvePath(nullptr, hostPath));

    // The current directory is not given into a buffer that cannot hold it.
    char small[10];
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(getCurrentDirectory(-1, small, sizeof small));
    EXPECT_EQ(small[0], '\0');
    char exact[57];
    EXPECT_TRUE(getCurrentDirectory(-1, exact, sizeof exact));
    EXPECT_EQ(std::strlen(exact), 56u);
}
