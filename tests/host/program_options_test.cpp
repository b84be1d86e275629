// The command line: what each option sets, and the exact text of every refusal.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace {

// Parses "quayside" followed by arguments; error is "" when the line is accepted.
bool parse(std::vector<std::string> arguments, ProgramOptions& options, std::string& error) {
    arguments.insert(arguments.begin(), "quayside");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return parseProgramOptions(static_cast<int>(arguments.size()), argv.data(), options, error);
}

TEST(ProgramOptions, EveryOptionSetsWhatItNames) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--com", "2=tcp:2300", "--drive", "d=/srv/files", "--log",
                       "calls.log", "--com", "4=/dev/ttyS0", "--drive", "E=/tmp"},
                      options, error))
        << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(options.headless);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
    EXPECT_EQ(options.comLines[1], "");
    EXPECT_EQ(options.comLines[2], "tcp:2300");
    EXPECT_EQ(options.comLines[4], "/dev/ttyS0");
    const std::vector<std::pair<char, std::string>> drives = {{'D', "/srv/files"}, {'E', "/tmp"}};
    EXPECT_EQ(options.drives, drives);
    EXPECT_EQ(options.logFile, "calls.log");
    EXPECT_EQ(options.diskReserveMib, 64);  // unless given

    for (const char* mib : {"0", "128", "8796093022207"}) {
        ProgramOptions reserve;
        ASSERT_TRUE(parse({"--disk-reserve", mib}, reserve, error)) << error;
        EXPECT_EQ(reserve.diskReserveMib, std::stoll(mib));
    }

    for (const char* help : {"--help", "-h"}) {
        ProgramOptions asked;
        ASSERT_TRUE(parse({help}, asked, error)) << help;
        EXPECT_TRUE(asked.help) << help;
    }
    ProgramOptions version;
    ASSERT_TRUE(parse({"--version"}, version, error));
    EXPECT_TRUE(version.version);

    // A value is the next word; one that merely begins with a dash is a value too.
    ProgramOptions log;
    ASSERT_TRUE(parse({"--log", "-calls.log"}, log, error));
    EXPECT_EQ(log.logFile, "-calls.log");
    ASSERT_TRUE(parse({"--log", "./--headless"}, log, error));
    EXPECT_EQ(log.logFile, "./--headless");
}

TEST(ProgramOptions, RefusalsNameTheWordAndWhatWasWanted) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {{"--log"}, "--log needs FILE"},
        {{"--log", ""}, "--log needs FILE"},
        {{"--com"}, "--com needs N=LINE"},
        {{"--com", "1"}, "--com needs N=LINE"},
        // A value that looks like an option: the option's value was forgotten.
        {{"--log", "--headless"}, "--log needs FILE, not the option --headless"},
        {{"--log", "--"}, "--log needs FILE, not the option --"},
        {{"--com", "--headless"}, "--com needs N=LINE, not the option --headless"},
        {{"--drive", "--log"}, "--drive needs L=DIR, not the option --log"},
        {{"--com", "7=tcp:1"}, "--com: no COM port 7 (ports are 1 to 4)"},
        {{"--com", "1=tcp:99999"},
         "--com 1=tcp:99999: line \"tcp:99999\": port 99999 out of range 1-65535"},
        {{"--disk-reserve"}, "--disk-reserve needs MIB, a whole number of mebibytes"},
        {{"--disk-reserve", ""}, "--disk-reserve needs MIB, a whole number of mebibytes"},
        {{"--disk-reserve", "-1"}, "--disk-reserve needs MIB, a whole number of mebibytes"},
        {{"--disk-reserve", "+5"}, "--disk-reserve needs MIB, a whole number of mebibytes"},
        {{"--disk-reserve", "64M"}, "--disk-reserve needs MIB, a whole number of mebibytes"},
        {{"--disk-reserve", "8796093022208"},
         "--disk-reserve needs MIB, a whole number of mebibytes"},
        {{"--drive"}, "--drive needs L=DIR"},
        {{"--drive", "D"}, "--drive needs L=DIR"},
        {{"--drive", "1=/tmp"}, "--drive: 1 is not a drive letter"},
        {{"bogus"}, "unknown option bogus"},
        {{"--headless", "extra"}, "unknown option extra"},
        {{""}, "unknown option "},
        {{"-"}, "unknown option -"},
        {{"--"}, "unknown option --"},
        {{"--headless", "--", "--help"}, "unknown option --"},
        {{"-x"}, "unknown option -x"},
        {{"-hh"}, "unknown option -hh"},
        {{"-help"}, "unknown option -help"},
        {{"--head"}, "unknown option --head"},
        {{"--h"}, "unknown option --h"},
        {{"--lo", "x"}, "unknown option --lo"},
        {{"--log=x"}, "unknown option --log=x"},
        {{"--help=x"}, "unknown option --help=x"},
        {{"--HELP"}, "unknown option --HELP"},
    };
    for (const Case& c : cases) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.arguments, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
