// The modem's side of a run: reset and initialisation series, the logoff's hang-up and
// restart, ringback, and the failures that abort the host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/screen/keyboard.h"
#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;

using Strings = std::vector<std::string>;

class ModemSequence : public HostRun {
  protected:
    void stopAt(int64_t atMs) {
        keyAt(atMs, "\r");
        keyAt(atMs + 3000, "\r");
    }
    void config(const std::string& extra) { writeFile("QUAYSIDE.CFG", standardConfig + extra); }
};

TEST_F(ModemSequence, ResetThenInitAndDebugLinesOnTheConsole) {
    config("RESET:ATZ\r\nDBUG\r\n");
    modem->firstReplies["ATZ"] = {"ERROR"};
    stopAt(9000);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem->commands, (Strings{"ATZ", "ATZ", "ATE0V1"}));
    EXPECT_THAT(report, HasSubstr("Debug ON\n"));
    EXPECT_THAT(report,
                HasSubstr("Reset attempt #1\tResponse:ERROR\nReset attempt #2\tResponse:OK\n"
                          "Init. attempt #1\tResponse:OK\n"));
}

TEST_F(ModemSequence, ResetNeverAnsweredAborts) {
    config("RESET:ATZ\r\n");
    modem->replies["ATZ"] = "ERROR";
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(modem->commands, (Strings{"ATZ", "ATZ", "ATZ"}));
    EXPECT_EQ(std::string(abortReport()),
              "\n\n\nQuayside Execution Aborted!\n\nError in modem reset command string\n\n\n");
    EXPECT_FALSE(line->started);  // the port was closed
}

TEST_F(ModemSequence, InitFallsBackToSlowSendingThenAborts) {
    config("DBUG\r\n");
    modem->replies["ATE0V1"] = "";
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(modem->commands, Strings(6, "ATE0V1"));
    EXPECT_THAT(report, HasSubstr("Init. attempt #3\tResponse:\nInit. attempt #S1\tResponse:\n"));
    EXPECT_EQ(std::string(abortReport()),
              "\n\n\nQuayside Execution Aborted!\n\nError in modem init command string\n\n\n");
}

TEST_F(ModemSequence, SlowInitSeriesCanSucceed) {
    modem->firstReplies["ATE0V1"] = {"", "", ""};
    stopAt(30000);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem->commands, Strings(4, "ATE0V1"));
    // The fourth attempt went out a character every 50 ms.
    EXPECT_EQ(line->sent, "ATE0V1\rATE0V1\rATE0V1\rATE0V1\r");
}

TEST_F(ModemSequence, FailedPortOpenAborts) {
    failOpen = true;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(std::string(abortReport()),
              "\n\n\nQuayside Execution Aborted!\n\nFailed to open COM1\n\n\n"
              "COM1: refused by the test\n");
}

TEST_F(ModemSequence, HangupStringIsSentAfterTheEscapeTwiceWhenTheLineWasSilent) {
    config("HANGUP:ATH0\r\n");
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "ATH0", "ATH0", "AT"}));
    EXPECT_EQ(modem->escapes, 1);
    const std::string& sent = line->sent;
    EXPECT_EQ(sent.substr(sent.size() - 19), "+++ATH0\r+++ATH0\rAT\r");
    EXPECT_EQ(line->dtrDrops, 1);  // only when the port closed at exit
}

TEST_F(ModemSequence, HangupStringOnceWhenTheCallerSaidSomethingLast) {
    config("HANGUP:ATH0\r\n");
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->logOff();
    modem->step("\r\n\r\n\r\n\r\n\r\n", 3500, "bye");  // typed while the goodbye ends
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "ATH0", "AT"}));
}

TEST_F(ModemSequence, DtrDropHoldsTwoSecondsEachWay) {
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->logOff();
    int64_t restartAt = -1;
    modem->afterCommand("AT", 0, "", [&] { restartAt = elapsedMs(); });
    modem->step("", 1500, "", [] { keyboardInject("\r"); });
    modem->step("", 3000, "", [] { keyboardInject("\r"); });
    int64_t droppedAt = -1;
    int64_t raisedAt = -1;
    bool wasDtr = false;
    watcher = [&]() {
        if (wasDtr && !line->dtr && droppedAt < 0) droppedAt = elapsedMs();
        if (!wasDtr && line->dtr && droppedAt >= 0 && raisedAt < 0) raisedAt = elapsedMs();
        wasDtr = line->dtr;
    };
    EXPECT_EQ(run(), 0);
    EXPECT_NEAR(static_cast<double>(raisedAt - droppedAt), 2000,
                2);  // expires at the first reading past it
    // Then two seconds more with DTR up, a second of quiet, and the restart.
    EXPECT_GE(restartAt - raisedAt, 3000);
    EXPECT_LE(restartAt - raisedAt, 3200);
}

TEST_F(ModemSequence, ModemThatWillNotRestartAbortsAfterTheCall) {
    modem->replies["AT"] = "";
    modem->replies["ATE0V1"] = "";
    modem->firstReplies["ATE0V1"] = {"OK"};  // only at start-up
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->logOff();
    EXPECT_EQ(run(), 1);
    // Three tries of AT, then the start-up's initialisation, both series, before giving up.
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "AT", "AT", "AT", "ATE0V1", "ATE0V1",
                                        "ATE0V1", "ATE0V1", "ATE0V1", "ATE0V1"}));
    EXPECT_EQ(std::string(abortReport()),
              "\n\n\nQuayside Execution Aborted!\n\nModem would not restart\n\n\n");
}

// A modem whose settings changed during the call (quiet mode, say) answers AT with nothing;
// initialised again as at start-up, it serves the next call.
TEST_F(ModemSequence, ModemThatIgnoresATIsInitialisedAgainAfterTheCall) {
    config("RESET:ATZ\r\n");
    modem->replies["AT"] = "";
    modem->step("", 5000, "\r\nRING\r\n");  // once the start-up's two series are done
    modem->afterCommand("ATA", 0, "");
    modem->logOn("Mary Jones secret");
    modem->logOff();
    modem->afterCommand("ATE0V1", 3000, "\r\nRING\r\n");
    modem->afterCommand("ATA", 0, "");
    modem->logOn("Bob Smith pw");
    modem->logOff();
    modem->afterCommand("ATE0V1", 1500, "", [] { keyboardInject("\r"); });
    modem->step("", 3000, "", [] { keyboardInject("\r"); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem->commands, (Strings{"ATZ", "ATE0V1", "ATA", "AT", "AT", "AT", "ATZ", "ATE0V1",
                                        "ATA", "AT", "AT", "AT", "ATZ", "ATE0V1"}));
}

TEST_F(ModemSequence, RingbackAnswersTheSecondCallOnly) {
    config("RINGBACK:Y\r\n");
    std::string waitingRow;
    modem->ring();  // first call: two rings
    modem->step("", 3000, "\r\nRING\r\n", [&] { waitingRow = screenRow(13); });
    modem->step("", 20000, "\r\nRING\r\n");  // the caller calls again
    modem->logOn("Mary Jones secret");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(waitingRow, std::string(30, ' ') + "Waiting for Ringback");
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "AT"}));
}

TEST_F(ModemSequence, RingbackGivesUpAfterSixtySecondsAndKeepsWaiting) {
    config("RINGBACK:Y\r\n");
    std::string rowAfter;
    modem->ring();
    modem->step("", 63000, "", [&] { rowAfter = screenRow(13); });
    modem->step("", 0, "\r\nRING\r\n");      // a new first ring: ringback starts over
    modem->step("", 30000, "\r\nRING\r\n");  // and its ringback is answered
    modem->logOn("Mary Jones secret");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(rowAfter, std::string(32, ' ') + "Waiting for Ring");
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "AT"}));
}

}  // namespace
