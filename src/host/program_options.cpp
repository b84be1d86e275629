// The command line: which line stands behind each COM port, which directory each drive
// letter maps, and whether the local screen is painted.
#include <cctype>
#include <cstring>

#include "host/host.h"
#include "platform/line/line_address.h"

const char programHelp[] =
    "Usage: quayside [--com N=LINE]... [--drive L=DIR]... [--log FILE] [--headless] [--help]\n"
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
    "                   /dev/ttyS0 (any device path)  a real serial port with a modem\n"
    "                 Default for every port: telnet:127.0.0.1:2323 (loopback only; give\n"
    "                 telnet:0.0.0.0:2323 to take calls from other machines).\n"
    "  --drive L=DIR  map drive letter L to directory DIR. C: is the directory the host\n"
    "                 was started in unless given here. START: and ACCESS: in\n"
    "                 QUAYSIDE.CFG name directories as C:\\FILES, D:\\UPLOADS ...\n"
    "  --log FILE     append the caller log to FILE as well: one line per call, logon,\n"
    "                 command, transfer, message saved and hang-up, with time, line and\n"
    "                 caller (never a password or a message text). The log always goes\n"
    "                 to standard error, except onto the terminal the screen is painted on\n"
    "  --headless     do not paint the local screen (also when output is no terminal);\n"
    "                 start-up errors and the abort report still go to standard output\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Calling in: with the virtual modem, a caller runs `telnet 127.0.0.1 2323` (or any\n"
    "raw TCP client on a tcp: port). The modem rings the host, which answers, sends ten\n"
    "dots and the welcome text, and asks for first name, last name and password. One\n"
    "caller at a time; a second caller hears that the line is busy.\n"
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
// "N=VALUE" with N one character; false when malformed.
bool splitAssignment(const char* text, char& key, std::string& value) {
    if (text == nullptr || text[0] == '\0' || text[1] != '=' || text[2] == '\0') return false;
    key = text[0];
    value = text + 2;
    return true;
}
}  // namespace

bool parseProgramOptions(int argc, char** argv, ProgramOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(argument, "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(argument, "--log") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "--log needs FILE";
                return false;
            }
            options.logFile = argv[++i];
        } else if (std::strcmp(argument, "--com") == 0 || std::strcmp(argument, "--drive") == 0) {
            bool com = argument[2] == 'c';
            const char* value = i + 1 < argc ? argv[++i] : nullptr;
            char key = 0;
            std::string rest;
            if (!splitAssignment(value, key, rest)) {
                error = std::string(argument) + " needs " + (com ? "N=LINE" : "L=DIR");
                return false;
            }
            if (com) {
                LineAddress line;
                std::string addressError;
                if (key < '1' || key > '4') {
                    error = std::string("--com: no COM port ") + key + " (ports are 1 to 4)";
                    return false;
                }
                if (!parseLineAddress(rest, line, addressError)) {
                    error = "--com " + std::string(value) + ": " + addressError;
                    return false;
                }
                options.comLines[key - '0'] = rest;
            } else {
                if (!std::isalpha(static_cast<unsigned char>(key))) {
                    error = std::string("--drive: ") + key + " is not a drive letter";
                    return false;
                }
                options.drives.emplace_back(
                    static_cast<char>(std::toupper(static_cast<unsigned char>(key))), rest);
            }
        } else {
            error = std::string("unknown option ") + argument;
            return false;
        }
    }
    return true;
}
