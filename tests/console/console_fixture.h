// The console tests' fixture: the console back to its start-up state around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { consoleReset(); }
    void TearDown() override { consoleReset(); }

    static std::string rowText(int row) {
        char text[81];
        screenRowText(row, text);
        return text;
    }
};
