// C and its worker: drives and directories under CHDIR: and the ACCESS: rules, the five
// refusals, and a refused change leaving every drive where it stood.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/file_area.h"
#include "files/files.h"
#include "host/host.h"
#include "platform/disk/drives.h"
#include "serial/serial.h"

namespace {

std::string refusal(const std::string& message) {
    return "\r\n\r\n\x07" + message + "\r\n\r\n";
}
const std::string invalidDrive = refusal("\t\t\tInvalid Drive specification!");
const std::string noDrive = refusal("\t\t\t\tUnable to access drive!");
const std::string noPath = refusal("\t\t\tUnable to access path!");
const std::string notFound = refusal("\t\tDirectory change failed - path not found!");
const std::string insufficient = refusal("\tSorry - insufficient security to access new path");
const std::string successful = "\r\n\r\n\r\n\t\tDirectory change successful\r\n\r\n";
const std::string pressEnter = "\t\tPress <ENTER> to Continue...\r\n\r\n";

// C: holds FILES (with NEW) and PRIVATE (with OLD); D: holds FILES. The rules: drive D:
// at level 5, C:\PRIVATE at level 8.
class ChangeDirectory : public FileArea {
  protected:
    void SetUp() override {
        FileArea::SetUp();
        makeDirectory("FILES/NEW");
        makeDirectory("PRIVATE");
        makeDirectory("PRIVATE/OLD");
        std::filesystem::create_directory(mapSecondDrive() + "/FILES");
        addRule("D:", 5);
        addRule("c:\\private", 8);  // rules match without regard to case
    }
};

struct ChangeCase {
    const char* label;
    int level;
    const char* path;
    const char* landsIn;  // currentDir afterwards: unchanged (C:\FILES) after a refusal
    std::string told;     // "" after a success
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.label;
}

class ChangeCases : public ChangeDirectory, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeCases, MovesOrTellsWhyNot) {
    const ChangeCase& c = GetParam();
    logOn(c.level);
    int result = changeDirectory(c.path);
    EXPECT_EQ(result, c.told.empty() ? 0 : -1);
    EXPECT_EQ(received(), c.told);
    EXPECT_STREQ(session.currentDir, c.landsIn);
    // currentDir always names where the caller really stands.
    char here[64];
    ASSERT_TRUE(getCurrentDirectory(-1, here, sizeof here));
    EXPECT_STREQ(here, c.landsIn);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeCases,
    ::testing::Values(
        ChangeCase{"DriveRootAtItsLevel", 6, "D:\\", "D:\\", ""},
        ChangeCase{"AnyDirectoryOfAnAdmittedDrive", 6, "D:\\FILES", "D:\\FILES", ""},
        ChangeCase{"LowerCaseIsTheSamePath", 6, "d:\\files", "D:\\FILES", ""},
        ChangeCase{"DriveRuleRefusesBeforeTheDriveIsTouched", 4, "D:\\FILES", "C:\\FILES",
                   insufficient},
        ChangeCase{"DirectoryRuleRefusesBelowItsLevel", 6, "C:\\PRIVATE", "C:\\FILES",
                   insufficient},
        ChangeCase{"DirectoryRuleAdmitsAtItsLevel", 8, "C:\\PRIVATE", "C:\\PRIVATE", ""},
        ChangeCase{"RuleCoversOnlyTheDirectoryItNames", 6, "C:\\PRIVATE\\OLD", "C:\\PRIVATE\\OLD",
                   ""},
        ChangeCase{"RelativeDirectoryIsJudgedToo", 6, "..\\PRIVATE", "C:\\FILES", insufficient},
        ChangeCase{"RelativeSubDirectory", 0, "NEW", "C:\\FILES\\NEW", ""},
        ChangeCase{"ParentDirectory", 0, "..", "C:\\", ""},
        // A root has no parent: the disk refuses it as a path that is not there.
        ChangeCase{"ParentOfTheRoot", 0, "..\\..", "C:\\FILES", notFound},
        ChangeCase{"ParentOfTheRootOnADrive", 10, "D:\\..", "C:\\FILES", noPath},
        ChangeCase{"ForwardSlashesSeparateToo", 6, "C:/PRIVATE/OLD", "C:\\PRIVATE\\OLD", ""},
        ChangeCase{"BareDriveLandsInItsCurrentDirectory", 6, "D:", "D:\\", ""},
        ChangeCase{"TextAfterABareDriveIsIgnored", 6, "D:FILES", "D:\\", ""},
        ChangeCase{"NotALetter", 10, "1:\\X", "C:\\FILES", invalidDrive},
        ChangeCase{"DriveNotMapped", 10, "Q:\\X", "C:\\FILES", noDrive},
        ChangeCase{"MissingDirectoryOnADrive", 10, "D:\\NOPE", "C:\\FILES", noPath},
        ChangeCase{"MissingDirectoryWithoutDrive", 10, "NOPE", "C:\\FILES", notFound},
        ChangeCase{"EmptyPath", 10, "", "C:\\FILES", notFound},
        ChangeCase{"FileIsNotADirectory", 10, "..\\QUAYSIDE.CFG", "C:\\FILES", notFound},
        ChangeCase{"NameThatIsNotEightThree", 10, "LONGDIRECTORYNAME", "C:\\FILES", notFound}),
    [](const ::testing::TestParamInfo<ChangeCase>& named) { return named.param.label; });

TEST_F(ChangeDirectory, RefusedDirectoryIsNotLeftWaitingOnItsDrive) {
    addRule("D:\\FILES", 8);
    logOn(6);
    ASSERT_EQ(changeDirectory("D:\\FILES"), -1);
    // A bare D: lands where D: stood before the refused change, not in D:\FILES.
    ASSERT_EQ(changeDirectory("D:"), 0);
    EXPECT_STREQ(session.currentDir, "D:\\");
}

TEST_F(ChangeDirectory, BareDriveIsJudgedByTheRuleOfWhereItLands) {
    addRule("D:\\", 8);
    logOn(6);
    EXPECT_EQ(changeDirectory("D:"), -1);
    EXPECT_EQ(received(), insufficient);
    EXPECT_STREQ(session.currentDir, "C:\\FILES");
    EXPECT_EQ(currentDrive(), 2);
}

TEST_F(ChangeDirectory, ParentAtTheRootIsRefusedAndThePositionStays) {
    logOn(0);
    standIn("C:\\");
    CommandLine command;
    copyField(command.text, "C ..");
    modem->step("Continue...", 0, "\r");
    changeDirectoryCommand(command);
    EXPECT_EQ(received(), notFound + pressEnter);
    EXPECT_STREQ(session.currentDir, "C:\\");
}

// A link is judged by the directory it leads to as well as by its own path.
TEST_F(ChangeDirectory, LinkIsJudgedByTheDirectoryItLeadsTo) {
    addRule("C:\\", 10);
    ASSERT_EQ(symlink("../PRIVATE", (directory + "/FILES/SECRET").c_str()), 0);
    ASSERT_EQ(symlink("..", (directory + "/FILES/BBS").c_str()), 0);
    ASSERT_EQ(symlink("../PRIVATE/OLD", (directory + "/FILES/ARCHIVE").c_str()), 0);
    struct {
        int level;
        const char* path;
        const char* landsIn;
        std::string told;
    } cases[] = {
        {6, "SECRET", "C:\\FILES", insufficient},
        {8, "SECRET", "C:\\FILES\\SECRET", ""},
        {9, "BBS", "C:\\FILES", insufficient},  // the home directory, C:\ at level 10
        {9, "C:\\FILES\\BBS\\", "C:\\FILES", insufficient},
        {10, "BBS", "C:\\FILES\\BBS", ""},
        {6, "ARCHIVE", "C:\\FILES\\ARCHIVE", ""},  // the rule covers PRIVATE only
    };
    for (const auto& c : cases) {
        standIn("C:\\FILES");
        logOn(c.level);
        EXPECT_EQ(changeDirectory(c.path), c.told.empty() ? 0 : -1) << c.path << c.level;
        EXPECT_EQ(received(), c.told) << c.path << c.level;
        EXPECT_STREQ(session.currentDir, c.landsIn) << c.path << c.level;
    }
}

TEST_F(ChangeDirectory, DirectoryOnTwoDrivesIsJudgedOnBoth) {
    ASSERT_TRUE(drivesMap('E', directory + "/PRIVATE"));  // C:\PRIVATE is E:\ as well
    addRule("E:", 9);
    logOn(8);  // admitted to C:\PRIVATE by its rule, not to drive E:
    EXPECT_EQ(changeDirectory("C:\\PRIVATE"), -1);
    EXPECT_EQ(received(), insufficient);
    EXPECT_STREQ(session.currentDir, "C:\\FILES");
    logOn(9);
    EXPECT_EQ(changeDirectory("C:\\PRIVATE\\OLD"), 0);  // E:\OLD: no rule of its own
}

// fileAllowed for a name of the current directory.
bool fileAllowedHere(const char* name) {
    std::string hostPath;
    std::string here;
    EXPECT_TRUE(resolvePath(name, hostPath) && realHostPath(".", here)) << name;
    return fileAllowed(hostPath, here);
}

TEST_F(ChangeDirectory, FileIsJudgedWhereALinkKeepsIt) {
    writeFile("PRIVATE/PLANS.TXT", "plans");
    writeFile("FILES/NEW/NOTE.TXT", "note");
    writeFile("FILES/OWN.TXT", "own");
    ASSERT_EQ(symlink("../PRIVATE/PLANS.TXT", (directory + "/FILES/PLANS.TXT").c_str()), 0);
    ASSERT_EQ(symlink("NEW/NOTE.TXT", (directory + "/FILES/NOTE.TXT").c_str()), 0);
    logOn(6);
    EXPECT_FALSE(fileAllowedHere("PLANS.TXT"));
    EXPECT_TRUE(fileAllowedHere("NOTE.TXT"));
    EXPECT_TRUE(fileAllowedHere("OWN.TXT"));
    EXPECT_TRUE(fileAllowedHere("NEWNAME.TXT"));  // not there yet: where the caller stands
    logOn(8);
    EXPECT_TRUE(fileAllowedHere("PLANS.TXT"));
    // A file where the caller stands is as open as the place, even a guarded one.
    standIn("C:\\PRIVATE");
    logOn(0);
    EXPECT_TRUE(fileAllowedHere("PLANS.TXT"));
}

TEST_F(ChangeDirectory, RefusalInAVanishedDirectoryKeepsThePosition) {
    logOn(6);
    makeDirectory("FILES/GONE");
    standIn("C:\\FILES\\GONE");
    std::filesystem::remove(directory + "/FILES/GONE");
    EXPECT_EQ(changeDirectory("..\\..\\PRIVATE"), -1);
    EXPECT_STREQ(session.currentDir, "C:\\FILES\\GONE");
    EXPECT_EQ(changeDirectory(".."), 0);
    EXPECT_STREQ(session.currentDir, "C:\\FILES");
}

// ---- The command ----

struct CommandCase {
    const char* label;
    int chdirLevel;
    int level;
    const char* commandLine;
    const char* typed;  // the answer to the prompt, when there is one
    std::string told;
    const char* landsIn;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.label;
}

class CommandCases : public ChangeDirectory, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandCases, AnswersAndEndsWithTheEnterPause) {
    const CommandCase& c = GetParam();
    session.chdirLevel = c.chdirLevel;
    logOn(c.level);
    CommandLine command;
    copyField(command.text, c.commandLine);
    if (c.typed != nullptr) modem->step("Enter new path : ", 0, c.typed);
    modem->step("Continue...", 0, "\r");
    changeDirectoryCommand(command);
    EXPECT_EQ(received(), c.told + pressEnter);
    EXPECT_STREQ(session.currentDir, c.landsIn);
    EXPECT_EQ(command.text[0], '\0');
}

const std::string prompt = "\r\n\r\n\r\n Enter new path : ";

INSTANTIATE_TEST_SUITE_P(
    Table, CommandCases,
    ::testing::Values(
        CommandCase{"SwitchedOffAboveTen", 11, 10, "C", nullptr,
                    "\r\n\r\n\r\n\r\n\x07\t\tChange Directory function not enabled by "
                    "SysOp\r\n\r\n",
                    "C:\\FILES"},
        CommandCase{"CallerBelowChdirLevel", 3, 2, "C NEW", nullptr,
                    "\r\n\r\n\r\n\r\n\x07\tSorry - You do not have permission to Change "
                    "Directories\r\n\r\n",
                    "C:\\FILES"},
        CommandCase{"ChainedPathUpToTheFirstBlank", 0, 0, "C NEW EXTRA", nullptr, successful,
                    "C:\\FILES\\NEW"},
        CommandCase{"AskedPath", 0, 0, "C", "\\PRIVATE\\OLD\r",
                    prompt + "\\PRIVATE\\OLD\r\n" + successful, "C:\\PRIVATE\\OLD"},
        CommandCase{"EmptyAnswerChangesNothing", 0, 0, "c", "\r", prompt + "\r\n\r\n", "C:\\FILES"},
        CommandCase{"RefusedChainedPath", 0, 6, "C \\PRIVATE", nullptr, insufficient, "C:\\FILES"}),
    [](const ::testing::TestParamInfo<CommandCase>& named) { return named.param.label; });

TEST_F(ChangeDirectory, SilentPromptEndsAfterAMinuteWithoutAChange) {
    logOn(0);
    session.expertMode = true;
    CommandLine command;
    copyField(command.text, "C");
    int64_t start = elapsedMs();
    changeDirectoryCommand(command);
    EXPECT_NEAR(static_cast<double>(elapsedMs() - start), 60000, 10);
    EXPECT_EQ(received(), prompt + "\r\n\r\n");  // the time-out's line end, then one more
    EXPECT_STREQ(session.currentDir, "C:\\FILES");
}

}  // namespace
