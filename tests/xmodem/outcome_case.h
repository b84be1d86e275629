// One way a transfer ends, for the receive and send tables alike: what the far end does
// first, and the code and message the transfer ends with.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xmodem/scripted_line.h"

struct OutcomeCase {
    const char* name;
    std::function<void(ScriptedLine&)> script;
    int result;
    const char* message;
    bool cancels;  // the transfer's last bytes are the cancel sequence
};

inline std::string outcomeName(const ::testing::TestParamInfo<OutcomeCase>& paramInfo) {
    return paramInfo.param.name;
}
