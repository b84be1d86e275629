// The SysOp's W (log off and reload), the local operator's logon, shell and stop, and
// the waiting screen's cells.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "console/console.h"
#include "host/host.h"
#include "platform/screen/keyboard.h"
#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;

using Strings = std::vector<std::string>;

class SysopAndLocal : public HostRun {
  protected:
    // One scripted call: a ring, a logon, then the command is typed at the "Select : " prompt and
    // a bare return is given at the "Quayside?  " prompt.
    void call(const std::string& logon, const std::string& command) {
        modem->ring();
        modem->logOn(logon);
        modem->step("Select : ", 0, command);
        modem->step("Quayside?  ", 0, "\r");
    }
};

TEST_F(SysopAndLocal, ReloadReplacesTheUsers) {
    call("Mary Jones secret", "W\r");
    // While the call runs, the SysOp has replaced Bob by Carol in the file.
    modem->step("", 0, "", [this] {
        writeFile("QUAYSIDE.CFG",
                  "PORT:1\r\nBAUD:2400\r\nINIT:ATE0V1\r\nSTART:C:\\FILES\r\nBOOT:10\r\n"
                  "USER:Mary Jones secret 10\r\nUSER:Carol King key 1\r\n");
    });
    modem->ringAgain();
    // Bob was in the file before W, so his refusal shows that the reload took effect.
    modem->logOn("Bob Smith pw");
    modem->ringAgain();
    modem->logOn("Carol King key");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Bob Smith **\r\n\r\n\r\n\tSorry - you are not registered"));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Carol King ***\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                          "                           Quayside V2.30 - Main Menu"));
    // W hangs up, and the logoff hangs up once more.
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "AT", "ATA", "AT", "ATA", "AT"}));
    EXPECT_EQ(line->dtrDrops, 2 + 1 + 1 + 1);
}

// One broken config to find at W: a name for the test, the file's new text, and the error expected
// on the console.
struct BrokenReload {
    const char* name;
    std::string configAtW;  // "" removes the file
    std::string error;
};

class FailedReload : public SysopAndLocal, public ::testing::WithParamInterface<BrokenReload> {};

// A broken file at W keeps the users and rules loaded before: the SysOp can still log on
// (and fix the file), and the error is told on the console, not kept for an abort.
TEST_P(FailedReload, KeepsTheTablesLoadedBefore) {
    // A lower-case "w" is typed here, so the command letter must be accepted in either case.
    call("Mary Jones secret", "w\r");
    modem->step("", 0, "", [this] {
        // An empty configAtW deletes the file instead of writing an empty one, giving the
        // missing-file case.
        if (GetParam().configAtW.empty()) {
            std::remove((directory + "/QUAYSIDE.CFG").c_str());
        } else {
            writeFile("QUAYSIDE.CFG", GetParam().configAtW);
        }
    });
    modem->ringAgain();
    modem->logOn("Bob Smith pw");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    // report collects the console text; each error must follow the line "Config file error
    // occurred".
    EXPECT_THAT(report, HasSubstr("Config file error occurred\n" + GetParam().error + "\n"));
    EXPECT_THAT(report,
                HasSubstr("The W reload failed: the users and rules loaded before are kept\n"));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Bob Smith **\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                          "                           Quayside V2.30 - Main Menu"));
    // An empty abort report shows the failed reload did not end the run.
    EXPECT_EQ(std::string(abortReport()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedReload,
    ::testing::Values(BrokenReload{"FileGone", "", "Fatal File Error!"},
                      BrokenReload{"NoUsers", "PORT:1\r\nVIEW:3\r\n", "No Users Defined"},
                      // Saved half-way: one user "Sa" with no password.
                      BrokenReload{"CutInTheMiddleOfALine", "PORT:1\r\nBOOT:1\r\nUSER:Sa",
                                   "The last line has no line end: the "
                                   "file may be cut short"},
                      BrokenReload{"CutAfterAComment", "USER:Mary Jones secret 10\r\n# no",
                                   "The last line has no line end: the "
                                   "file may be cut short"},
                      BrokenReload{"NobodyReachesTheBootLevel", "USER:Bob Smith pw 2\r\n",
                                   "No user reaches the BOOT: level: "
                                   "nobody could reload again"}),
    [](const ::testing::TestParamInfo<BrokenReload>& paramInfo) {
        // The case's name becomes the test's name, so each name must be unique and usable as an
        // identifier.
        return std::string(paramInfo.param.name);
    });

// Bob's level is below the BOOT: level, so his W must neither reload nor hang up: there is only
// one ATA/AT pair.
TEST_F(SysopAndLocal, WBelowTheBootLevelDoesNothing) {
    modem->ring();
    modem->logOn("Bob Smith pw");
    modem->step("Select : ", 0, "W\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived, HasSubstr("Select : W\r\n\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "AT"}));
}

// A global counter, because countingShell is passed as a plain function pointer and cannot capture
// anything.
int shellRuns = 0;
int countingShell(const char*) {
    ++shellRuns;
    return 0;
}

// The local logon: a return at 2000 starts it, then the name, password and menu keys are typed,
// and the returns at 20000 and 24000 end the run.
TEST_F(SysopAndLocal, LocalLogonUsesTheScreenOnlyAndOpensTheShell) {
    shellRuns = 0;
    setShellRunner(countingShell);
    std::string menuRow;
    keyAt(2000, "\r");
    keyAt(4000, "mary jones secret\rS\rG\r\r");
    keyAt(20000, "\r");
    keyAt(24000, "\r");
    EXPECT_EQ(run(), 0);
    // Restores the default shell runner after run(), so later tests do not see the counting one.
    setShellRunner(nullptr);
    EXPECT_EQ(shellRuns, 1);
    EXPECT_EQ(line->sent, "ATE0V1\r");  // nothing of the local call went to the line
    // Only the init string reached the modem: no ATA, so no call was answered on the line.
    EXPECT_TRUE(modem->commands == Strings{"ATE0V1"});
}

TEST_F(SysopAndLocal, WaitingScreenTextsSitOnTheirRowsAndColumns) {
    std::string rows[6];
    keyAt(3000, "\r");
    keyAt(3500, "\r");
    // The rows are read at 2500, before the returns at 3000 and 3500 end the run while the waiting
    // screen is still showing.
    modem->step("", 2500, "", [&] {
        rows[0] = screenRow(10);
        rows[1] = screenRow(13);
        rows[2] = screenRow(14);
        rows[3] = screenRow(16);
        rows[4] = screenRow(17);
    });
    EXPECT_EQ(run(), 0);
    // Each expected row is the text after a fixed run of spaces, which checks its column as well
    // as its row.
    EXPECT_EQ(rows[0], std::string(31, ' ') + " Quayside - V2.30");
    EXPECT_EQ(rows[1], std::string(32, ' ') + "Waiting for Ring");
    EXPECT_EQ(rows[2], std::string(29, ' ') + " Ringback Not Enabled");
    EXPECT_EQ(rows[3], std::string(22, ' ') + "Press <RETURN> once for local logon");
    EXPECT_EQ(rows[4], std::string(21, ' ') + "Press <RETURN> twice to exit Quayside");
}

}  // namespace
