// Find-first/find-next: patterns, the attribute rules, dot entries and what is listed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "drive_tree.h"
#include "platform/disk/drives.h"

namespace {

std::string findAll(const char* pattern, int attribute) {
    std::string names;
    FindResult result{};
    FindState* state = reinterpret_cast<FindState*>(&result);  // must be replaced
    if (findFirst(pattern, attribute, &result, &state) != 0) {
        EXPECT_EQ(state, nullptr) << pattern;
        return names;
    }
    do {
        if (!names.empty()) names += " ";
        names += result.name;
        if (result.attribute == attributeDirectory) names += "/";
    } while (findNext(&result, state) == 0);
    return names;
}

}  // namespace

struct SearchCase {
    const char* pattern;
    int attribute;
    const char* names;  // in order; a directory ends with "/"
};

TEST_F(DriveTree, SearchCases) {
    const SearchCase cases[] = {
        // The root has no "." and ".."; invisible names, hidden files, links out of the
        // drive and pipes are never listed.
        {"C:\\*.*", 0, "INREAD.TXT MIXED.TXT NOTES README.TXT"},
        {"C:\\*.*", attributeDirectory, "FILES/ INREAD.TXT INSIDE/ MIXED.TXT NOTES README.TXT"},
        // A sub-directory has both, first; names differing only in case are listed once.
        {"C:\\FILES\\*.*", attributeDirectory, "./ ../ A1C.TXT ABC.DOC ABC.TXT AXC.TXT NEW/ SUB/"},
        {"C:\\FILES\\*.*", 0, "A1C.TXT ABC.DOC ABC.TXT AXC.TXT"},
        {"c:/files/*.txt", attributeDirectory, "A1C.TXT ABC.TXT AXC.TXT"},
        {"C:\\FILES\\A?C.*", 0, "A1C.TXT ABC.DOC ABC.TXT AXC.TXT"},
        {"C:\\FILES\\a?c.t*", 0, "A1C.TXT ABC.TXT AXC.TXT"},
        {"C:\\FILES\\ABC.DOC", 0, "ABC.DOC"},
        {"C:\\FILES\\N*", attributeDirectory, "NEW/"},
        {"C:\\FILES\\N*", 0, ""},
        // The old rule: "*" alone is a name without extension, "?" also matches nothing.
        {"C:\\*", attributeDirectory, "FILES/ INSIDE/ NOTES"},
        {"C:\\NOTE?.*", 0, "NOTES"},
        {"C:\\NOTES?", 0, "NOTES"},
        {"C:\\INSIDE\\*.DOC", 0, "ABC.DOC"},
        {"D:\\*.*", 0, ""},
        {"D:\\*.*", attributeDirectory, "SUB/"},
        {"D:\\SUB\\*.*", attributeDirectory, "./ ../"},
        {"D:\\SUB\\*.*", 0, ""},
        {"C:\\FILES\\*.ZIP", attributeDirectory, ""},
        {"C:\\NOPE\\*.*", attributeDirectory, ""},
        {"C:\\ESCAPE\\*.*", attributeDirectory, ""},
        {"C:\\..\\*.*", attributeDirectory, ""},  // the root has no parent
        {"C:\\FILES\\", attributeDirectory, ""},
        {"C:\\*.*.*", attributeDirectory, ""},
        {"", attributeDirectory, ""},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(findAll(c.pattern, c.attribute), c.names) << c.pattern;
    }
}

TEST_F(DriveTree, SearchIsRelativeToTheDrivesCurrentDirectory) {
    ASSERT_EQ(setCurrentDirectory("FILES\\NEW"), 0);
    EXPECT_EQ(findAll("*.*", attributeDirectory), "./ ../ DEEP.TXT");
    EXPECT_EQ(findAll("..\\*.DOC", 0), "ABC.DOC");
    ASSERT_EQ(selectDrive(3), 0);
    EXPECT_EQ(findAll("*.*", attributeDirectory), "SUB/");
    EXPECT_EQ(findAll("C:*.*", 0), "DEEP.TXT");
}

TEST_F(DriveTree, SearchGivesSizeTimeAndAttribute) {
    struct stat info {};
    ASSERT_EQ(stat(host("c/readme.txt").c_str(), &info), 0);
    FindResult result{};
    FindState* state = nullptr;
    ASSERT_EQ(findFirst("README.TXT", attributeDirectory, &result, &state), 0);
    EXPECT_STREQ(result.name, "README.TXT");
    EXPECT_EQ(result.attribute, 0x20);
    EXPECT_EQ(result.size, 7);
    EXPECT_EQ(result.time, static_cast<long>(info.st_mtime));
    EXPECT_EQ(findNext(&result, state), -1);  // the state is released here

    ASSERT_EQ(findFirst("FILES", attributeDirectory, &result, &state), 0);
    EXPECT_STREQ(result.name, "FILES");
    EXPECT_EQ(result.attribute, attributeDirectory);
    EXPECT_EQ(result.size, 0);
    EXPECT_EQ(findNext(&result, state), -1);

    // A search abandoned early is closed by the caller.
    ASSERT_EQ(findFirst("*.*", 0, &result, &state), 0);
    findClose(state);
}
