// The start-up sweep of hidden upload files that a killed host left behind: what it
// removes, and what it leaves (a running upload's file, other names, what a caller cannot
// reach, and everything behind a symbolic link).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "files/file_area.h"
#include "files/upload_target.h"
#include "support/scratch_directory.h"

namespace {

class StaleUploads : public FileArea {
  protected:
    void write(const std::string& path) { std::ofstream(path) << "part of an upload"; }
    bool exists(const std::string& path) {
        struct stat status {};
        return lstat(path.c_str(), &status) == 0;
    }
};

TEST_F(StaleUploads, RemovesLeftOversWhereverACallerCanUploadAndNothingElse) {
    ScratchDirectory outside("outside");
    write(outside.at(".upload-0utsid"));
    write(outside.at("SECRET.TXT"));
    std::string d = mapSecondDrive();
    makeDirectory("FILES/SUB");
    makeDirectory("FILES/SUB/DEEP");
    makeDirectory("FILES/.hidden");
    makeDirectory("FILES/LONGDIRECTORY");
    makeDirectory("FILES/.upload-dirdir");
    ASSERT_EQ(symlink(outside.at(".upload-0utsid").c_str(),
                      (directory + "/FILES/.upload-symlnk").c_str()),
              0);
    ASSERT_EQ(symlink(outside.path().c_str(), (directory + "/FILES/LINK").c_str()), 0);

    struct Entry {
        std::string path;
        bool removed;
    };
    const Entry entries[] = {
        {directory + "/.upload-a1B2c3", true},  // C:\, the BBS directory
        {directory + "/FILES/.upload-XYZ789", true},
        {directory + "/FILES/SUB/DEEP/.upload-zzzzzz", true},
        {d + "/.upload-dddddd", true},                // another drive
        {directory + "/FILES/.upload-abc12", false},  // not a name mkostemp makes
        {directory + "/FILES/.upload-abc1234", false},
        {directory + "/FILES/.UPLOAD-abcdef", false},
        {directory + "/FILES/.upload-ab_def", false},
        {directory + "/FILES/UPLOAD.TXT", false},
        {directory + "/FILES/.hidden/.upload-hhhhhh", false},  // no caller gets in there
        {directory + "/FILES/LONGDIRECTORY/.upload-llllll", false},
    };
    for (const Entry& entry : entries)
        write(entry.path);
    // An upload under way in C:\FILES holds its file.
    UploadTarget running;
    ASSERT_TRUE(openUploadTarget("NEW.BIN", running));

    EXPECT_EQ(sweepStaleUploads(), 4);

    for (const Entry& entry : entries)
        EXPECT_EQ(exists(entry.path), !entry.removed) << entry.path;
    EXPECT_TRUE(exists(running.tempPath));
    EXPECT_TRUE(exists(directory + "/FILES/.upload-dirdir"));
    EXPECT_TRUE(exists(directory + "/FILES/.upload-symlnk"));
    EXPECT_TRUE(exists(outside.at(".upload-0utsid")));
    EXPECT_TRUE(exists(outside.at("SECRET.TXT")));

    // Once the upload is over (or its host gone), its file is no longer held.
    closeUploadTarget(running);
    EXPECT_EQ(sweepStaleUploads(), 1);
    EXPECT_FALSE(exists(running.tempPath));
}

}  // namespace
