// Callers who try to hold the line, whole calls on the virtual clock: one who floods the
// dots and hangs up or stays silent, one who stops reading, one who sends a NUL every half
// second. Each is let go within the time-outs that apply, nothing of theirs reaches the
// modem's command interpreter, and the next caller's call is clean from its first dot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/host.h"
#include "serial/serial.h"
#include "support/caller_texts.h"
#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;

using Strings = std::vector<std::string>;

using callerTexts::goodbyePrompt;
using callerTexts::menu;

const std::string fiveLines = "\r\n\r\n\r\n\r\n\r\n";

// Bob's whole call as a caller sees it on a line nobody has troubled: the dots, no welcome
// file, the logon on one line, the menu, G, and no goodbye file between the blank lines.
const std::string cleanCall = "..........\r\n\r\n\x07" + std::string("\r\n") +
                              "\r\n    Enter First Name : Bob Smith **\r\n\r\n" + menu + "G\r\n" +
                              goodbyePrompt + "\r\n" + fiveLines + fiveLines;

// Every byte value, 4096 times over: 1 MiB.
std::string flood() {
    std::string bytes;
    bytes.reserve(256 * 4096);
    for (int round = 0; round < 4096; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// The longest the modem takes to be told AT again once the call has ended: the logoff's
// response wait, a DTR hang-up, the drain before the restart and a slack.
constexpr int64_t logoffMs = 2000 + 4000 + 1000 + drainLimitMs + 1000;
constexpr int64_t nameTimeoutMs = 60000;
// Ten dots half a second apart, then the drain before the name prompt.
constexpr int64_t dotsMs = 5000;
constexpr int64_t toPromptMs = dotsMs + drainLimitMs + 1000;

class HeldLine : public HostRun {
  protected:
    // Whatever the first caller did, the second is Bob, ringing when the modem is ready.
    void thenBobCalls() {
        modem->afterCommand("AT", 0, "", [this] { restartedAt = elapsedMs(); });
        modem->step("", 3000, "\r\nRING\r\n", [this] { bobFrom = modem->callerReceived.size(); });
        modem->logOn("Bob Smith pw");
        modem->logOff();
        stopAfterCall();
    }

    void expectTheLineLetGoAndBobsCallClean(int64_t heldFor) {
        ASSERT_GE(holdAt, 0) << "the caller never began to hold the line";
        ASSERT_GE(restartedAt, 0) << "the modem was never restarted";
        EXPECT_LE(restartedAt - holdAt, heldFor);
        // The first call's answer and restart, then Bob's: nothing the first caller sent.
        EXPECT_EQ(modemCommands(), (Strings{"ATE0V1", "ATA", "AT", "ATA", "AT"}));
        EXPECT_EQ(modem->callerReceived.substr(bobFrom), cleanCall);
        // The host echoes what its editors take, never the control bytes of a flood.
        for (char byte : modem->callerReceived) {
            const auto value = static_cast<unsigned char>(byte);
            const bool plain = (value >= 32 && value <= 126) || value == '\r' || value == '\n' ||
                               value == '\a' || value == '\b' || value == '\t';
            ASSERT_TRUE(plain) << "sent to a caller: byte " << static_cast<int>(value);
        }
    }

    // The lines a modem acts on: those that begin with AT. Output still queued for a caller
    // who stopped reading reaches the modem's command mode after the hang-up, as noise.
    Strings modemCommands() const {
        Strings acted;
        for (const std::string& command : modem->commands)
            if (command.rfind("AT", 0) == 0) acted.push_back(command);
        return acted;
    }

    int64_t holdAt = -1;
    int64_t restartedAt = -1;
    size_t bobFrom = 0;
};

// The flood waits in the line behind a full ring while the dots go out; the caller hangs
// up once the host has taken it all, as the virtual modem reports a caller's close only
// after the bytes sent before it.
TEST_F(HeldLine, FloodDuringTheDotsThenHangUp) {
    modem->ring();
    int64_t hungUpAt = -1;
    modem->step(".", 0, "", [&] {
        holdAt = elapsedMs();
        line->feed(flood());
        watcher = [&] {
            if (hungUpAt < 0 && line->waiting.empty()) {
                hungUpAt = elapsedMs();
                modem->callerHangsUp();
            }
        };
    });
    thenBobCalls();
    EXPECT_EQ(run(), 0);
    // The drain before the name prompt takes the flood; the carrier's loss ends the call,
    // and the line is free again a few seconds later.
    expectTheLineLetGoAndBobsCallClean(toPromptMs + 5000);
    EXPECT_LT(restartedAt - hungUpAt, 5000);
}

TEST_F(HeldLine, FloodDuringTheDotsThenSilence) {
    modem->ring();
    modem->step(".", 0, "", [this] {
        holdAt = elapsedMs();
        line->feed(flood());
    });
    modem->step("Enter First Name : ", 0, "");  // and nothing more
    thenBobCalls();
    EXPECT_EQ(run(), 0);
    // The drain before the name prompt takes the flood; the prompt's minute ends the call.
    expectTheLineLetGoAndBobsCallClean(toPromptMs + nameTimeoutMs + logoffMs);
    EXPECT_THAT(modem->callerReceived, HasSubstr("    Enter First Name : \r\n"));
}

// The menus stuck behind the unread ones are cut off with the call: none reaches Bob.
TEST_F(HeldLine, CallerWhoStopsReadingAtTheMenu) {
    modem->ring();
    modem->logOn("Mary Jones secret");
    modem->step("Select : ", 0, "", [this] {
        holdAt = elapsedMs();
        line->stalled = true;
        line->feed(std::string(40, '\r'));  // a menu for each, none of them read
    });
    watcher = [this] {
        if (line->stalled && line->dtrDrops > 0) line->stalled = false;  // the caller is gone
    };
    thenBobCalls();
    EXPECT_EQ(run(), 0);
    expectTheLineLetGoAndBobsCallClean(outputStallLimitMs + logoffMs);
}

// Bytes the editor ignores restart no time-out, and a drain ends however they keep coming.
TEST_F(HeldLine, NulEveryHalfSecondFromTheDotsOn) {
    modem->ring();
    modem->step(".", 0, "", [this] {
        holdAt = elapsedMs();
        watcher = [this] {
            const bool firstCall = modem->connected && restartedAt < 0;
            if (firstCall && (elapsedMs() - holdAt) % 500 == 0) line->feed(std::string(1, '\0'));
        };
    });
    modem->step("Enter First Name : ", 0, "");
    thenBobCalls();
    EXPECT_EQ(run(), 0);
    expectTheLineLetGoAndBobsCallClean(toPromptMs + nameTimeoutMs + logoffMs);
}

}  // namespace
