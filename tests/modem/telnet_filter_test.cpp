// The telnet filter: the opening offer, option answers without loops, IAC escaping both
// ways, subnegotiations, Enter's CR NUL / CR LF, and clean 8-bit data in binary mode.
#include <gtest/gtest.h>

#include "modem/modem.h"

namespace {

using T = TelnetFilter;

// Builds a byte string from ints so that values such as 255 and the TelnetFilter constants can be
// written in braces without narrowing errors; each value is cast to char in order.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

// The two outputs of one fromCaller call: data for the host after filtering, and reply bytes the
// filter wants sent back to the caller.
struct Exchange {
    std::string data;
    std::string reply;
};

// A fresh Exchange per call, so each step's output is compared on its own, while the filter's
// state carries over between calls.
Exchange feed(TelnetFilter& filter, const std::string& input) {
    Exchange out;
    filter.fromCaller(reinterpret_cast<const uint8_t*>(input.data()), input.size(), out.data,
                      out.reply);
    return out;
}

// toCaller is callable on a const filter, so escaping outgoing data reads the negotiated state but
// leaves it unchanged.
std::string send(const TelnetFilter& filter, const std::string& input) {
    std::string out;
    filter.toCaller(reinterpret_cast<const uint8_t*>(input.data()), input.size(), out);
    return out;
}

// What a caller's telnet(1) answers to the offer: every option taken.
const std::string callerAcks =
    bytes({T::iac, T::doOption, T::optEcho, T::iac, T::doOption, T::optSga, T::iac, T::will,
           T::optSga, T::iac, T::doOption, T::optBinary, T::iac, T::will, T::optBinary});

// true selects telnet mode, whose start() makes the whole opening offer in one string; false
// selects raw TCP, which offers nothing.
TEST(TelnetFilter, ModemSpeaksFirst) {
    TelnetFilter filter(true);
    EXPECT_EQ(filter.start(),
              bytes({T::iac, T::will, T::optEcho, T::iac, T::will, T::optSga, T::iac, T::doOption,
                     T::optSga, T::iac, T::will, T::optBinary, T::iac, T::doOption, T::optBinary}));
    TelnetFilter raw(false);
    EXPECT_EQ(raw.start(), "");
}

struct NegotiationStep {
    std::string in;
    std::string data;
    std::string reply;
};

struct NegotiationCase {
    const char* name;
    std::vector<NegotiationStep> steps;
};

class TelnetNegotiation : public testing::TestWithParam<NegotiationCase> {};

// Each case runs after the offer, step by step on one filter.
TEST_P(TelnetNegotiation, AnswersOnceNeverLoops) {
    // One filter serves every step, so half-read sequences and option states from earlier steps
    // shape the later answers.
    TelnetFilter filter(true);
    filter.start();
    int step = 0;
    for (const NegotiationStep& s : GetParam().steps) {
        Exchange out = feed(filter, s.in);
        EXPECT_EQ(out.data, s.data) << "step " << step;
        EXPECT_EQ(out.reply, s.reply) << "step " << step;
        ++step;
    }
}

// Options the filter never offers, used to check refusals and subnegotiations.
const int termType = 24, naws = 31, linemode = 34;

// A DO for an unoffered option gets WONT and a WILL gets DONT, while acknowledgements get nothing,
// so no two filters can loop. When the caller drops binary, the filter confirms with WONT and
// DONT; when the caller offers it again, the filter takes it with WILL and DO; a repeated DO is
// ignored. An unterminated subnegotiation ends at the next IAC command. A lone IAC at the end of a
// read waits for the next read.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetNegotiation,
    testing::Values(
        NegotiationCase{"AcksOfOurOfferAreNotAnswered",
                        {{callerAcks, "", ""}, {callerAcks, "", ""}}},
        NegotiationCase{
            "OtherOptionsRefused",
            {{bytes({T::iac, T::doOption, termType}), "", bytes({T::iac, T::wont, termType})},
             {bytes({T::iac, T::will, naws}), "", bytes({T::iac, T::dont, naws})},
             // their acknowledgements of our refusals get nothing back
             {bytes({T::iac, T::dont, termType, T::iac, T::wont, naws}), "", ""}}},
        NegotiationCase{"RefusalOfOurOfferIsNotAnswered",
                        {{bytes({T::iac, T::dont, T::optEcho, T::iac, T::wont, T::optSga}), "", ""},
                         {bytes({T::iac, T::dont, T::optEcho}), "", ""}}},
        NegotiationCase{
            "BinaryAgainBeforeATransfer",
            {{callerAcks, "", ""},
             {bytes({T::iac, T::dont, T::optBinary, T::iac, T::wont, T::optBinary}), "",
              bytes({T::iac, T::wont, T::optBinary, T::iac, T::dont, T::optBinary})},
             {bytes({T::iac, T::doOption, T::optBinary, T::iac, T::will, T::optBinary}), "",
              bytes({T::iac, T::will, T::optBinary, T::iac, T::doOption, T::optBinary})},
             {bytes({T::iac, T::doOption, T::optBinary}), "", ""}}},
        NegotiationCase{
            "CallerMayNotEcho",
            {{bytes({T::iac, T::will, T::optEcho}), "", bytes({T::iac, T::dont, T::optEcho})}}},
        NegotiationCase{"DoubledIacIsData",
                        {{bytes({'a', T::iac, T::iac, 'b'}), bytes({'a', 255, 'b'}), ""}}},
        NegotiationCase{"SubnegotiationDiscarded",
                        {{bytes({'a', T::iac, T::sb, termType, 0, 'x', T::iac, T::iac, 'y', T::iac,
                                 T::se, 'b'}),
                          "ab", ""}}},
        NegotiationCase{"UnterminatedSubnegotiationEndsAtNextCommand",
                        {{bytes({T::iac, T::sb, linemode, 1, T::iac, T::doOption, termType, 'z'}),
                          "z", bytes({T::iac, T::wont, termType})}}},
        NegotiationCase{"SequenceSplitAcrossReads",
                        {{bytes({'a', T::iac}), "a", ""},
                         {bytes({T::doOption}), "", ""},
                         {bytes({naws, T::iac}), "", bytes({T::iac, T::wont, naws})},
                         {bytes({T::iac}), bytes({255}), ""}}},
        NegotiationCase{"OtherCommandsCarryNothing",
                        {{bytes({'a', T::iac, 241, T::iac, 246, T::iac, 249, 'b'}), "ab", ""}}},
        NegotiationCase{"EnterInNvtMode",
                        {{bytes({'x', '\r', 0, 'y', '\r', '\n', 'z'}), "x\ry\rz", ""},
                         {"\r", "\r", ""},
                         {bytes({0}), "", ""},
                         {"\r\r\n", "\r\r", ""}}},
        NegotiationCase{"EnterInBinaryModeUntouched",
                        {{callerAcks, "", ""},
                         {bytes({'\r', 0, '\r', '\n'}), bytes({'\r', 0, '\r', '\n'}), ""}}}),
    [](const testing::TestParamInfo<NegotiationCase>& paramInfo) {
        // The case's name field becomes the test name.
        return std::string(paramInfo.param.name);
    });

// Until binary is agreed, every 255 is doubled and every CR is followed by a NUL, even one already
// followed by LF.
TEST(TelnetFilter, OutgoingEscaping) {
    TelnetFilter filter(true);
    filter.start();
    // Before the caller takes binary, a bare CR goes out as CR NUL.
    EXPECT_EQ(send(filter, bytes({'a', 255, '\r', '\n'})), bytes({'a', 255, 255, '\r', 0, '\n'}));
    // Taking the whole offer puts both directions in binary, after which CR goes out as given
    // while 255 is still doubled.
    feed(filter, callerAcks);
    EXPECT_EQ(send(filter, bytes({'a', 255, '\r', 0})), bytes({'a', 255, 255, '\r', 0}));
    TelnetFilter raw(false);
    raw.start();
    EXPECT_EQ(send(raw, bytes({255, '\r', 0})), bytes({255, '\r', 0}));
}

// Raw TCP leaves every byte value, CR LF and CR NUL unchanged and never replies.
TEST(TelnetFilter, RawTcpPassesEverything) {
    TelnetFilter raw(false);
    raw.start();
    std::string all;
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    Exchange out = feed(raw, all + "\r\n\r" + bytes({0}));
    EXPECT_EQ(out.data, all + "\r\n\r" + bytes({0}));
    EXPECT_EQ(out.reply, "");
}

// An XModem block holding every byte value, as telnet(1) in binary mode sends it (IAC
// doubled) and as it comes back; it must arrive untouched both ways.
TEST(TelnetFilter, BinaryTransferIsClean) {
    TelnetFilter filter(true);
    filter.start();
    feed(filter, callerAcks);
    // The 128 bytes are odd values counting up from 13 and wrapping past 255, so 255 itself
    // appears (value 121). The tail then adds CR NUL, CR LF, two 255s and a bare CR.
    std::string block = bytes({1, 1, 254});
    for (int value = 0; value < 128; ++value)
        block.push_back(static_cast<char>((value * 2 + 13) % 256));
    block += bytes({'\r', 0, '\r', '\n', 255, 255, '\r'});
    // The wire form doubles each 255, as a binary-mode sender must.
    std::string wire;
    for (char c : block) {
        wire.push_back(c);
        if (static_cast<uint8_t>(c) == 255) wire.push_back(c);
    }
    // Fed one byte at a time, the worst split there is.
    std::string data;
    std::string reply;
    // Feeding single bytes splits every doubled IAC and every CR from the byte after it across two
    // calls.
    for (char c : wire) {
        const uint8_t byte = static_cast<uint8_t>(c);
        filter.fromCaller(&byte, 1, data, reply);
    }
    EXPECT_EQ(data, block);
    EXPECT_EQ(reply, "");
    // In binary mode the outgoing side adds nothing but the doubled 255s, so it reproduces the
    // wire form exactly.
    EXPECT_EQ(send(filter, block), wire);
}

}  // namespace
