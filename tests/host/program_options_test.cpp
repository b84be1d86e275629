// The command line: what each option sets, and the exact text of every refusal.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace {

// Parses "quayside" followed by arguments; error is "" when the line is accepted.
bool parse(std::vector<std::string> arguments, ProgramOptions& options, std::string& error) {
    // The program name goes in front so that argv[0] is a program name, as in a real main; the
    // arguments under test start at argv[1].
    arguments.insert(arguments.begin(), "quayside");
    // argv points into the strings of the local copy `arguments`, which outlives the call, and
    // data() gives the non-const char* that argv needs.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // argv ends with a null entry, as main's argv does.
    argv.push_back(nullptr);
    // argc counts the inserted program name but not the null entry: for {"--log", "x"} it is 3.
    return parseProgramOptions(static_cast<int>(arguments.size()), argv.data(), options, error);
}

TEST(ProgramOptions, EveryOptionSetsWhatItNames) {
    ProgramOptions options;
    std::string error;
    // --com and --drive are given more than once and out of port order, so each one must land by
    // its own number or letter rather than by position.
    ASSERT_TRUE(parse({"--headless", "--com", "2=tcp:2300", "--drive", "d=/srv/files", "--log",
                       "calls.log", "--com", "4=/dev/ttyS0", "--drive", "E=/tmp", "--com",
                       "3=ssh:0.0.0.0:2222", "--host-key", "keys/host"},
                      options, error))
        << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(options.headless);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
    // comLines is indexed by COM port number; port 1 was not given and stays empty.
    EXPECT_EQ(options.comLines[1], "");
    EXPECT_EQ(options.comLines[2], "tcp:2300");
    EXPECT_EQ(options.comLines[3], "ssh:0.0.0.0:2222");
    EXPECT_EQ(options.comLines[4], "/dev/ttyS0");
    EXPECT_EQ(options.hostKeyFile, "keys/host");
    // The lower-case "d" is stored as 'D', and drives keep the order they were given in.
    const std::vector<std::pair<char, std::string>> drives = {{'D', "/srv/files"}, {'E', "/tmp"}};
    EXPECT_EQ(options.drives, drives);
    EXPECT_EQ(options.logFile, "calls.log");
    EXPECT_EQ(options.diskReserveMib, 64);  // unless given

    // 8796093022207 is the largest reserve accepted; one more is refused in the refusals test
    // below.
    for (const char* mib : {"0", "128", "8796093022207"}) {
        ProgramOptions reserve;
        ASSERT_TRUE(parse({"--disk-reserve", mib}, reserve, error)) << error;
        // std::stoll converts each accepted text back to a number, so the stored value must equal
        // the text read as a whole number.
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
    // The same options object is parsed twice, so the second --log must replace the first file
    // name.
    ASSERT_TRUE(parse({"--log", "-calls.log"}, log, error));
    EXPECT_EQ(log.logFile, "-calls.log");
    ASSERT_TRUE(parse({"--log", "./--headless"}, log, error));
    EXPECT_EQ(log.logFile, "./--headless");

    // Several lines: --nodes, and the hidden --node a front door starts its nodes with.
    ProgramOptions several;
    // Before any parse, nodes is 1 and node is 0.
    EXPECT_EQ(several.nodes, 1);
    ASSERT_TRUE(parse(
        {"--nodes", "32", "--com", "1=telnet:2323", "--com", "2=tcp:2324", "--com", "3=ssh:2222"},
        several, error))
        << error;
    EXPECT_EQ(several.nodes, 32);
    // --nodes leaves node at 0; only --node sets it.
    EXPECT_EQ(several.node, 0);
    ProgramOptions node;
    ASSERT_TRUE(parse({"--headless", "--node", "3"}, node, error)) << error;
    EXPECT_EQ(node.node, 3);
    // --node leaves nodes at its default of 1.
    EXPECT_EQ(node.nodes, 1);
    // A device on a port is a single line: fine without --nodes, or with --nodes 1.
    ProgramOptions single;
    // Only a serial device on a port clashes with several lines; the refusals test shows --nodes 4
    // or 2 refused with a device, in either order.
    ASSERT_TRUE(parse({"--nodes", "1", "--com", "1=/dev/ttyS0"}, single, error)) << error;
}

// Each case gets fresh options and a fresh error. parse must fail and the error must match the
// expected text exactly, so any change to the wording breaks this test.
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
        {{"--host-key"}, "--host-key needs FILE"},
        {{"--host-key", ""}, "--host-key needs FILE"},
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
        {{"--nodes"}, "--nodes needs a number from 1 to 32"},
        {{"--nodes", "0"}, "--nodes needs a number from 1 to 32"},
        {{"--nodes", "33"}, "--nodes needs a number from 1 to 32"},
        {{"--nodes", "4x"}, "--nodes needs a number from 1 to 32"},
        {{"--nodes", "-4"}, "--nodes needs a number from 1 to 32"},
        {{"--node", "99"}, "--node needs a number from 1 to 32"},
        {{"--nodes", "4", "--com", "2=/dev/ttyUSB0"},
         "--nodes: COM2 is a serial device (/dev/ttyUSB0); several lines are for the virtual "
         "modem (telnet:, tcp: and ssh:) only"},
        {{"--com", "1=/dev/ttyS0", "--nodes", "2"},
         "--nodes: COM1 is a serial device (/dev/ttyS0); several lines are for the virtual "
         "modem (telnet:, tcp: and ssh:) only"},
    };
    // Every case runs even if an earlier one fails, because EXPECT is used rather than ASSERT.
    for (const Case& c : cases) {
        ProgramOptions options;
        std::string error;
        // The expected text is printed with a failure so that the failing case can be found.
        EXPECT_FALSE(parse(c.arguments, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
