// The rules of 8.3 names, search patterns and the path syntax, with no disk behind them.
#include "dosname/dosname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// isDosName takes a name only as it could be stored, lower case included. normaliseDosName also
// takes "notes." and drops its trailing dot. Both refuse more than 8 characters before the dot or
// 3 after it, a second or leading dot, blanks, wildcards, "" and "." and "..".
TEST(DosName, NamesAsTypedAndAsStored) {
    struct Case {
        const char* typed;
        bool stored;       // isDosName
        const char* name;  // normaliseDosName; nullptr when refused
    };
    const Case cases[] = {
        {"README.TXT", true, "README.TXT"},
        {"readme.txt", true, "README.TXT"},
        {"NOTES", true, "NOTES"},
        {"notes.", false, "NOTES"},
        {"A-B_C{1}.$$$", true, "A-B_C{1}.$$$"},
        {"LONGFILEN.TXT", false, nullptr},
        {"A.TEXT", false, nullptr},
        {"TWO.DOTS.TXT", false, nullptr},
        {".HIDDEN", false, nullptr},
        {"BAD NAME", false, nullptr},
        {"X*.TXT", false, nullptr},
        {"", false, nullptr},
        {".", false, nullptr},
        {"..", false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDosName(c.typed), c.stored) << c.typed;
        std::string name;
        EXPECT_EQ(normaliseDosName(c.typed, name), c.name != nullptr) << c.typed;
        // A refused name leaves the output string empty.
        EXPECT_EQ(name, c.name != nullptr ? c.name : "") << c.typed;
    }
}

// '?' may also match a missing character, so "NOTE?" matches "NOTE". A lone "*" matches only names
// without an extension, while "*.*" matches those too and also "..".
TEST(DosName, PatternsMatchPlaceByPlace) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "README.TXT", true},    {"*.*", "NOTES", true},
        {"*", "NOTES", true},           {"*", "README.TXT", false},
        {"A?C.*", "A1C.TXT", true},     {"a?c.t*", "ABC.DOC", false},
        {"NOTES?", "NOTES", true},      {"NOTE?", "NOTES", true},
        {"NOTE?", "NOTE", true},        {"R*.TXT", "README.TXT", true},
        {"*.TXT", "README.DOC", false}, {"*.*", "..", true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(isDosPattern(c.pattern)) << c.pattern;
        EXPECT_EQ(dosPatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
    // More than one dot or a blank makes the text no pattern at all.
    EXPECT_FALSE(isDosPattern("*.*.*"));
    EXPECT_FALSE(isDosPattern("A B.*"));
}

// drive counts from A as 0, so C: is 2, and it is -1 when no drive is given. A separator right
// after the drive makes the path absolute. Both slash kinds separate, empty parts are dropped, and
// ".." and the typed case are kept.
TEST(OldPathSyntax, DriveRootAndParts) {
    struct Case {
        const char* text;
        bool ok;
        int drive;
        bool absolute;
        std::vector<std::string> parts;
    };
    // "C:\" plus maxPathLength - 3 letters is exactly maxPathLength long and is accepted, while
    // one letter more is refused.
    const std::string longest = "C:\\" + std::string(maxPathLength - 3, 'A');
    const std::string tooLong = longest + "A";
    const Case cases[] = {
        {"C:\\FILES\\NEW", true, 2, true, {"FILES", "NEW"}},
        {"c:/files//new/", true, 2, true, {"files", "new"}},
        {"C:NEW", true, 2, false, {"NEW"}},
        {"C:", true, 2, false, {}},
        {"\\", true, -1, true, {}},
        {"..\\X.Y", true, -1, false, {"..", "X.Y"}},
        {longest.c_str(), true, 2, true, {longest.substr(3)}},
        {tooLong.c_str(), false, -1, false, {}},
        {"1:\\X", false, -1, false, {}},
        {"", false, -1, false, {}},
    };
    for (const Case& c : cases) {
        OldPath path;
        ASSERT_EQ(parseOldPath(c.text, path), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(path.drive, c.drive) << c.text;
        EXPECT_EQ(path.absolute, c.absolute) << c.text;
        EXPECT_EQ(path.parts, c.parts) << c.text;
    }
    OldPath path;
    // A null text is refused rather than read.
    EXPECT_FALSE(parseOldPath(nullptr, path));
}

}  // namespace
