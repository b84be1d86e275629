// The fixed screens of the command loop: the main menu (or the expert prompt), help,
// information and the current time.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "conversation/conversation.h"
#include "platform/time/clock.h"
#include "quayside_version.h"
#include "session/session.h"

namespace {
// The lines that show the version, each built whole before it goes into its screen.
constexpr char mainMenuTitle[] =
    "                           Quayside V" QUAYSIDE_VERSION " - Main Menu\r\n";
// The info screen's title line, with the version joined in at compile time and two line ends that
// leave a blank line under it.
constexpr char infoTitle[] =
    "                              Quayside    V" QUAYSIDE_VERSION "\r\n\r\n";

// The last entry has no line end, so the caller's choice is typed on the same line as "Select : ".
constexpr const char* mainMenuLines[] = {
    mainMenuTitle,
    "                          ~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n",
    "\r\n",
    "      [D]ownload file         [R]ead mail           [I]nfo on Quayside\r\n",
    "      [U]pload file           [E]nter a message     [H]elp\r\n",
    "      [C]hange directory      [K]ill messages       [X]pert mode on/off\r\n",
    "      [L]ist directory        [V]iew userlist       [B]ulletin display\r\n",
    "      [T]ype file                                   [G]oodbye (log off)\r\n",
    "\r\n",
    "                Select : ",
};

// The "{} Denote default action" entry has no line end of its own; the "\r\n\r\n" entry after it
// ends that line and adds one blank line.
constexpr const char* helpLines[] = {
    "\r\n\r\n",
    "                               Quayside Help\r\n\r\n",
    "      *D - Download a file from Quayside to you.\r\n",
    "      *U - Upload a file from you to Quayside.\r\n",
    "      *C - Change the current Quayside directory.\r\n",
    "       L - List the contents of the current directory.\r\n",
    "      *T - Type out a file from the current directory to the screen.\r\n",
    "           The file should be a text (ASCII) file.\r\n",
    "      *R - Read Personal or Public mail.\r\n",
    "      *E - Enter a Personal or Public message or SysOp Comment.\r\n",
    "      *K - Kill (delete) Personal mail messages.\r\n",
    "       V - View Quayside User list.\r\n",
    "       I - Information display about Quayside.\r\n",
    "       H - Displays this message.\r\n",
    "       X - Toggles Expert mode (full menus) on and off.\r\n",
    "       B - Display the logon Bulletin again.\r\n",
    "       G - Goodbye (Logoff). Exit from Quayside. \r\n",
    "               * Command chaining is permitted. Secondary command\r\n",
    "                 or information may be appended, separated by a space.\r\n",
    "              {} Denote default action (<RETURN> selects default).",
    "\r\n\r\n",
};

constexpr const char* infoLines[] = {
    "\r\n\r\n\r\n\r\n",
    infoTitle,
    "      Quayside is a single-line dial-in host. Call in with any terminal\r\n",
    "      program, log on with your name and password, and you can send and\r\n",
    "      fetch files with XModem, XModem CRC or 1K-XModem, browse the file\r\n",
    "      area, and read and leave personal and public mail.\r\n",
    "\r\n",
    "      To reach the SysOp, leave a comment: answer Y when you say Goodbye,\r\n",
    "      or use [E]nter a message and choose a comment to the SysOp. The\r\n",
    "      SysOp reads every comment and answers by personal mail.\r\n",
    "\r\n",
    "                                              November 13, 1991\r\n\r\n",
};

// Indexed by tm_wday (0 is Sunday, up to 6) and tm_mon (0 is January, up to 11), as localtime_r
// fills them.
constexpr const char* weekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// N is taken from the array's own size, so adding or removing a line changes the count with no
// other edit; for example, mainMenuLines has 10 entries and gives a count of 10.
template <size_t N>
constexpr ScreenTable tableOf(const char* const (&lines)[N]) {
    return {static_cast<int>(N), lines};
}
}  // namespace

const ScreenTable mainMenuScreen = tableOf(mainMenuLines);
const ScreenTable helpScreen = tableOf(helpLines);
const ScreenTable infoScreen = tableOf(infoLines);
// Shown instead of the whole menu in expert mode; its letters are the same commands the menu
// offers.
const char expertPrompt[] = "  D,U,C,L,T,R,E,K,V,I,H,X,B,G  Select One (? for Help) : ";

// Sends the entries in table order and adds nothing between them, so every line end must be inside
// the strings themselves.
void sendScreen(const ScreenTable& screen) {
    for (int i = 0; i < screen.count; ++i)
        sendToCaller(screen.lines[i]);
}

// In expert mode the caller gets one new line and the one-line prompt; otherwise five new lines
// come before the full menu.
void showMenu() {
    if (session.expertMode) {
        newLines(1, Bell::none);
        sendToCaller(expertPrompt);
        return;
    }
    newLines(5, Bell::none);
    sendScreen(mainMenuScreen);
}

// The command line is not used. Only a caller without expert mode has to press Enter, with 120000
// passed as the limit.
void helpCommand(CommandLine&) {
    sendScreen(helpScreen);
    if (!session.expertMode) pressEnterToContinue(120000);
}

void infoCommand(CommandLine&) {
    sendScreen(infoScreen);
    if (!session.expertMode) pressEnterToContinue(120000);
}

// Builds the time as weekday, month, day, hh:mm:ss and year, then shows it after two blank lines.
void timeCommand(CommandLine&) {
    char date[80] = {};
    // now() gives seconds, which localtime_r breaks into local calendar fields.
    std::time_t seconds = static_cast<std::time_t>(now().seconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    // %02d pads each field to two digits, so 9 minutes prints as 09. tm_year counts years from
    // 1900, which is added to print the full year. The text ends with a bare "\n"; newLines(1)
    // after it adds the line break the caller sees.
    std::snprintf(date, sizeof date, "%s %s %02d %02d:%02d:%02d %4d\n", weekdayNames[local.tm_wday],
                  monthNames[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    sendToCaller("\r\n\r\n\tCurrent system time is : ");
    sendToCaller(date);
    newLines(1, Bell::none);
    if (!session.expertMode) pressEnterToContinue(60000);
}
