// Callers who leave, stall or trickle, and a host told to stop: on the virtual clock, every
// wait ends when the carrier drops, the line is free again within seconds, and nothing a
// caller typed reaches the modem's command interpreter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/screen/keyboard.h"
#include "serial/serial.h"
#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using Strings = std::vector<std::string>;

struct DropCase {
    const char* name;
    std::string bulletin;                                    // QUAYSIDE.BUL, "" for none
    std::vector<std::pair<std::string, std::string>> typed;  // prompt, then the answer
    std::string dropAt;  // the caller hangs up once this has arrived
};

class DroppedCall : public HostRun, public ::testing::WithParamInterface<DropCase> {};

// The caller hangs up at a prompt; a second caller rings a tenth of a second later.
TEST_P(DroppedCall, FreesTheLineAtOnceAndAnswersTheNextCaller) {
    const DropCase& drop = GetParam();
    if (!drop.bulletin.empty()) writeFile("QUAYSIDE.BUL", drop.bulletin);
    modem->ring();
    for (const auto& [prompt, answer] : drop.typed)
        modem->step(prompt, 0, answer);
    int64_t droppedAt = -1;
    size_t receivedAtDrop = 0;
    size_t commandsAtDrop = 0;
    modem->step(drop.dropAt, 0, "", [&] {
        droppedAt = elapsedMs();
        receivedAtDrop = modem->callerReceived.size();
        commandsAtDrop = modem->commands.size();
        modem->callerHangsUp();
        line->feed("yyyATQ1\r");  // typed just before the drop, still in the ring
    });
    modem->step("", 100, "\r\nRING\r\n");
    int64_t firstDotAt = -1;
    watcher = [&] {
        if (firstDotAt < 0 && droppedAt >= 0 &&
            modem->callerReceived.find('.', receivedAtDrop) != std::string::npos) {
            firstDotAt = elapsedMs();
        }
    };
    modem->logOn("Bob Smith pw");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    ASSERT_GE(droppedAt, 0);
    EXPECT_LT(firstDotAt - droppedAt, 5000) << "the next caller waited too long";
    // Nothing went toward the gone caller: from the drop on, the modem saw only the
    // restart and the next call's answer, never the goodbye or an echo.
    const Strings after(modem->commands.begin() + static_cast<long>(commandsAtDrop),
                        modem->commands.end());
    EXPECT_EQ(after, (Strings{"AT", "ATA", "AT"}));
}

const std::pair<std::string, std::string> logOn = {"Enter First Name : ", "Mary Jones secret\r"};

INSTANTIATE_TEST_SUITE_P(
    Prompts, DroppedCall,
    ::testing::Values(DropCase{"AtTheFirstName", "", {}, "Enter First Name : "},
                      DropCase{
                          "AtThePassword",
                          "",
                          {{"Enter First Name : ", "Mary\r"}, {"Enter Last Name  : ", "Jones\r"}},
                          "Enter Password : "},
                      DropCase{"AtTheMenu", "", {logOn}, "Select : "},
                      DropCase{"AtTheBulletinPause", "News\r\n", {logOn}, "Continue..."},
                      DropCase{"AtTheGoodbye", "", {logOn, {"Select : ", "G\r"}}, "Quayside?  "},
                      DropCase{"InTheGoodbyeComment",
                               "",
                               {logOn, {"Select : ", "G\r"}, {"Quayside?  ", "Y\r"}},
                               " 1["},
                      DropCase{"InTheMessageEditor",
                               "",
                               {logOn,
                                {"Select : ", "E\r"},
                                {"Select One : ", "p\r"},
                                {"Send message to : ", "bob smith\r"}},
                               " 1["}),
    [](const ::testing::TestParamInfo<DropCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

class LineTrouble : public HostRun {
  protected:
    void logOnAsMary() {
        modem->ring();
        modem->logOn("Mary Jones secret");
    }
};

// Bytes the line editor ignores restart no time-out, and a drain ends after a few seconds
// however the bytes keep coming: a NUL every half second cannot hold the line.
TEST_F(LineTrouble, NulTrickleHoldsNoPrompt) {
    modem->ring();
    int64_t promptAt = -1;
    int64_t restartAt = -1;
    modem->step("", 3000, "", [&] {
        watcher = [&] {
            if (elapsedMs() % 500 == 0 && modem->connected) line->feed(std::string(1, '\0'));
            if (promptAt < 0 &&
                modem->callerReceived.find("Enter First Name : ") != std::string::npos) {
                promptAt = elapsedMs();
            }
        };
    });
    modem->afterCommand("AT", 1500, "", [&] {
        restartAt = elapsedMs() - 1500;
        watcher = nullptr;
        keyboardInject("\r");
    });
    modem->step("", 3000, "", [] { keyboardInject("\r"); });
    EXPECT_EQ(run(), 0);
    ASSERT_GE(promptAt, 0) << "the name prompt never came";
    EXPECT_LT(promptAt, 2000 + 5000 + drainLimitMs + 1000);  // dots, then a bounded drain
    // The prompt's minute, then the logoff: the response wait, held by the trickle no
    // longer than a drain, 4 s of DTR hang-up, a quiet second.
    EXPECT_LT(restartAt - promptAt, 60000 + 2000 + drainLimitMs + 4000 + 2000);
}

// A caller who stops reading: the menu cannot be sent, and after the stall limit the host
// hangs up by DTR and serves the next caller.
TEST_F(LineTrouble, CallerWhoStopsReadingIsHungUp) {
    logOnAsMary();
    int64_t stalledAt = -1;
    modem->step("Select : ", 0, "", [&] {
        stalledAt = elapsedMs();
        line->stalled = true;
        line->feed(std::string(40, '\r'));  // a menu for each, none of them read
    });
    modem->step("", outputStallLimitMs + 1000, "", [&] {
        EXPECT_EQ(line->dtrDrops, 1) << "not hung up after the stall limit";
        line->stalled = false;
    });
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    // The unread menus were cut off with the call; no goodbye was queued behind them.
    EXPECT_GT(stalledAt, 0);
    EXPECT_EQ(modem->commands.back(), "AT");
    for (const std::string& command : modem->commands)
        EXPECT_THAT(command, Not(HasSubstr("Leave a comment")));
}

// A caller who rang and left before the host answered: ATA finds no carrier, no call runs.
TEST_F(LineTrouble, AnswerWithoutConnectIsNoCall) {
    modem->connectText = "NO CARRIER";
    modem->ring();
    modem->afterCommand("ATA", 2000, "", [this] { keyboardInject("\r"); });
    modem->step("", 3000, "", [] { keyboardInject("\r"); });
    writeFile("QUAYSIDE.CFG", std::string(standardConfig) + "USER:No Password\r\n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem->callerReceived, "");
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA"}));
}

// A stop request (SIGTERM) at the menu: no goodbye, no modem restart, DTR dropped by the
// port's close, and the host is gone at once.
TEST_F(LineTrouble, StopDuringACallEndsItAtOnce) {
    logOnAsMary();
    int64_t stoppedAt = -1;
    modem->step("Select : ", 500, "", [&] {
        stoppedAt = elapsedMs();
        requestStop();
    });
    EXPECT_EQ(run(), 0);
    EXPECT_LT(elapsedMs() - stoppedAt, 100);
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA"}));
    EXPECT_THAT(modem->callerReceived, Not(HasSubstr("Leave a comment")));
    EXPECT_FALSE(line->dtr);
}

// While the operator is logged on at the console, a RING on the line is not their typing;
// the caller is answered once the local session ends.
TEST_F(LineTrouble, RingDuringALocalSessionIsNotTheOperatorsInput) {
    keyAt(1500, "\r");  // local logon
    // The line rings at the name prompt, and again six seconds later, as a modem does.
    modem->step("", 2500, "\r\nRING\r\n");
    modem->step("", 6000, "\r\nRING\r\n");
    keyAt(3000, "Mary Jones secret\r");
    bool menuShown = false;
    watcher = [&] {
        for (int row = 0; row < 25 && !menuShown; ++row)
            menuShown = screenRow(row).find("Select : ") != std::string::npos;
    };
    keyAt(6000, "V\r");
    keyAt(7000, "\r");  // the user list's pause
    keyAt(9000, "G\r");
    keyAt(10000, "N\r");
    modem->afterCommand("ATA", 0, "");
    modem->logOn("Bob Smith pw");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(menuShown) << "the RING was taken as the operator's typing";
    EXPECT_EQ(modem->commands, (Strings{"ATE0V1", "ATA", "AT"}));
    EXPECT_THAT(modem->callerReceived, HasSubstr("Bob Smith **"));
}

}  // namespace
