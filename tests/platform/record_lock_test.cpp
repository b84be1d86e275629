// Shared files under record locks, with another process as the other node: a reader's
// copy waits for a writer and never holds half of what it wrote, an append that waited on
// a mailbox removed meanwhile starts a new one, and a removal takes only the version seen.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "drive_tree.h"
#include "platform/disk/dos_append.h"
#include "platform/disk/dos_file.h"
#include "platform/disk/dos_file_version.h"

namespace {

// Another node holding the file's exclusive lock: it tells the parent once it has the
// lock, runs while holding it, and exits (which drops the lock).
template <typename WhileLocked>
pid_t otherNode(const std::string& path, WhileLocked whileLocked) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_RDWR);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLKW, &whole) != 0) _exit(1);
        if (write(ready[1], "!", 1) != 1) _exit(1);
        whileLocked(fd);
        _exit(0);
    }
    char byte = 0;
    close(ready[1]);
    const bool locked = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return locked ? child : -1;
}

int exitOf(pid_t child) {
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The slow writer's pause between the halves of its message.
constexpr useconds_t writerPauseUs = 200'000;

std::string readAllOf(DosFile* file) {
    std::string text;
    for (int c = dosGetc(file); c >= 0; c = dosGetc(file))
        text += static_cast<char>(c);
    return text;
}

TEST_F(DriveTree, ALockedCopyWaitsForTheWriter) {
    writeFile("c/PUBLIC.QS", "first\r\n");
    const pid_t writer = otherNode(host("c/PUBLIC.QS"), [](int fd) {
        ssize_t put = pwrite(fd, "sec", 3, 7);
        usleep(writerPauseUs);
        put += pwrite(fd, "ond\r\n", 5, 10);
        (void)put;
    });
    ASSERT_GT(writer, 0);
    DosFile* copy = dosOpenLockedCopy("PUBLIC.QS");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(readAllOf(copy), "first\nsecond\n");  // whole, never "first\nsec"
    dosClose(copy);
    EXPECT_EQ(exitOf(writer), 0);

    writeFile("c/EMPTY.QS", "");
    copy = dosOpenLockedCopy("EMPTY.QS");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(readAllOf(copy), "");
    dosClose(copy);
    EXPECT_EQ(dosOpenLockedCopy("NOPE.QS"), nullptr);
}

TEST_F(DriveTree, AnAppendThatWaitedOnARemovedMailboxStartsANewOne) {
    writeFile("c/MAIL.QS", "old\r\n");
    const std::string path = host("c/MAIL.QS");
    const pid_t remover = otherNode(path, [&path](int) {
        usleep(writerPauseUs);
        unlink(path.c_str());
    });
    ASSERT_GT(remover, 0);
    EXPECT_EQ(dosAppendWhole("MAIL.QS", "new\n", 4), 0);
    EXPECT_EQ(exitOf(remover), 0);
    EXPECT_EQ(readFile("c/MAIL.QS"), "new\r\n");
}

TEST_F(DriveTree, ARemovalTakesOnlyTheVersionSeen) {
    writeFile("c/MAIL.QS", "one\r\n");
    DosFileVersion seen;
    ASSERT_TRUE(dosFileVersion("MAIL.QS", seen));
    // A message saved after the question: the removal is refused, the mailbox stays whole.
    ASSERT_EQ(dosAppendWhole("MAIL.QS", "two\n", 4), 0);
    EXPECT_EQ(dosRemoveVersion("MAIL.QS", seen), -1);
    EXPECT_EQ(readFile("c/MAIL.QS"), "one\r\ntwo\r\n");
    ASSERT_TRUE(dosFileVersion("MAIL.QS", seen));
    EXPECT_EQ(dosRemoveVersion("MAIL.QS", seen), 0);
    EXPECT_FALSE(hostExists("c/MAIL.QS"));
    EXPECT_EQ(dosRemoveVersion("MAIL.QS", seen), -1);
    EXPECT_FALSE(dosFileVersion("MAIL.QS", seen));
}

}  // namespace
