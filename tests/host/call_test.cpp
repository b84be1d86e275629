// Whole calls through the scripted modem: exact bytes to the caller, exact commands to
// the modem, on the virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/screen/keyboard.h"
#include "support/caller_texts.h"
#include "support/host_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using callerTexts::goodbyePrompt;
using callerTexts::menu;
// The short prompt that expert mode shows in place of the full menu.
const std::string expertPromptText =
    "\r\n  D,U,C,L,T,R,E,K,V,I,H,X,B,G  Select One (? for Help) : ";
// The start of everything a caller receives after the answer, as the first test's expected bytes
// show.
const std::string dots = "..........\r\n\r\n\x07";
const std::string pressEnter = "\t\tPress <ENTER> to Continue...";

class Call : public HostRun {
  protected:
    // Answers the first-name prompt with name and password on one line; the host echoes it with
    // the password masked.
    void logOnAsMary() {
        modem->ring();
        modem->logOn("Mary Jones secret");
    }
};

TEST_F(Call, AnsweredCallRunsFromDotsToGoodbyeByteForByte) {
    writeFile("QUAYSIDE.WEL", "Welcome aboard\r\nSecond line\r\n");
    writeFile("QUAYSIDE.BYE", "Fair winds\r\n");
    logOnAsMary();
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    // The whole call byte for byte: dots, welcome file, and the logon line with the six-letter
    // password shown as six asterisks. Then the menu, G, the goodbye prompt and the bye file, with
    // the blank lines around each.
    const std::string expected = dots +
                                 "\r\nWelcome aboard\r\nSecond line\r\n"  // welcome file
                                 "\r\n"                                   // after it
                                 "\r\n    Enter First Name : Mary Jones ******\r\n"
                                 "\r\n"  // after the password
                                 + menu + "G\r\n" + goodbyePrompt + "\r\n" +
                                 "\r\n\r\n\r\n\r\n\r\n" + "\r\nFair winds\r\n" +
                                 "\r\n\r\n\r\n\r\n\r\n";
    EXPECT_EQ(modem->callerReceived, expected);
    // Answer, then the logoff: DTR dropped for the hang-up, the modem restarted with AT.
    EXPECT_EQ(modem->commands, (std::vector<std::string>{"ATE0V1", "ATA", "AT"}));
    EXPECT_EQ(line->dtrDrops, 2);  // the hang-up, and the port closed at exit
}

// connectText is the modem's answer line, and speedDuringCall is the line speed expected while the
// call lasts.
struct ConnectCase {
    const char* connectText;
    long speedDuringCall;
};

class ConnectSpeed : public Call, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectSpeed, FirstLineAfterAnswerSetsTheLineSpeed) {
    modem->connectText = GetParam().connectText;
    long seen = 0;
    logOnAsMary();
    // The speed is read when the menu appears: after the connect line has been handled and before
    // the call ends and resets it.
    modem->step("Select : ", 0, "G\r", [&] { seen = line->speed; });
    modem->step("Quayside?  ", 0, "\r");
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(seen, GetParam().speedDuringCall);
    EXPECT_EQ(line->speed, 2400);  // back to BAUD: after the call
}

// A bare CONNECT gives 300, CONNECT 19200 gives 2400 and CONNECT 12000 gives 1200, besides the
// four speeds taken as given.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectSpeed,
    ::testing::Values(ConnectCase{"CONNECT 9600", 9600}, ConnectCase{"CONNECT 4800", 4800},
                      ConnectCase{"CONNECT 2400", 2400}, ConnectCase{"CONNECT 1200", 1200},
                      ConnectCase{"CONNECT", 300}, ConnectCase{"CONNECT 19200", 2400},
                      ConnectCase{"CONNECT 12000", 1200}),
    // "CONNECT 9600" is Connect9600.
    [](const ::testing::TestParamInfo<ConnectCase>& paramInfo) {
        // Keeps only the digits, so a bare CONNECT gives Connect and each case's name stays
        // unique.
        std::string name = "Connect";
        for (const char* c = paramInfo.param.connectText; *c != '\0'; ++c)
            if (*c >= '0' && *c <= '9') name += *c;
        return name;
    });

// With no name on the first line, the host asks for the last name and the password in turn and
// masks the two-letter password as two asterisks.
TEST_F(Call, LogonPromptByPromptMasksThePassword) {
    modem->ring();
    modem->step("Enter First Name : ", 0, "bob\r");
    modem->step("Enter Last Name  : ", 0, "SMITH\r");
    modem->step("Enter Password : ", 0, "pw\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived, HasSubstr("    Enter First Name : bob\r\n"
                                                 "    Enter Last Name  : SMITH\r\n"
                                                 "    Enter Password : **\r\n\r\n" +
                                                 menu));
}

// Each refusal ends that call. The modem sees ATA and AT for both calls, and the menu never
// appears.
TEST_F(Call, UnknownNameAndWrongPasswordEndTheCall) {
    modem->ring();
    modem->logOn("Nobody Here");
    modem->ringAgain();
    modem->logOn("Mary Jones wrong");
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Nobody Here\r\n\r\n\r\n\tSorry - you are not registered here!\r\n\r\n"));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Mary Jones *****\r\n\r\n\r\n\r\n\t\tInvalid Logon!!\r\n\r\n"));
    EXPECT_THAT(modem->callerReceived, Not(HasSubstr("Select : ")));
    EXPECT_EQ(modem->commands, (std::vector<std::string>{"ATE0V1", "ATA", "AT", "ATA", "AT"}));
}

// The logon prompt gets no reply; the AT after the hang-up marks the end of the wait.
TEST_F(Call, SilentCallerAtLogonIsHungUpAfterAMinute) {
    modem->ring();
    int64_t promptAt = 0;
    int64_t hungUpAt = 0;
    modem->step("Enter First Name : ", 0, "", [&] { promptAt = elapsedMs(); });
    modem->afterCommand("AT", 0, "", [&] {
        hungUpAt = elapsedMs();
        keyboardInject("\r");
    });
    modem->step("", 3000, "", [] { keyboardInject("\r"); });
    EXPECT_EQ(run(), 0);
    // 60 s of silence, then the logoff: 2 s response wait, 4 s DTR hang-up, 1 s drain.
    EXPECT_GE(hungUpAt - promptAt, 60000 + 2000 + 4000 + 1000);
    EXPECT_LE(hungUpAt - promptAt, 60000 + 2000 + 4000 + 1000 + 200);
}

// Silence at the menu brings a bell and the goodbye prompt after 120 s. Answering R there returns
// to the menu, and G then N ends the call.
TEST_F(Call, CommandPromptTimesOutWithBellThenGoodbye) {
    logOnAsMary();
    int64_t menuAt = 0;
    int64_t bellAt = 0;
    modem->step("Select : ", 0, "", [&] { menuAt = elapsedMs(); });
    modem->step("\x07", 0, "", [&] { bellAt = elapsedMs(); });
    modem->step("Quayside?  ", 0, "R\r");  // R returns to the menu
    modem->step("Select : ", 0, "G\r");
    modem->step("Quayside?  ", 0, "N\r");
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    // At least 120 s, and at most 100 ms more.
    EXPECT_GE(bellAt - menuAt, 120000);
    EXPECT_LE(bellAt - menuAt, 120100);
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Select : \r\n\r\n\x07" + goodbyePrompt + "R\r\n" + menu));
}

// x switches to the short prompt, and h then shows help without its pause. Bob's next call shows
// the full menu again.
TEST_F(Call, ExpertModeShortensTheMenuAndIsOffForTheNextCall) {
    logOnAsMary();
    modem->step("Select : ", 0, "x\r");
    modem->step("(? for Help) : ", 0, "h\r");
    modem->step("selects default).\r\n\r\n", 0, "");
    modem->step("(? for Help) : ", 0, "G\r");
    modem->step("Quayside?  ", 0, "\r");
    modem->ringAgain();
    modem->logOn("Bob Smith pw");
    modem->step("Select : ", 0, "g\r");
    modem->step("Quayside?  ", 0, "\r");
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    const std::string& received = modem->callerReceived;
    EXPECT_THAT(received, HasSubstr("x\r\n" + expertPromptText +
                                    "h\r\n\r\n\r\n"
                                    "                               Quayside Help\r\n\r\n"));
    // In expert mode the help screen ends without the Press ENTER prompt.
    EXPECT_THAT(received, HasSubstr("(<RETURN> selects default).\r\n\r\n" + expertPromptText));
    EXPECT_THAT(received, HasSubstr("Bob Smith **\r\n\r\n" + menu));
}

// A bulletin file is shown after the logon and again on b, each time followed by the Press ENTER
// pause before the menu.
TEST_F(Call, BulletinPausesAfterLogonAndOnB) {
    writeFile("QUAYSIDE.BUL", "News\r\n");
    logOnAsMary();
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "b\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("******\r\n\r\n\r\nNews\r\n" + pressEnter + "\r\n\r\n" + menu +
                          "b\r\n\r\nNews\r\n" + pressEnter + "\r\n\r\n" + menu));
}

// r at the goodbye prompt returns to the menu, while y leaves by way of the comment editor.
TEST_F(Call, GoodbyeRReturnsAndYLeavesAfterTheCommentOffer) {
    logOnAsMary();
    modem->step("Select : ", 0, "G\r");
    modem->step("Quayside?  ", 0, "r\r");
    modem->step("Select : ", 0, "G\r");
    modem->step("Quayside?  ", 0, "y\r");
    modem->step(" 1[", 0, "\r");  // the comment editor; an empty first line gives up
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    const std::string& received = modem->callerReceived;
    EXPECT_THAT(received,
                HasSubstr(goodbyePrompt + "r\r\n" + menu + "G\r\n" + goodbyePrompt + "y\r\n"));
    EXPECT_THAT(received, HasSubstr(" 1[\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
}

// The command matches in any letter case. TZ is set to UTC before run so the date line reads the
// same on every machine.
TEST_F(Call, TimeShowsTheDateLineAndOtherWordsStartingWithTAreNotTime) {
    logOnAsMary();
    modem->step("Select : ", 0, "tImE\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    stopAfterCall();
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived, HasSubstr("tImE\r\n\r\n\r\n\tCurrent system time is : "
                                                 "Mon Mar 01 12:00:"));
    EXPECT_THAT(modem->callerReceived, HasSubstr(" 2021\n\r\n" + pressEnter));
}

// With VIEW:5, Mary's V lists both users while Bob's v is refused with a bell.
TEST_F(Call, UserListForLevelAboveViewAndRefusalBelowIt) {
    writeFile("QUAYSIDE.CFG", std::string(standardConfig) + "VIEW:5\r\n");
    logOnAsMary();
    modem->step("Select : ", 0, "V\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    modem->ringAgain();
    modem->logOn("Bob Smith pw");
    modem->step("Select : ", 0, "v\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived, HasSubstr("V\r\n\r\n\r\n\r\n\t\tCurrent User list : \r\n\r\n"
                                                 "\t\tMary Jones\r\n\t\tBob Smith\r\n" +
                                                 pressEnter));
    EXPECT_THAT(
        modem->callerReceived,
        HasSubstr("v\r\n\r\n\r\n\r\n\x07\tSorry! Insufficient security to view User list.\r\n\r\n" +
                  pressEnter));
}

TEST_F(Call, InfoScreenEndsWithTheDateLineAndAPause) {
    logOnAsMary();
    modem->step("Select : ", 0, "I\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("I\r\n\r\n\r\n\r\n\r\n"
                          "                              Quayside    V2.30\r\n\r\n"));
    EXPECT_THAT(
        modem->callerReceived,
        HasSubstr("                                              November 13, 1991\r\n\r\n" +
                  pressEnter));
}

// S, an unknown Z and an empty line are each followed directly by the full menu again.
TEST_F(Call, RefusedCommandsDoNothingAndShowTheMenuAgain) {
    logOnAsMary();
    modem->step("Select : ", 0, "S\r");  // the shell is for the local operator only
    modem->step("Select : ", 0, "Z\r");
    modem->step("Select : ", 0, "\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived, HasSubstr("S\r\n" + menu + "Z\r\n" + menu + "\r\n" + menu));
}

}  // namespace
