// The caller log over whole calls on the virtual clock: every event of a call in order,
// with the caller named once logged on, the reason each call ended, and no password.
#include "session/caller_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/time/deadline.h"
#include "serial/serial.h"
#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CallerLog : public HostRun {
  protected:
    void SetUp() override {
        HostRun::SetUp();
        logPath = directory + ".log";  // beside the BBS, out of the file area
        std::string error;
        ASSERT_TRUE(callerLogOpen(logPath.c_str(), error)) << error;
    }
    void TearDown() override {
        callerLogClose();
        unlink(logPath.c_str());
        HostRun::TearDown();
    }

    // The log's lines without their time stamps ("YYYY-MM-DD HH:MM:SS ").
    std::vector<std::string> events() {
        std::ifstream in(logPath);
        std::vector<std::string> lines;
        for (std::string entry; std::getline(in, entry);)
            lines.push_back(entry.size() > 20 ? entry.substr(20) : entry);
        return lines;
    }
    std::string wholeLog() {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string logPath;
};

TEST_F(CallerLog, RefusedAndAcceptedCallsInOrderWithoutThePassword) {
    modem->ring();
    modem->logOn("Mary Jones wrongpw");
    modem->afterCommand("AT", 3000, "");
    modem->ring();
    modem->logOn("mary jones secret");
    modem->step("Select : ", 0, "V\r");
    modem->step("Continue...", 0, "\r");
    modem->step("Select : ", 0, "t NOTES.TXT\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(events(), (std::vector<std::string>{
                            "COM1 [-] host started",
                            "COM1 [-] call answered: CONNECT 2400",
                            "COM1 [-] logon refused: Mary Jones (wrong password)",
                            "COM1 [-] hang-up: logon failed",
                            "COM1 [-] call answered: CONNECT 2400",
                            "COM1 [Mary Jones] logon accepted: mary jones",
                            "COM1 [Mary Jones] command: V",
                            "COM1 [Mary Jones] command: t NOTES.TXT",
                            "COM1 [Mary Jones] command: G",
                            "COM1 [Mary Jones] hang-up: goodbye (G)",
                            "LOCAL [-] local logon at the keyboard",
                            "LOCAL [-] local logoff: stop at the keyboard",
                            "COM1 [-] host stopped",
                        }));
    std::string log = wholeLog();
    EXPECT_THAT(log, Not(HasSubstr("wrongpw")));
    EXPECT_THAT(log, Not(HasSubstr("secret")));
}

// The caller of one call is not named on the next: its answer and refused logon are
// nobody's until a logon succeeds.
TEST_F(CallerLog, NextCallNamesNobodyUntilItsLogon) {
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->logOff();
    modem->ringAgain();
    modem->logOn("Bob Smith wrongpw");
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(events(), (std::vector<std::string>{
                            "COM1 [-] host started",
                            "COM1 [-] call answered: CONNECT 2400",
                            "COM1 [Mary Jones] logon accepted: Mary Jones",
                            "COM1 [Mary Jones] command: G",
                            "COM1 [Mary Jones] hang-up: goodbye (G)",
                            "COM1 [-] call answered: CONNECT 2400",
                            "COM1 [-] logon refused: Bob Smith (wrong password)",
                            "COM1 [-] hang-up: logon failed",
                            "LOCAL [-] local logon at the keyboard",
                            "LOCAL [-] local logoff: stop at the keyboard",
                            "COM1 [-] host stopped",
                        }));
}

TEST_F(CallerLog, StartUpSweepsAwayUploadFilesLeftByAKilledHost) {
    const std::string leftOver = directory + "/FILES/.upload-k1ll3d";
    std::ofstream(leftOver) << "blocks of an upload cut off";
    keyAt(1000, "\r\r");  // the operator stops the host
    EXPECT_EQ(run(), 0);

    EXPECT_NE(access(leftOver.c_str(), F_OK), 0);
    std::vector<std::string> lines = events();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "COM1 [-] host started");
    EXPECT_EQ(lines[1], "COM1 [-] stale upload file removed: " + leftOver);
}

struct EndCase {
    const char* name;
    std::function<void(ScriptedModem&)> script;  // after the logon, at the menu
    const char* lastEvent;                       // the call's last line in the log
};

class CallEnd : public CallerLog, public ::testing::WithParamInterface<EndCase> {};

TEST_P(CallEnd, TheHangUpGivesItsReason) {
    modem->ring();
    modem->logOn("Mary Jones secret");
    GetParam().script(*modem);
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    std::vector<std::string> lines = events();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], GetParam().lastEvent);
}

const EndCase endCases[] = {
    {"Goodbye",
     [](ScriptedModem& m) {
         m.step("Select : ", 0, "g\r");
         m.step("Quayside?  ", 0, "\r");
     },
     "COM1 [Mary Jones] hang-up: goodbye (G)"},
    {"ReturnFromGoodbyeThenTimeOut",
     [](ScriptedModem& m) {
         m.step("Select : ", 0, "G\r");
         m.step("Quayside?  ", 0, "R\r");  // back to the menu, then silence
     },
     "COM1 [Mary Jones] hang-up: time-out"},
    {"CarrierLost",
     [](ScriptedModem& m) { m.step("Select : ", 0, "", [&m] { m.callerHangsUp(); }); },
     "COM1 [Mary Jones] hang-up: carrier lost"},
    // A drop inside the goodbye comment is a lost carrier like any other, not a goodbye.
    {"CarrierLostInTheGoodbyeComment",
     [](ScriptedModem& m) {
         m.step("Select : ", 0, "G\r");
         m.step("Quayside?  ", 0, "Y\r");
         m.step(" 1[", 0, "", [&m] { m.callerHangsUp(); });
     },
     "COM1 [Mary Jones] hang-up: carrier lost"},
    {"Reload",
     [](ScriptedModem& m) {
         m.step("Select : ", 0, "W\r");
         m.step("Quayside?  ", 0, "\r");
     },
     "COM1 [Mary Jones] hang-up: log off and reload (W)"},
};

INSTANTIATE_TEST_SUITE_P(Reasons, CallEnd, ::testing::ValuesIn(endCases),
                         [](const ::testing::TestParamInfo<EndCase>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

// A caller who stops reading and goes quiet at the menu: output waits unread in the ring,
// and the stall limit counts from then, not from when the host next has to send.
TEST_F(CallerLog, SilentCallerWhoStopsReadingIsLetGoAfterTheStallLimit) {
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->step("Select : ", 0, "X\r");  // expert mode: a menu short enough for the ring
    int64_t stalledAt = -1;
    int64_t hungUpAt = -1;
    modem->step("(? for Help) : ", 0, "", [&] {
        stalledAt = elapsedMs();
        line->stalled = true;
        line->feed("\r");  // one more menu, never read
    });
    watcher = [&] {
        if (line->stalled && line->dtrDrops > 0) {
            hungUpAt = elapsedMs();
            line->stalled = false;  // the caller is gone
        }
    };
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    ASSERT_GE(stalledAt, 0);
    ASSERT_GE(hungUpAt, 0) << "never hung up";
    EXPECT_GE(hungUpAt - stalledAt, outputStallLimitMs);
    EXPECT_LE(hungUpAt - stalledAt, outputStallLimitMs + 1000);
    std::vector<std::string> lines = events();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "COM1 [Mary Jones] hang-up: caller stopped reading");
}

TEST_F(CallerLog, StopDuringACallIsTheHangUpsReason) {
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->step("Select : ", 500, "", [] { requestStop(); });
    EXPECT_EQ(run(), 0);
    std::vector<std::string> lines = events();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "COM1 [Mary Jones] hang-up: host stopping");
    EXPECT_EQ(lines.back(), "COM1 [-] host stopped");
}

}  // namespace
