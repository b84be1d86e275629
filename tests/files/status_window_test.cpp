// The transfer status window on the local screen: its frame, labels, title, counts and
// message in the cells, and the screen beneath it back once it closes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "files/files.h"
#include "platform/screen/screen.h"
#include "session/session.h"

namespace {

using ::testing::HasSubstr;

std::string cells(int row, int column, int width) {
    std::string text;
    for (int c = column; c < column + width; ++c)
        text += static_cast<char>(screenCell(row, c).character);
    return text;
}

class StatusWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        screenReset();
        consoleReset();
        sessionReset();
        session.localMode = true;  // the texts for the caller go to the console only
        // Something beneath the window that must come back.
        for (int row = 1; row <= screenRows; ++row)
            putText(row, 1, 7, std::string(80, static_cast<char>('a' + row % 26)).c_str());
        for (int row = 1; row <= screenRows; ++row)
            before[row] = cells(row, 1, 80);
    }
    void TearDown() override {
        consoleReset();
        sessionReset();
    }
    std::string before[screenRows + 1];
};

struct WindowCase {
    const char* name;
    void (*open)(const char* readyText);
    const char* title;
    const char* blocksLabel;
    const char* bytesLabel;
};

class Windows : public StatusWindow, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(Windows, ShowsLabelsCountsAndMessageThenRestoresTheScreen) {
    const WindowCase& c = GetParam();
    // The ready and begin texts scroll in at the bottom, away from the window's rows.
    consoleGotoXY(1, 18);
    c.open("\n\n\tReady\n");
    windowTitle(2, c.title, console.titleAttr, 0);
    showTransferStatus(0, 0, "");
    showTransferStatus(12, 1536, nullptr);
    showTransferStatus(-1, -1, "Timed out waiting for data - line 432");

    // Rows 5 to 14, columns 10 to 69: a double frame.
    EXPECT_EQ(screenCell(5, 10).character, 0xC9);
    EXPECT_EQ(screenCell(5, 69).character, 0xBB);
    EXPECT_EQ(screenCell(14, 10).character, 0xC8);
    EXPECT_EQ(screenCell(14, 69).character, 0xBC);
    EXPECT_EQ(screenCell(9, 9).character, before[9][8]);  // outside stays
    EXPECT_EQ(screenCell(9, 70).character, before[9][69]);
    std::string top = cells(5, 10, 60);
    ASSERT_THAT(top, HasSubstr(c.title));
    size_t at = top.find(c.title);
    int left = static_cast<int>(at);
    int right = 60 - left - static_cast<int>(std::string(c.title).size());
    EXPECT_LE(std::abs(left - right), 1) << top;  // centred
    EXPECT_EQ(cells(7, 12, 20), std::string(c.blocksLabel) + "12   ");
    EXPECT_EQ(cells(8, 12, 20), std::string(c.bytesLabel) + "1536 ");
    EXPECT_EQ(cells(10, 12, 55), "     Status  : Timed out waiting for data - line 432   ");

    // A new message first blanks 31 columns.
    showTransferStatus(-1, -1, "CRC is incorrect");
    EXPECT_EQ(cells(10, 27, 31), "CRC is incorrect" + std::string(15, ' '));

    closeWindow();
    for (int row = 1; row < 18; ++row)
        EXPECT_EQ(cells(row, 1, 80), before[row]) << "row " << row;
    EXPECT_EQ(console.windowDepth, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, Windows,
    ::testing::Values(WindowCase{"Download", downloadStatusWindow, " 1K-XModem Download ",
                                 "# Blks Sent  : ", "# Bytes Sent : "},
                      WindowCase{"Upload", uploadStatusWindow, " XModem / XModem CRC Upload ",
                                 "# Blks Rcvd  : ", "# Bytes Rcvd : "}),
    [](const ::testing::TestParamInfo<WindowCase>& paramInfo) { return paramInfo.param.name; });

}  // namespace
