// The command line: which line stands behind each COM port, which directory each drive
// letter maps, and whether the local screen is painted.
#include <getopt.h>

#include <cctype>
#include <cstdint>
#include <cstring>

#include "frontdoor/front_door.h"
#include "host/host.h"
#include "platform/line/line_address.h"

// Printed for --help; it lists every option but the hidden --node. The limits it quotes are
// checked below: COM ports 1 to 4 in takeAssignment, and the node range through maxNodes in
// takeNodeCount, so the text and maxNodes have to agree.
const char programHelp[] =
    "Usage: quayside [--com N=LINE]... [--drive L=DIR]... [--nodes N] [--log FILE]\n"
    "                [--disk-reserve MIB] [--host-key FILE] [--headless] [--help]\n"
    "                [--version]\n"
    "\n"
    "Quayside is a single-line dial-in host. Start it in the BBS directory, which holds:\n"
    "  QUAYSIDE.CFG   the configuration: PORT:, BAUD:, INIT:, START:, USER: lines and more\n"
    "  QUAYSIDE.WEL   welcome text, shown before the logon (optional)\n"
    "  QUAYSIDE.BUL   bulletin, shown after the logon and by B (optional)\n"
    "  QUAYSIDE.BYE   goodbye text, shown at logoff (optional)\n"
    "  mail files     one per user, PUBLIC.QS and COMMENTS.QS, written by the host\n"
    "\n"
    "Options:\n"
    "  --com N=LINE   what stands behind COM port N (1-4); PORT: in QUAYSIDE.CFG picks\n"
    "                 the port the host opens. LINE is one of:\n"
    "                   telnet:[ADDR:]PORT  the built-in virtual modem for telnet callers\n"
    "                   tcp:[ADDR:]PORT     the same for raw TCP callers\n"
    "                   ssh:[ADDR:]PORT     the same for SSH callers (encrypted)\n"
    "                   /dev/ttyS0 (any device path)  a real serial port with a modem\n"
    "                 Default for every port: telnet:127.0.0.1:2323 (loopback only; give\n"
    "                 telnet:0.0.0.0:2323 to take calls from other machines).\n"
    "  --drive L=DIR  map drive letter L to directory DIR. C: is the directory the host\n"
    "                 was started in unless given here. START: and ACCESS: in\n"
    "                 QUAYSIDE.CFG name directories as C:\\FILES, D:\\UPLOADS ...\n"
    "  --nodes N      several lines, one BBS: a front door takes the calls on every\n"
    "                 telnet:, tcp: and ssh: line given with --com and hands each\n"
    "                 caller to one of N nodes (1-32), each a host of its own in this\n"
    "                 directory; the local screen shows a board of the nodes. Not with\n"
    "                 a device.\n"
    "  --log FILE     append the caller log to FILE as well: one line per call, logon,\n"
    "                 command, transfer, message saved and hang-up, with time, line and\n"
    "                 caller (never a password or a message text). The log always goes\n"
    "                 to standard error, except onto the terminal the screen is painted on\n"
    "  --disk-reserve MIB  an upload stops (and fails) before the free space of its\n"
    "                 disk would fall below MIB mebibytes; 64 unless given. Mail is\n"
    "                 saved whatever the free space\n"
    "  --host-key FILE  the SSH line's private host key (default: quayside_host_ed25519\n"
    "                 in the BBS directory, made at the first start). It must be readable\n"
    "                 by its owner alone; its fingerprint is shown and logged at start-up\n"
    "  --headless     do not paint the local screen (also when output is no terminal);\n"
    "                 start-up errors and the abort report still go to standard output\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Calling in: with the virtual modem, a caller runs `telnet 127.0.0.1 2323` (or any\n"
    "raw TCP client on a tcp: port). The modem rings the host, which answers, sends ten\n"
    "dots and the welcome text, and asks for first name, last name and password. One\n"
    "caller at a time on a line (N with --nodes N); one more hears that the line is busy.\n"
    "On an ssh: port a caller runs `ssh -p PORT bbs@HOST` (any user name, no password)\n"
    "and sees the same.\n"
    "\n"
    "A real modem: connect it to a serial port, give --com 1=/dev/ttyS0 (or\n"
    "/dev/ttyUSB0...) with PORT:1, set BAUD: to the speed the host should talk to the\n"
    "modem at, and an INIT: string that turns auto-answer off (ATS0=0) and makes the\n"
    "modem hang up when DTR drops (AT&D2), e.g. INIT:ATE0V1S0=0&D2. The host answers\n"
    "RING with ATA and follows the CONNECT speed.\n"
    "\n"
    "At the local screen: ENTER logs on locally, a second ENTER at the first-name prompt\n"
    "stops the host. SIGTERM or SIGINT stop it cleanly as well (the call is hung up).\n"
    "Exit status: 0 after a normal stop, 1 after an abort, 2 for a bad command line.\n";

namespace {
// Long-only options start at 256, beyond any character, so none can be mistaken for a short option
// or for the '?' and ':' that getopt_long returns on refusal; --help shares 'h' with the one short
// option -h.
enum OptionCode : int {
    optionHelp = 'h',
    optionHeadless = 256,
    optionVersion,
    optionLog,
    optionCom,
    optionDrive,
    optionDiskReserve,
    optionNodes,
    optionNode,
    optionHostKey,
};

// With flag nullptr, getopt_long returns val, the OptionCode, for each name. The all-null entry
// ends the table, both for getopt_long and for the loop in writtenOut.
const option longOptions[] = {
    {"com", required_argument, nullptr, optionCom},
    {"drive", required_argument, nullptr, optionDrive},
    {"log", required_argument, nullptr, optionLog},
    {"disk-reserve", required_argument, nullptr, optionDiskReserve},
    {"nodes", required_argument, nullptr, optionNodes},
    {"node", required_argument, nullptr, optionNode},
    {"host-key", required_argument, nullptr, optionHostKey},
    {"headless", no_argument, nullptr, optionHeadless},
    {"help", no_argument, nullptr, optionHelp},
    {"version", no_argument, nullptr, optionVersion},
    {nullptr, 0, nullptr, 0},
};

// getopt_long would also take abbreviations, "--name=value" and short options run
// together; the host takes each option only written out in full, alone in its word.
bool writtenOut(const char* word, int code) {
    // -h is the only short form taken; "-hh" fails this test and then fails the long-name test
    // too, because its second character is not '-'.
    if (code == optionHelp && std::strcmp(word, "-h") == 0) return true;
    for (const option* known = longOptions; known->name != nullptr; ++known) {
        // The first entry with this code decides: the word must be "--" and the whole name, so
        // "--hea" and "--log=FILE" are refused.
        if (known->val == code) {
            return word[0] == '-' && word[1] == '-' && std::strcmp(word + 2, known->name) == 0;
        }
    }
    return false;
}

// What each option that takes a value wants, for its refusals.
const char* valueWanted(int code) {
    // Only --log, --com and --drive have a phrase; any other code gets the empty string.
    switch (code) {
        case optionLog:
            return "--log needs FILE";
        case optionCom:
            return "--com needs N=LINE";
        case optionDrive:
            return "--drive needs L=DIR";
        default:
            return "";
    }
}

// A value that looks like an option ("--log --headless") is an option forgotten its value,
// not a file named "--headless": refused, naming the word.
bool looksLikeOption(int code, const char* value, std::string& error) {
    // No-argument options arrive with a null optarg and pass. Only a leading "--" counts, so a
    // value such as "-" or "-x" is taken as given.
    if (value == nullptr || std::strncmp(value, "--", 2) != 0) return false;
    // For "--log --headless" this gives "--log needs FILE, not the option --headless".
    error = std::string(valueWanted(code)) + ", not the option " + value;
    return true;
}

// "N=VALUE" with N one character; false when malformed.
bool splitAssignment(const char* text, char& key, std::string& value) {
    // "2=tcp:2300" yields key '2' and value "tcp:2300"; "12=x" fails since its second character is
    // not '=', "2=" fails for the empty value, and nullptr stands for a missing value.
    if (text == nullptr || text[0] == '\0' || text[1] != '=' || text[2] == '\0') return false;
    key = text[0];
    value = text + 2;
    return true;
}

// --com N=LINE and --drive L=DIR.
bool takeAssignment(bool com, const char* value, ProgramOptions& options, std::string& error) {
    char key = 0;
    std::string rest;
    if (!splitAssignment(value, key, rest)) {
        error = valueWanted(com ? optionCom : optionDrive);
        return false;
    }
    if (com) {
        LineAddress line;
        std::string addressError;
        // The port is checked before the address, so "5=junk" is refused for its port.
        if (key < '1' || key > '4') {
            error = std::string("--com: no COM port ") + key + " (ports are 1 to 4)";
            return false;
        }
        if (!parseLineAddress(rest, line, addressError)) {
            error = "--com " + std::string(value) + ": " + addressError;
            return false;
        }
        // The text is kept, not the parsed LineAddress, so checkNodeLines parses it again; a
        // second --com for the same port replaces the first.
        options.comLines[key - '0'] = rest;
    } else {
        // The cast to unsigned char keeps isalpha and toupper defined for bytes above 127.
        if (!std::isalpha(static_cast<unsigned char>(key))) {
            error = std::string("--drive: ") + key + " is not a drive letter";
            return false;
        }
        // Stored upper-cased, so d=DIR and D=DIR name the same drive; each --drive appends, even
        // for a letter given before.
        options.drives.emplace_back(
            static_cast<char>(std::toupper(static_cast<unsigned char>(key))), rest);
    }
    return true;
}
// Digits only, from least to most.
bool takeWholeNumber(const char* text, int64_t least, int64_t most, int64_t& number) {
    // Empty or null text is refused, as is any sign, space or other non-digit; leading zeros are
    // accepted ("007" gives 7).
    if (text == nullptr || text[0] == '\0') return false;
    int64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
        // Stopping once the value passes most keeps it at or below most before each multiply, so
        // with most = INT64_MAX >> 20 the product stays in int64_t. With most 32, "330" stops at
        // 33 without reading the 0.
        if (value > most) return false;
    }
    // The lower bound is checked once, at the end: "0" is refused when least is 1.
    if (value < least) return false;
    number = value;
    return true;
}

// A whole number of mebibytes, small enough to count in bytes.
bool takeMebibytes(const char* text, int64_t& mebibytes) {
    // The bound INT64_MAX >> 20 lets a caller multiply by 2^20 (1,048,576) to get bytes without
    // leaving int64_t; 0 is accepted.
    return takeWholeNumber(text, 0, INT64_MAX >> 20, mebibytes);
}

// --nodes N and the hidden --node K: a number from 1 to the most nodes.
bool takeNodeCount(const char* name, const char* value, int& out, std::string& error) {
    int64_t number = 0;
    // A missing value arrives as nullptr and gets the same message as a non-number or an
    // out-of-range one.
    if (!takeWholeNumber(value, 1, maxNodes, number)) {
        error = std::string(name) + " needs a number from 1 to " + std::to_string(maxNodes);
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

// Several lines are the virtual modem's: a real modem answers one line, on one host.
bool checkNodeLines(const ProgramOptions& options, std::string& error) {
    // One node may take a serial device; only several nodes rule it out.
    if (options.nodes == 1) return true;
    // Run once, after all options were read, so --nodes may come before or after the --com it
    // conflicts with; empty entries are passed over.
    for (int com = 1; com <= 4; ++com) {
        LineAddress line;
        std::string ignored;
        if (!options.comLines[com].empty() &&
            parseLineAddress(options.comLines[com], line, ignored) &&
            line.kind == LineKind::device) {
            error = "--nodes: COM" + std::to_string(com) + " is a serial device (" +
                    options.comLines[com] +
                    "); several lines are for the virtual modem (telnet:, tcp: and ssh:) only";
            return false;
        }
    }
    return true;
}
}  // namespace

// Reads argv into options, leaving fields no option names as the caller set them; a repeated
// scalar option keeps its last value. Returns false at the first refusal with error set, true once
// every word was an option and the node lines agree.
bool parseProgramOptions(int argc, char** argv, ProgramOptions& options, std::string& error) {
    optind = 0;  // a fresh scan, also after an earlier one (tests parse many lines)
    opterr = 0;  // the refusals are ours
    for (;;) {
        // The word getopt_long is at; every refusal names it.
        const int at = optind == 0 ? 1 : optind;
        // '+': stop at the first word that is no option; ':': tell a missing value apart.
        const int code = getopt_long(argc, argv, "+:h", longOptions, nullptr);
        // -1 comes both at the end of argv and, because of '+', at the first plain word or "--";
        // at tells them apart.
        if (code == -1) {
            if (at >= argc) return checkNodeLines(options, error);
            // getopt_long has already stepped past a "--", but at still points at it, so the
            // message names it.
            error = std::string("unknown option ") + argv[at];  // a plain word, or "--"
            return false;
        }
        // On ':' the option lacking its value is in optopt, which getopt_long sets to the entry's
        // val for long options.
        const int named = code == ':' ? optopt : code;
        // '?' is an unknown or ambiguous word; writtenOut then refuses the abbreviations and
        // "--name=value" forms getopt_long itself would accept.
        if (code == '?' || !writtenOut(argv[at], named)) {
            error = std::string("unknown option ") + argv[at];
            return false;
        }
        // After ':' optarg is not looked at; a missing value is refused in the case for that
        // option, with its own message.
        if (code != ':' && looksLikeOption(named, optarg, error)) return false;
        switch (named) {
            case optionHeadless:
                options.headless = true;
                break;
            case optionHelp:
                options.help = true;
                break;
            case optionVersion:
                options.version = true;
                break;
            case optionLog:
                // An empty word, as from --log "", is refused like a missing one.
                if (code == ':' || optarg[0] == '\0') {
                    error = valueWanted(optionLog);
                    return false;
                }
                options.logFile = optarg;
                break;
            case optionDiskReserve:
                // nullptr turns a missing value into the same refusal as a malformed one.
                if (!takeMebibytes(code == ':' ? nullptr : optarg, options.diskReserveMib)) {
                    error = "--disk-reserve needs MIB, a whole number of mebibytes";
                    return false;
                }
                break;
            case optionNodes:
            case optionNode:
                // The hidden --node goes through the same range check as --nodes, into
                // options.node.
                if (!takeNodeCount(named == optionNodes ? "--nodes" : "--node",
                                   code == ':' ? nullptr : optarg,
                                   named == optionNodes ? options.nodes : options.node, error)) {
                    return false;
                }
                break;
            case optionHostKey:
                if (code == ':' || optarg[0] == '\0') {
                    error = "--host-key needs FILE";
                    return false;
                }
                options.hostKeyFile = optarg;
                break;
            case optionCom:
            case optionDrive:
                // true selects the --com branch of takeAssignment, false the --drive one.
                if (!takeAssignment(named == optionCom, code == ':' ? nullptr : optarg, options,
                                    error)) {
                    return false;
                }
                break;
            default:
                break;
        }
    }
}
