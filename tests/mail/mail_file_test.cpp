// The mailbox files: the exact bytes of a saved message, the path rule, and appends that
// land whole or leave the mailbox exactly as it was.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "mail/mail.h"
#include "mail_call.h"
#include "mail_line.h"
#include "platform/platform.h"

namespace {

// The exact bytes saveMessage writes for the two lines SetUp loads. The layout is a FROM header
// with the writer's name and the clock's date, two empty lines, each body line, then a lone "."
// line that closes the message.
const std::string workedExample =
    "FROM: JOHN SMITH on Mon Jun 01 18:42:07 1992\r\n"
    "\r\n"
    "\r\n"
    "Hello Mary, the new modem drivers are in the upload\r\n"
    "directory now.\r\n"
    ".\r\n";

// The MailLine stage with JOHN SMITH as writer, the clock frozen at the worked moment and two body
// lines ready, so each test can call saveMessage directly.
class MailFile : public MailLine {
  protected:
    void SetUp() override {
        MailLine::SetUp();
        session.currentUser = 2;  // JOHN SMITH
        // The offset is zero, and workedExampleMoment goes through mktime in local time, so the
        // header reads "Mon Jun 01 18:42:07 1992" in any time zone.
        useVirtualClock(workedExampleMoment(), 0);
        copyField(session.messageLines[0], "Hello Mary, the new modem drivers are in the upload");
        copyField(session.messageLines[1], "directory now.");
    }
    std::string configuration() override {
        return std::string(standardConfig) + "USER:JOHN SMITH pw 1\r\nUSER:MARY JONES pw 1\r\n";
    }
    static constexpr int mary = 3;  // MARY JONES, mail name MARYJONE
};

TEST_F(MailFile, SavedMessageMatchesTheWorkedExampleByteForByte) {
    // The third argument is the index of the last body line to save: 1 writes both lines, and 0
    // (below) writes only the first.
    ASSERT_EQ(saveMessage(MailKind::personal, mary, 1), 0);
    EXPECT_EQ(readFile("MARYJONE.QS"), workedExample);
    // The next message goes after it, the old one untouched.
    ASSERT_EQ(saveMessage(MailKind::personal, mary, 0), 0);
    EXPECT_EQ(readFile("MARYJONE.QS"),
              workedExample + "FROM: JOHN SMITH on Mon Jun 01 18:42:07 1992\r\n\r\n\r\n" +
                  "Hello Mary, the new modem drivers are in the upload\r\n.\r\n");
}

TEST_F(MailFile, SavesWhateverTheDiskHasLeftBelowTheUploadsReserve) {
    // Uploads stop at the reserve so that mail keeps working: mail is never held to it.
    platform().diskSpace.freeBytes = [](const std::string&) { return int64_t{0}; };
    ASSERT_EQ(saveMessage(MailKind::personal, mary, 1), 0);
    EXPECT_EQ(readFile("MARYJONE.QS"), workedExample);
}

TEST_F(MailFile, PathsFollowTheHomeDirectory) {
    // mailFilePath adds a backslash only when the home directory lacks one, so "C:\\" and
    // "C:\\BBS" both give single separators; it returns false for an unknown user index (99) and
    // for MailKind::none.
    char path[mailPathSize];
    ASSERT_TRUE(mailFilePath(MailKind::publicBoard, -1, path, sizeof path));
    EXPECT_STREQ(path, "C:\\PUBLIC.QS");
    copyField(session.homeDir, "C:\\BBS");
    ASSERT_TRUE(mailFilePath(MailKind::comments, -1, path, sizeof path));
    EXPECT_STREQ(path, "C:\\BBS\\COMMENTS.QS");
    ASSERT_TRUE(mailFilePath(MailKind::personal, mary, path, sizeof path));
    EXPECT_STREQ(path, "C:\\BBS\\MARYJONE.QS");
    EXPECT_FALSE(mailFilePath(MailKind::personal, 99, path, sizeof path));
    EXPECT_FALSE(mailFilePath(MailKind::none, -1, path, sizeof path));
}

TEST_F(MailFile, AppendDropsAnEndingCtrlZSoReadersSeeTheNewMessage) {
    // A trailing Ctrl-Z is removed before the append, so the result is two plain copies with no
    // Ctrl-Z between or after them.
    writeFile("MARYJONE.QS", workedExample + "\x1a");
    ASSERT_EQ(saveMessage(MailKind::personal, mary, 1), 0);
    EXPECT_EQ(readFile("MARYJONE.QS"), workedExample + workedExample);
}

// arrange breaks the mailbox at its host path before the save; undo, when not null, restores
// process state afterwards.
struct FailureCase {
    const char* name;
    std::function<void(const std::string& path)> arrange;  // the mailbox's host path
    std::function<void()> undo;
};

// Lets gtest print a case by its name.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveFailure : public MailFile, public ::testing::WithParamInterface<FailureCase> {};

// Whatever goes wrong, the mailbox holds exactly what it held before.
TEST_P(SaveFailure, LeavesTheMailboxAsItWas) {
    // The old contents end in Ctrl-Z, so a failed save that had already stripped it would show as
    // a difference.
    const std::string before = workedExample + "\x1a";
    writeFile("MARYJONE.QS", before);
    GetParam().arrange(directory + "/MARYJONE.QS");
    EXPECT_EQ(saveMessage(MailKind::personal, mary, 1), -1);
    // Runs before the checks so that the lowered file size limit does not outlive this case.
    if (GetParam().undo) GetParam().undo();
    struct stat info {};
    ASSERT_EQ(stat((directory + "/MARYJONE.QS").c_str(), &info), 0);
    // In DirectoryInItsPlace the path stays a directory, so contents are compared only for a
    // regular file; stat must succeed either way.
    if (S_ISREG(info.st_mode)) {
        EXPECT_EQ(readFile("MARYJONE.QS"), before);
    }
}

// A global, because the arrange and undo lambdas capture nothing and must share the limit that was
// in force.
rlimit savedLimit{};

INSTANTIATE_TEST_SUITE_P(
    Table, SaveFailure,
    ::testing::Values(FailureCase{"ReadOnlyFile",
                                  [](const std::string& path) { chmod(path.c_str(), 0444); },
                                  nullptr},
                      FailureCase{"DirectoryInItsPlace",
                                  [](const std::string& path) {
                                      unlink(path.c_str());
                                      mkdir(path.c_str(), 0755);
                                  },
                                  nullptr},
                      // The disk fills up part way through the message.
                      FailureCase{"ShortWrite",
                                  [](const std::string&) {
                                      // Ignoring SIGXFSZ makes a write past the limit fail with an
                                      // error instead of killing the test process.
                                      std::signal(SIGXFSZ, SIG_IGN);
                                      getrlimit(RLIMIT_FSIZE, &savedLimit);
                                      rlimit limit = savedLimit;
                                      // After the Ctrl-Z is dropped the file is workedExample
                                      // long, so only 20 bytes of the new message fit, fewer than
                                      // its header, and the write is cut part way.
                                      limit.rlim_cur = workedExample.size() + 20;
                                      setrlimit(RLIMIT_FSIZE, &limit);
                                  },
                                  [] { setrlimit(RLIMIT_FSIZE, &savedLimit); }}),
    [](const ::testing::TestParamInfo<FailureCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

TEST_F(MailFile, ShortWriteToANewMailboxLeavesNoFile) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Ten bytes is less than the FROM header, so the first write to a new mailbox already fails.
    limit.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(saveMessage(MailKind::publicBoard, -1, 1), -1);
    setrlimit(RLIMIT_FSIZE, &saved);
    // A nonzero result means PUBLIC.QS does not exist: the failed save leaves no file behind.
    EXPECT_NE(access((directory + "/PUBLIC.QS").c_str(), F_OK), 0);
}

TEST_F(MailFile, MailboxRemovedBehindTheHostsBackIsMadeAgain) {
    ASSERT_EQ(saveMessage(MailKind::comments, -1, 1), 0);
    unlink((directory + "/COMMENTS.QS").c_str());
    // The first save created the file; after the unlink, the second save makes it again holding
    // only the new message.
    ASSERT_EQ(saveMessage(MailKind::comments, -1, 1), 0);
    EXPECT_EQ(readFile("COMMENTS.QS"), workedExample);
}

}  // namespace
