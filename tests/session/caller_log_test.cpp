// The caller log's line format and its file: one printable line per event, appended.
#include "session/caller_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "session/session.h"
#include "support/scratch_directory.h"

namespace {

using ::testing::HasSubstr;

// One formatting case: a name used for the test's name and for printing, the port and caller text,
// the event, and the whole expected line including its newline.
struct FormatCase {
    const char* name;
    const char* line;
    const char* caller;
    std::string event;
    std::string expected;
};

// gtest prints a parameter through this overload, so a failing case is reported by its name rather
// than as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class Format : public ::testing::TestWithParam<FormatCase> {
  protected:
    // TZ is forced to UTC so the time stamp does not depend on the machine's zone. It is unset
    // again afterwards.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

TEST_P(Format, OneLineWithTimeLineAndCaller) {
    const FormatCase& c = GetParam();
    ClockReading when{1797132169, 512};  // 2026-12-13 03:22:49 UTC
    EXPECT_EQ(callerLogFormat(when, c.line, c.caller, c.event.c_str()), c.expected);
}

// In ControlAndHighBytes, each of CR, LF, ESC and the high byte becomes '?'. A trailing CR LF is
// dropped instead. A 300-character event is cut to 200 characters.
const FormatCase formatCases[] = {
    {"Plain", "COM1", "Mary Jones", "command: D FILE.ZIP",
     "2026-12-13 03:22:49 COM1 [Mary Jones] command: D FILE.ZIP\n"},
    {"BeforeLogon", "COM2", "-", "call answered: CONNECT 2400",
     "2026-12-13 03:22:49 COM2 [-] call answered: CONNECT 2400\n"},
    // A caller cannot start a line of their own or send the sysop's terminal escapes.
    {"ControlAndHighBytes", "COM1", "-", "logon refused: A\r\n2026 B\x1b[2J\xe9",
     "2026-12-13 03:22:49 COM1 [-] logon refused: A??2026 B?[2J?\n"},
    {"HostTextWithItsLineEnd", "COM1", "-", "reload failed: No Users Defined\r\n",
     "2026-12-13 03:22:49 COM1 [-] reload failed: No Users Defined\n"},
    {"LongEventIsCut", "LOCAL", "Sam Sysop", std::string(300, 'x'),
     "2026-12-13 03:22:49 LOCAL [Sam Sysop] " + std::string(200, 'x') + "\n"},
};

INSTANTIATE_TEST_SUITE_P(Lines, Format, ::testing::ValuesIn(formatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogFile, AppendsToWhatIsThereAndNamesAFileItCannotOpen) {
    sessionReset();
    // Standard-error output is switched off, so only the file receives the lines.
    callerLogToStandardError(false);
    ScratchDirectory directory("log");
    std::string path = directory.at("callers.log");
    std::ofstream(path) << "an earlier run\n";

    std::string error;
    ASSERT_TRUE(callerLogOpen(path.c_str(), error)) << error;
    // Port 3 appears as COM3. Once session.localMode is set, the port shows as LOCAL instead.
    callerLogSetPort(3);
    callerLog("host %s", "started");
    session.localMode = true;
    callerLog("local logon at the keyboard");
    callerLogClose();
    // This line is logged after the close and must reach neither the file nor standard error.
    callerLog("after the close: nowhere");

    std::string text = readAll(path);
    EXPECT_EQ(text.rfind("an earlier run\n", 0), 0u) << text;
    // substr(15) skips the 15 bytes of "an earlier run\n". Each substr(19) then skips the date and
    // time stamp at the start of the line.
    std::istringstream lines(text.substr(15));
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.substr(19), " COM3 [-] host started");
    EXPECT_EQ(second.substr(19), " LOCAL [-] local logon at the keyboard");
    EXPECT_FALSE(std::getline(lines, rest)) << rest;

    // Opening a file in a directory that does not exist must fail, and the error text must name
    // the path.
    std::string missing = directory.at("no/such/dir/callers.log");
    EXPECT_FALSE(callerLogOpen(missing.c_str(), error));
    EXPECT_THAT(error, HasSubstr(missing)) << error;

    sessionReset();
}

}  // namespace
