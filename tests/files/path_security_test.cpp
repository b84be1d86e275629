// Names a caller may give to T, D and U, and the host's own files nobody may reach.
#include "files/path_security.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "files/file_area.h"
#include "host/host.h"
#include "platform/disk/drives.h"

namespace {

// `plain` is the verdict isPlainFileName is expected to give.
struct NameCase {
    const char* label;
    std::string name;
    bool plain;
};

// Named in ctest and in failures by its label.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class CallerName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CallerName, IsPlainOnlyWhenItStaysInTheCurrentDirectory) {
    EXPECT_EQ(isPlainFileName(GetParam().name.c_str()), GetParam().plain);
}

// Plain means an 8.3 name of upper- or lower-case characters, with a trailing dot allowed.
// Refused: empty or over-long names, extensions over three characters, a second dot, a drive,
// either slash, dot names, a leading dot, blanks, wildcards, control bytes and 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Table, CallerName,
    ::testing::Values(
        NameCase{"Capitals", "README.TXT", true}, NameCase{"LowerCase", "readme.txt", true},
        NameCase{"NoExtension", "NOTES", true},
        NameCase{"TrailingDotMeansNoExtension", "NOTES.", true},
        NameCase{"FullEightThree", "ABCDEFGH.XYZ", true}, NameCase{"Empty", "", false},
        NameCase{"ThirteenCharacters", "ABCDEFGHI.TXT", false},
        NameCase{"LongExtension", "A.TEXT", false}, NameCase{"TwoDots", "A.B.C", false},
        NameCase{"Drive", "A:X", false}, NameCase{"DriveAlone", "C:", false},
        NameCase{"Parent", "..\\SECRET.TXT", false}, NameCase{"Backslash", "\\AUTOEXEC", false},
        NameCase{"Slash", "FILES/A.TXT", false}, NameCase{"Dot", ".", false},
        NameCase{"DotDot", "..", false}, NameCase{"Blank", "A B.TXT", false},
        NameCase{"Wildcards", "*.*", false}, NameCase{"ControlByte", "A\x01.TXT", false},
        NameCase{"ByteFF", "A\xff.TXT", false}, NameCase{"DotFile", ".PROFILE", false}),
    [](const ::testing::TestParamInfo<NameCase>& named) { return named.param.label; });

class PathSecurity : public FileArea {};

// Acceptance returns 0 and sends nothing. Refusal returns 1 and sends a bell with the message.
// Outside expert mode the closing pause follows, answered by the ENTER queued next.
TEST_F(PathSecurity, RefusedNameIsToldAndAcceptedNameIsSilent) {
    session.expertMode = true;
    EXPECT_EQ(isIllegalPath("README.TXT"), 0);
    EXPECT_EQ(received(), "");
    EXPECT_EQ(isIllegalPath("..\\SECRET.TXT"), 1);
    EXPECT_EQ(received(), "\r\n\x07\tIllegal path/filename!\r\n\r\n");
    session.expertMode = false;
    modem->step("Continue...", 0, "\r");
    EXPECT_EQ(isIllegalPath("C:"), 1);
    EXPECT_EQ(received(),
              "\r\n\x07\tIllegal path/filename!\r\n\r\n\t\tPress <ENTER> to Continue...\r\n\r\n");
}

// Host files are matched without regard to case, even before they exist, as NEWUSER.QS shows. They
// are also matched through a symbolic link from FILES and through a second drive letter for the
// same directory. Plain files in FILES that merely share those names are not host files.
TEST_F(PathSecurity, HostFilesAreKnownWhereverTheCallerReachesThem) {
    writeFile("QUAYSIDE.CFG", "USER:Mary Jones secret 10\r\n");
    writeFile("mary.qs", "mail");
    writeFile("FILES/QUAYSIDE.CFG", "a caller's own file of that name");
    writeFile("FILES/README.TXT", "hello");
    ASSERT_EQ(symlink("../QUAYSIDE.CFG", (directory + "/FILES/CONFIG.TXT").c_str()), 0);
    ASSERT_TRUE(drivesMap('D', directory));  // the same directory under a second letter

    struct {
        const char* standIn;
        const char* name;
        bool hostFile;
    } cases[] = {
        {"C:\\", "QUAYSIDE.CFG", true},     {"C:\\", "quayside.cfg", true},
        {"C:\\", "MARY.QS", true},          {"C:\\", "NEWUSER.QS", true},  // not there yet
        {"C:\\", "README.TXT", false},      {"C:\\FILES", "QUAYSIDE.CFG", false},
        {"C:\\FILES", "MARY.QS", false},    {"C:\\FILES", "CONFIG.TXT", true},  // a link
        {"C:\\FILES", "README.TXT", false}, {"D:\\", "QUAYSIDE.CFG", true},
        {"D:\\", "mary.qs", true},
    };
    for (const auto& c : cases) {
        standIn(c.standIn);
        EXPECT_EQ(isHostFile(c.name), c.hostFile) << c.standIn << " " << c.name;
    }
    standIn("C:\\");
    EXPECT_TRUE(currentDirectoryIsHome());
    standIn("D:\\");
    EXPECT_TRUE(currentDirectoryIsHome());
    standIn("C:\\FILES");
    EXPECT_FALSE(currentDirectoryIsHome());
}

}  // namespace
