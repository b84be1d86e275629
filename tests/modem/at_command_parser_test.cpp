// The AT command interpreter: command lines in, echo, results and actions out.
#include <gtest/gtest.h>

#include "modem/modem.h"

namespace {

// One command-line scenario: the bytes typed, whether echo starts on, the exact text expected
// back, and which of the four actions must be raised at some point while the input is fed.
struct LineCase {
    const char* name;
    bool echo;
    std::string input;
    std::string reply;
    bool hangUp, reset, answer, goOnline;
};

// Each LineCase runs once through RepliesAndActions, on its own fresh settings and parser.
class AtLines : public testing::TestWithParam<LineCase> {};

// Replies from every byte collect in one string, so a case's expected reply spans all of its
// lines. The actions are OR-ed together because each feed call returns the actions for that byte
// alone, and an action raised mid-input would otherwise be lost.
TEST_P(AtLines, RepliesAndActions) {
    const LineCase& c = GetParam();
    AtSettings settings;
    settings.echo = c.echo;
    // The parser writes into this settings object as commands run, as LineSettingsTakeEffect
    // checks, so echo, verbose and registers change during the case.
    AtCommandParser parser(settings);
    std::string reply;
    AtActions all;
    for (char byte : c.input) {
        // The cast keeps bytes above 127 from turning negative where char is signed; feed appends
        // any echo or result text to reply.
        AtActions actions = parser.feed(static_cast<uint8_t>(byte), reply);
        all.hangUp |= actions.hangUp;
        all.reset |= actions.reset;
        all.answer |= actions.answer;
        all.goOnline |= actions.goOnline;
    }
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(all.hangUp, c.hangUp);
    EXPECT_EQ(all.reset, c.reset);
    EXPECT_EQ(all.answer, c.answer);
    EXPECT_EQ(all.goOnline, c.goOnline);
}

// The verbose result is framed by CR LF on both sides, while the numeric form is the digit and a
// lone CR, as in the Numeric case ("0\r").
const std::string ok = "\r\nOK\r\n";
const std::string error = "\r\nERROR\r\n";

// Points worth tracing: the ATE0 line is still echoed in full before echo goes off; ATA and ATO
// reply nothing here, and ATA skips the rest of its line; ATH0 in ErrorStopsTheLine still raises
// hangUp before '#' fails, so E1 is never applied; ATZ answers in the verbose form even after V0;
// after &F the next AT is echoed; "A/" repeats the previous line without a CR; a 200-byte line
// gives ERROR and the next line works again.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtLines,
    testing::Values(
        LineCase{"EchoedAt", true, "AT\r", "AT\r" + ok, false, false, false, false},
        LineCase{"EchoOffTakesEffectAfterTheLine", true, "ATE0\rAT\r", "ATE0\r" + ok + ok, false,
                 false, false, false},
        LineCase{"HostInitString", false, "ATE0V1S0=0\r", ok, false, false, false, false},
        LineCase{"LowerCaseAndBlanks", false, "at e0 v1\r", ok, false, false, false, false},
        LineCase{"NoiseBeforeAt", false, "\r\nxyzAT\r", ok, false, false, false, false},
        LineCase{"Numeric", false, "ATV0\rAT\r", "0\r0\r", false, false, false, false},
        LineCase{"Quiet", false, "ATQ1\rAT\rATQ0\r", ok, false, false, false, false},
        LineCase{"OtherCommandsAccepted", false, "ATX4M0L2&C1&D2\\N0%C0B1\r", ok, false, false,
                 false, false},
        LineCase{"NotACommand", false, "AT#\r", error, false, false, false, false},
        LineCase{"AmpersandWithoutLetter", false, "AT&\r", error, false, false, false, false},
        LineCase{"BadValue", false, "ATE2\r", error, false, false, false, false},
        LineCase{"RegisterOutOfRange", false, "ATS256=1\r", error, false, false, false, false},
        LineCase{"RegisterValueOutOfRange", false, "ATS7=300\r", error, false, false, false, false},
        LineCase{"SetAndReadRegister", false, "ATS0=2S0?\r", "\r\n002\r\n" + ok, false, false,
                 false, false},
        LineCase{"FactoryGuardTime", false, "ATS12?\r", "\r\n050\r\n" + ok, false, false, false,
                 false},
        LineCase{"Answer", false, "ATA\r", "", false, false, true, false},
        LineCase{"AnswerIgnoresTheRest", false, "ATAE1\r", "", false, false, true, false},
        LineCase{"HangUp", false, "ATH0\r", ok, true, false, false, false},
        LineCase{"HangUpBare", false, "ATH\r", ok, true, false, false, false},
        LineCase{"OffHookIsNoHangUp", false, "ATH1\r", ok, false, false, false, false},
        LineCase{"Online", false, "ATO\r", "", false, false, false, true},
        LineCase{"ResetRepliesInFactoryForm", false, "ATV0Q0\rATZ\r", "0\r" + ok, false, true,
                 false, false},
        LineCase{"FactorySettingsKeepTheCall", false, "ATV0&F\rAT\r", ok + "AT\r" + ok, false,
                 false, false, false},
        LineCase{"DialHasNoLine", false, "ATDT555\r", "\r\nNO CARRIER\r\n", false, false, false,
                 false},
        LineCase{"BackspaceEdits", false, "ATE2\b0\r", ok, false, false, false, false},
        LineCase{"RepeatLastLine", false, "ATS9?\rA/", "\r\n006\r\n" + ok + "\r\n006\r\n" + ok,
                 false, false, false, false},
        LineCase{"TooLongLine", false, "AT" + std::string(200, 'X') + "\rAT\r", error + ok, false,
                 false, false, false},
        LineCase{"ErrorStopsTheLine", false, "ATH0#E1\rAT\r", error + ok, true, false, false,
                 false}),
    [](const testing::TestParamInfo<LineCase>& paramInfo) {
        // The name field becomes the test name, so each name must be unique and made only of
        // letters and digits.
        return std::string(paramInfo.param.name);
    });

// ATE0 turns echo off only after its own line, so that line appears in the reply in full, and V0
// makes its result the numeric "0\r".
TEST(AtSettings, LineSettingsTakeEffect) {
    AtSettings settings;
    AtCommandParser parser(settings);
    std::string reply;
    for (char byte : std::string("ATE0V0Q0S0=3S2=27S12=5\r")) {
        parser.feed(static_cast<uint8_t>(byte), reply);
    }
    EXPECT_FALSE(settings.echo);
    EXPECT_FALSE(settings.verbose);
    EXPECT_EQ(settings.sRegisters[atRegAutoAnswer], 3);
    EXPECT_EQ(settings.sRegisters[atRegEscapeChar], 27);
    EXPECT_EQ(settings.sRegisters[atRegGuardTime], 5);
    // A changed end-of-line character ends the next line.
    for (char byte : std::string("ATS3=33\rAT!"))
        parser.feed(static_cast<uint8_t>(byte), reply);
    // "ATS3=33\r" ends with CR because S3 changes only once the line runs, yet its own result
    // already ends with '!'. After that, "AT!" is ended by '!' and answered "0!".
    EXPECT_EQ(reply,
              "ATE0V0Q0S0=3S2=27S12=5\r"
              "0\r"
              "0!"
              "0!");
}

// One formatResult expectation: the result, the connect speed and whether the verbose form is on.
struct ResultCase {
    AtResult result;
    long speed;
    bool verbose;
    const char* text;
};

// The table shows a CONNECT at 300 printed without a speed, and 19200 sharing numeric code 1 with
// 300 while the verbose form spells out 19200.
TEST(AtResults, VerboseAndNumericForms) {
    const ResultCase cases[] = {
        {AtResult::ok, 0, true, "\r\nOK\r\n"},
        {AtResult::connect, 9600, true, "\r\nCONNECT 9600\r\n"},
        {AtResult::connect, 2400, true, "\r\nCONNECT 2400\r\n"},
        {AtResult::connect, 300, true, "\r\nCONNECT\r\n"},
        {AtResult::connect, 19200, true, "\r\nCONNECT 19200\r\n"},
        {AtResult::ring, 0, true, "\r\nRING\r\n"},
        {AtResult::noCarrier, 0, true, "\r\nNO CARRIER\r\n"},
        {AtResult::busy, 0, true, "\r\nBUSY\r\n"},
        {AtResult::ok, 0, false, "0\r"},
        {AtResult::connect, 300, false, "1\r"},
        {AtResult::connect, 1200, false, "5\r"},
        {AtResult::connect, 2400, false, "10\r"},
        {AtResult::connect, 4800, false, "11\r"},
        {AtResult::connect, 9600, false, "12\r"},
        {AtResult::connect, 19200, false, "1\r"},
        {AtResult::ring, 0, false, "2\r"},
        {AtResult::noCarrier, 0, false, "3\r"},
        {AtResult::error, 0, false, "4\r"},
        {AtResult::busy, 0, false, "7\r"},
    };
    for (const ResultCase& c : cases) {
        AtSettings settings;
        settings.verbose = c.verbose;
        // The expected text is streamed in, so a failure names the row it came from.
        EXPECT_EQ(formatResult(c.result, c.speed, settings), c.text) << c.text;
    }
    AtSettings quiet;
    quiet.quiet = true;
    // With quiet set even an unsolicited RING yields an empty string, whatever the verbose
    // setting.
    EXPECT_EQ(formatResult(AtResult::ring, 0, quiet), "");
}

}  // namespace
