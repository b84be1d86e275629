// The listing's line layout, byte for byte.
#include "files/listing_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// For directory lines the size is ignored.
struct Entry {
    const char* name;
    long size;
};

struct LineCase {
    const char* label;
    bool files;  // a file line, else a sub-directory line
    std::vector<Entry> entries;
    std::string expected;
};

// Builds one line through the shown calls. `position` counts from 0, so the fifth directory name
// (position 4) and the third file (position 2) close the line without a trailing tab. The buffer
// is returned as text up to its first NUL.
std::string build(const LineCase& c) {
    // The largest-line case checks that three twelve-character names with ten-digit sizes fit in
    // this buffer.
    char line[listingLineSize];
    startListingLine(line);
    int position = 0;
    for (const Entry& entry : c.entries) {
        if (c.files) {
            appendFileEntry(line, entry.name, entry.size, position++);
        } else {
            appendDirectoryName(line, entry.name, position++);
        }
    }
    finishListingLine(line);
    return line;
}

// Named in ctest and in failures by its label.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.label;
}

class ListingLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ListingLine, IsLaidOutForTabStopsOfEight) {
    EXPECT_EQ(build(GetParam()), GetParam().expected);
}

// Directory names shorter than eight characters get two tabs and eight-character ones get one.
// Short file names get a tab, then the size after six blanks. Longer names are filled with blanks
// to twelve, then two blanks. Sizes above 4294967295 show that value.
INSTANTIATE_TEST_SUITE_P(
    Table, ListingLine,
    ::testing::Values(
        LineCase{"DirectoryEntriesAndShortNames",
                 false,
                 {{".", 0}, {"..", 0}, {"A", 0}, {"BIN", 0}},
                 "\t.\t\t..\t\tA\t\tBIN\t\t\r\n"},
        LineCase{"FifthNameEndsTheLineWithoutTab",
                 false,
                 {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}},
                 "\tA\t\tB\t\tC\t\tD\t\tE\r\n"},
        LineCase{"EightCharacterNameGetsOneTab",
                 false,
                 {{"LONGNAME", 0}, {"DOCS.OLD", 0}, {"X", 0}},
                 "\tLONGNAME\tDOCS.OLD\tX\t\t\r\n"},
        LineCase{"NoNameIsATabAlone", false, {}, "\t\r\n"},
        LineCase{
            "LongFileNameFilledToTwelve", true, {{"README.TXT", 512}}, "\tREADME.TXT    512\t\r\n"},
        LineCase{"ShortFileNameTabAndFourBlanks", true, {{"A.B", 7}}, "\tA.B\t      7 \t\r\n"},
        LineCase{"ThirdFileEndsTheLine",
                 true,
                 {{"ONE.TXT", 0}, {"TWELVECH.ARS", 10}, {"C", 99}},
                 "\tONE.TXT\t      0 \tTWELVECH.ARS  10\tC\t      99\r\n"},
        LineCase{"LargestLineFitsTheBuffer",
                 true,
                 {{"AAAAAAAA.AAA", 4294967295L},
                  {"BBBBBBBB.BBB", 4294967295L},
                  {"CCCCCCCC.CCC", 4294967295L}},
                 "\tAAAAAAAA.AAA  4294967295\tBBBBBBBB.BBB  4294967295\t"
                 "CCCCCCCC.CCC  4294967295\r\n"},
        // A host file beyond what the old 32-bit entry could hold shows that limit.
        LineCase{"SizeBeyondThirtyTwoBitsShowsTheLimit",
                 true,
                 {{"HUGE.IMG", 10000000000L}},
                 "\tHUGE.IMG      4294967295\t\r\n"}),
    [](const ::testing::TestParamInfo<LineCase>& named) { return named.param.label; });

}  // namespace
