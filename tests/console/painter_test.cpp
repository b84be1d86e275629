// The painter on a pty: the first full frame, frame diffs that rewrite only changed cells,
// and the terminal restored on stop and on a fatal signal. The keyboard on a pty: raw
// mode, keys decoded, and cooked mode back after a fatal signal.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "console/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminal_painter.h"

namespace {

using ::testing::HasSubstr;
// The exact bytes the painter writes when it hands the terminal back. The tests expect them on
// stop, on suspend, and as the last bytes after a fatal signal.
constexpr char leaveSequence[] = "\033[0m\033[0 q\033[?7h\033[?25h\033[?1049l";

// Everything the far side has written until it stays quiet for a moment.
std::string drain(int fd, int quietMs = 100) {
    // Keeps reading until poll sees nothing for quietMs milliseconds, or until a read fails or
    // hits end of file. Callers that expect no output pass a shorter quiet time, because the wait
    // is always at least that long.
    std::string got;
    for (;;) {
        pollfd in = {fd, POLLIN, 0};
        if (poll(&in, 1, quietMs) <= 0) return got;
        char bytes[4096];
        ssize_t count = read(fd, bytes, sizeof bytes);
        if (count <= 0) return got;
        got.append(bytes, static_cast<size_t>(count));
    }
}

// A pseudo-terminal of 25 rows by 80 columns. If openpty fails, both ends are -1, and each test
// checks the master with ASSERT_GE before using it.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        termios raw{};
        // Raw settings stop the slave side from editing or translating bytes, so the master reads
        // exactly what the painter wrote.
        cfmakeraw(&raw);
        winsize size{25, 80, 0, 0};
        if (openpty(&master, &slave, nullptr, &raw, &size) != 0) master = slave = -1;
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

class PainterTest : public ::testing::Test {
  protected:
    void SetUp() override { consoleReset(); }
    void TearDown() override {
        // Stops the painter even when a test fails midway, so the next test does not start with a
        // painter still running.
        screenStopPainter();
        consoleReset();
    }
};

TEST_F(PainterTest, PaintsTheScreenThenOnlyWhatChangedAndRestoresOnStop) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    putText(1, 1, 0x07, "Quayside");
    // Starting the painter sends a whole frame in one go, which the first drain collects.
    ASSERT_TRUE(screenStartPainterOn(pty.slave));
    EXPECT_TRUE(screenPainting());
    std::string first = drain(pty.master);
    EXPECT_EQ(first.rfind("\033[?1049h", 0), 0u);  // the alternate screen first
    EXPECT_THAT(first, HasSubstr("Quayside"));
    EXPECT_THAT(first, HasSubstr("\033[25;1H"));  // down to the last row

    consoleGotoXY(3, 2);
    consoleWrite("ok");
    putCell(10, 40, 0x4F, 0xB1);
    // Only the two changed places are sent, between hiding and showing the cursor: "ok" at row 2
    // column 3, and the single cell at row 10 column 40, each with its colours. The last move, to
    // row 2 column 5, is the cursor after "ok".
    screenRefresh();
    EXPECT_EQ(drain(pty.master),
              "\033[?25l\033[2;3H\033[0;37;40mok\033[10;40H\033[0;97;41m\u2592"
              "\033[2;5H\033[?25h");
    // A refresh with nothing changed must write nothing; 50 ms of quiet is enough to show that.
    screenRefresh();
    EXPECT_EQ(drain(pty.master, 50), "");  // nothing changed, nothing written

    // The bell goes out on the next refresh on its own, with no cursor or cell bytes around it.
    consoleWrite("\a");
    screenRefresh();
    EXPECT_EQ(drain(pty.master), "\a");

    screenStopPainter();
    EXPECT_FALSE(screenPainting());
    EXPECT_EQ(drain(pty.master), leaveSequence);
}

TEST_F(PainterTest, SuspendHandsTheTerminalBackAndResumeRepaintsEverything) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    ASSERT_TRUE(screenStartPainterOn(pty.slave));
    drain(pty.master);
    // Suspend writes the same leave bytes as stop. Cells changed afterwards are not sent until
    // resume.
    screenSuspend();
    EXPECT_EQ(drain(pty.master), leaveSequence);
    putText(4, 4, 0x07, "while away");
    screenRefresh();
    EXPECT_EQ(drain(pty.master, 50), "");  // the shell has the terminal
    // Resume repaints the whole frame, so text written while suspended appears without another
    // refresh.
    screenResume();
    std::string again = drain(pty.master);
    EXPECT_EQ(again.rfind("\033[?1049h", 0), 0u);
    EXPECT_THAT(again, HasSubstr("while away"));
    EXPECT_THAT(again, HasSubstr("\033[1;1H"));
}

TEST_F(PainterTest, FatalSignalRestoresTheTerminalAndStillEndsTheHost) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    // The painter runs in a forked child, so the signal ends only the child. The parent then
    // checks how the child died and what it left on the pty.
    pid_t child = fork();
    if (child == 0) {
        screenStartPainterOn(pty.slave);
        raise(SIGTERM);
        _exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    std::string got = drain(pty.master);
    // Only the tail is compared, because the child's first frame comes before the leave bytes.
    ASSERT_GE(got.size(), sizeof leaveSequence - 1);
    EXPECT_EQ(got.substr(got.size() - (sizeof leaveSequence - 1)), leaveSequence);
}

TEST_F(PainterTest, KeyboardRawOnThePtyDecodesKeysAndIsRestoredOnASignal) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    termios cooked{};
    tcgetattr(pty.slave, &cooked);
    // The slave is first put into cooked mode with canonical input, echo and signals on. The test
    // can then see the keyboard turn these off, and see them back on after the signal.
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(pty.slave, TCSANOW, &cooked);
    int report[2];
    // The pipe carries the child's results back to the parent: 'R' if raw mode took effect, then
    // the three key codes it read.
    ASSERT_EQ(pipe(report), 0);

    pid_t child = fork();
    if (child == 0) {
        // The child's standard input becomes the pty slave, so keyboardStart works on the pty.
        dup2(pty.slave, STDIN_FILENO);
        keyboardStart();
        char ready = keyboardRaw() ? 'R' : 'N';
        (void)!write(report[1], &ready, 1);
        char codes[3];
        for (char& code : codes)
            code = static_cast<char>(readKey());
        (void)!write(report[1], codes, 3);
        raise(SIGTERM);
        _exit(0);
    }
    close(report[1]);
    char ready = 0;
    ASSERT_EQ(read(report[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'R');
    termios during{};
    tcgetattr(pty.slave, &during);
    // While the child is in raw mode, the slave has canonical input, echo and signals all off.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);

    // 'x' followed by an escape sequence. readKey gives 'x' for the first byte and then the two
    // codes 0 and 0x48 for the sequence.
    ASSERT_EQ(write(pty.master, "x\033[A", 4), 4);
    char codes[3] = {};
    ssize_t got = 0;
    // Keeps reading until all three codes have arrived, because one pipe read can return fewer
    // bytes than asked for.
    while (got < 3) {
        ssize_t count = read(report[0], codes + got, 3 - got);
        if (count <= 0) break;
        got += count;
    }
    EXPECT_EQ(std::string(codes, 3), std::string("x\0\x48", 3));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    termios after{};
    tcgetattr(pty.slave, &after);
    // After the child died from the signal, all three flags are set again on the slave.
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
    close(report[0]);
}
// With /dev/null as standard input, the keyboard stays out of raw mode and never reports a key
// from it. Injected keys still come through readKey.
TEST(Keyboard, StandardInputThatIsNoTerminalNeverHasAKey) {
    keyboardReset();
    int savedInput = dup(STDIN_FILENO);
    int devNull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devNull, 0);
    dup2(devNull, STDIN_FILENO);
    close(devNull);
    keyboardStart();
    EXPECT_FALSE(keyboardRaw());
    EXPECT_FALSE(keyWaiting());  // end of file is never read as keys
    keyboardInject("k");
    EXPECT_EQ(readKey(), 'k');
    keyboardStop();
    // Puts the saved standard input back, so later tests read from the real one.
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
}
}  // namespace
