// Whole calls with mail: a personal message from the writer's E to the owner's K, the
// public board and the comments with their levels, the goodbye comment, a failed save,
// an unknown addressee, a body line beginning with ".", and the local operator.
#include "mail_call.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(MailCall, PersonalMessageFromWriteToDelete) {
    // JOHN SMITH writes to MARY JONES, with a wrap, D, E, I, L and S.
    logOn("JOHN SMITH pw");
    modem->step("Select : ", 0, "E\r");
    modem->step("Select One : ", 0, "p\r");
    modem->step("Send message to : ", 0, "mary,jones\r");
    modem->step(" 1[", 0,
                "Hello Mary, the new modem drivers are in the upload directory now. okay\r\r");
    modem->step(editorPrompt, 0, "D\r");
    modem->step("to delete : ", 0, "2\r");
    modem->step("([Y]/{N}) ", 0, "y\r");
    modem->step(editorPrompt, 0, "e\r");
    modem->step("to edit : ", 0, "1\r");
    modem->step("to be replaced : ", 0, "upload directory now. \r");
    modem->step("replacement string : ", 0, "upload\r");
    modem->step(editorPrompt, 0, "I\r");
    modem->step("after line #", 0, "1\r");
    modem->step(" 2[", 0, "directory now.\r");
    modem->step(editorPrompt, 0, "L\r");
    modem->step(editorPrompt, 0, "S\r", [this] { setClock(workedExampleMoment()); });
    // A second, shorter message through the chained letter.
    modem->step("Select : ", 0, "E P\r");
    modem->step("Send message to : ", 0, "Mary Jones\r");
    modem->step(" 1[", 0, "See you.\r\r");
    modem->step(editorPrompt, 0, "s\r");
    modem->logOff();
    // MARY JONES is told, reads both, deletes them.
    logOn("MARY JONES secret", false);
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "R\r");
    modem->step("Select One : ", 0, "P\r");
    modem->step(continueQuestion, 1100, "Y\r");
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "K P\r");
    modem->step("? : ", 0, "Y\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    // The next logon finds nothing.
    logOn("MARY JONES secret", false);
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    // The wrap moved "oka" down; D, E and I made the two lines of the worked example.
    EXPECT_THAT(modem->callerReceived,
                HasSubstr(" 1[Hello Mary, the new modem drivers are in the upload directory now. "
                          "oka\b \b\b \b\b \b\r\n 2[okay\r\n 3[\r\n\r\n\r\n" +
                          editorPrompt));
    EXPECT_THAT(modem->callerReceived, HasSubstr(" Delete line #2? ([Y]/{N}) y\r\n\r\n"));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("replacement string : upload\r\n\r\n\r\n"
                          " 1[Hello Mary, the new modem drivers are in the upload\r\n\r\n" +
                          editorPrompt));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("L\r\n\r\n\r\n\r\n Your message to MARY JONES :\r\n\n"
                          " 1[Hello Mary, the new modem drivers are in the upload\r\n"
                          " 2[directory now.\r\n\r\n" +
                          editorPrompt));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("\r\n\r\n\r\n\x07\t\t>>> You have Personal mail waiting! <<<\r\n\r\n" +
                          pressEnter));
    EXPECT_THAT(modem->callerReceived, HasSubstr("directory now.\r\n\r\n" + continueQuestion +
                                                 "Y\r\n\r\n"
                                                 "\r\n\r\n\r\n\r\nFROM: JOHN SMITH on "));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("    Ready to delete ALL of your Personal mail.  Continue ([Y]/{N}) ? : "
                          "Y\r\n\r\n\r\n\t\t\t\tMail deleted. \r\n\r\n\r\n" +
                          pressEnter));
    // The last logon goes from the password straight to the menu.
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("MARY JONES ******\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                          "                           Quayside V2.30 - Main Menu"));
    EXPECT_EQ(modem->callerReceived.find("mail waiting"),
              modem->callerReceived.rfind("mail waiting"));
    ASSERT_EQ(before.size(), 3u);
    const std::string firstMessage =
        "FROM: JOHN SMITH on Mon Jun 01 18:42:07 1992\r\n"
        "\r\n"
        "\r\n"
        "Hello Mary, the new modem drivers are in the upload\r\n"
        "directory now.\r\n"
        ".\r\n";
    EXPECT_EQ(before[1].substr(0, firstMessage.size()), firstMessage);
    EXPECT_EQ(before[1].substr(firstMessage.size(), 20), "FROM: JOHN SMITH on ");
    const std::string secondTail = " 1992\r\n\r\n\r\nSee you.\r\n.\r\n||";
    EXPECT_EQ(before[1].substr(before[1].size() - secondTail.size()), secondTail);
    EXPECT_EQ(before[2], "||");  // deleted
}

TEST_F(MailCall, PublicMailAndCommentsWithTheirLevels) {
    // An ordinary user writes to both boards, reads the public one, is refused the rest.
    logOn("JOHN SMITH pw");
    modem->step("Select : ", 0, "e;u\r");
    modem->step(" 1[", 0, "For everyone\r\r");
    modem->step(editorPrompt, 0, "S\r");
    modem->step("Select : ", 0, "E C\r");
    modem->step(" 1[", 0, "For the SysOp\r\r");
    modem->step(editorPrompt, 0, "S\r");
    modem->step("Select : ", 0, "R U\r");
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "R C\r");
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "K\r");
    modem->step("Select One : ", 0, "u\r");
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "K C\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    // Told about public mail only; the SysOp hears of both and deletes the comments.
    logOn("JOHN SMITH pw", false);
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    logOn("Sally Sysop boss", false);
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "R C\r");
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "K U\r");
    modem->step("? : ", 0, "\r");  // ENTER alone keeps the board
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "K C\r");
    modem->step("? : ", 0, "y\r");
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "K C\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    EXPECT_THAT(modem->callerReceived,
                HasSubstr("R U\r\n\r\n\r\n\r\n\r\n\r\nFROM: JOHN SMITH on "));
    EXPECT_THAT(modem->callerReceived, HasSubstr("For everyone\r\n\r\n" + pressEnter));
    // R refuses with the bell, K without it.
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("R C\r\n\r\n\r\n\x07" + refusal + "\r\n\r\n" + pressEnter));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Select One : u\r\n\r\n" + refusal + "\r\n\r\n\r\n" + pressEnter));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("K C\r\n\r\n\r\n\r\n" + refusal + "\r\n\r\n\r\n" + pressEnter));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("JOHN SMITH **\r\n\r\n\r\n\r\n\r\n\t\t     There is Public mail to read"
                          "\r\n\r\n" +
                          pressEnter));
    EXPECT_THAT(modem->callerReceived, HasSubstr("Sally Sysop ****\r\n\r\n\r\n\r\n\r\n"
                                                 "\t\t     There is Public mail to read\r\n\r\n"
                                                 "\t\t   There are SysOp Comments to read\r\n\r\n" +
                                                 pressEnter));
    EXPECT_THAT(modem->callerReceived, HasSubstr("For the SysOp\r\n\r\n" + pressEnter));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("\tReady to delete ALL Public messages.  Continue ([Y]/{N}) ? : "
                          "\r\n\r\n\r\n" +
                          pressEnter));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("\tReady to delete ALL SysOp Comments.  Continue ([Y]/{N}) ? : "
                          "y\r\n\r\n\r\n\t\t\t\tMail deleted. \r\n\r\n\r\n" +
                          pressEnter));
    EXPECT_THAT(
        modem->callerReceived,
        HasSubstr("K C\r\n\r\n\r\n\r\n\t\tNo SysOp Comments to delete.\r\n\r\n" + pressEnter));
    EXPECT_NE(readFile("PUBLIC.QS"), "");
    EXPECT_EQ(readFile("COMMENTS.QS"), "");
}

// Users whose mail names are the boards' (COMMENTS, PUBLIC) have no personal mailbox:
// no notice, R P and K P find nothing, and both boards stay whole.
TEST_F(MailCall, BoardIsNobodysPersonalMailbox) {
    writeFile("QUAYSIDE.CFG", std::string(mailConfig) +
                                  "USER:Comm Ents pw 1\r\n"
                                  "USER:Pub Lic pw 1\r\n");
    const std::string comments =
        "FROM: JOHN SMITH on Mon Jun 01 18:42:07 1992\r\n\r\n\r\nFor the SysOp\r\n.\r\n";
    const std::string board =
        "FROM: JOHN SMITH on Mon Jun 01 18:42:07 1992\r\n\r\n\r\nFor everyone\r\n.\r\n";
    writeFile("COMMENTS.QS", comments);
    writeFile("PUBLIC.QS", board);
    for (const char* names : {"Comm Ents pw", "Pub Lic pw"}) {
        logOn(names, names[0] == 'C');
        modem->step("Continue...", 1100, "\r");
        modem->step("Select : ", 0, "R P\r");
        modem->step("Continue...", 1100, "\r");
        modem->step("Select : ", 0, "K\r");
        modem->step("Select One : ", 0, "P\r");
        modem->step("Continue...", 1100, "\r");
        modem->logOff();
    }
    stopAfterCall();
    EXPECT_EQ(run(), 0);

    const std::string& received = modem->callerReceived;
    EXPECT_THAT(received, Not(HasSubstr("Personal mail waiting")));
    EXPECT_THAT(received, Not(HasSubstr("For the SysOp")));
    EXPECT_THAT(received, Not(HasSubstr("Continue ([Y]/{N})")));
    const std::string noticeOnlyOfTheBoard =
        " **\r\n\r\n\r\n\r\n\r\n\t\t     There is Public mail to read\r\n\r\n" + pressEnter;
    EXPECT_THAT(received, HasSubstr("Comm Ents" + noticeOnlyOfTheBoard));
    EXPECT_THAT(received, HasSubstr("Pub Lic" + noticeOnlyOfTheBoard));
    const std::string readNothing =
        "R P\r\n\r\n\r\n\t\tSorry - no personal mail to read. \r\n\r\n" + pressEnter;
    const std::string killNothing =
        "Select One : P\r\n\r\n\t\tNo Personal mail to delete.\r\n\r\n" + pressEnter;
    for (const std::string& text : {readNothing, killNothing}) {
        size_t first = received.find(text);
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_NE(received.find(text, first + 1), std::string::npos) << text;
    }
    EXPECT_EQ(readFile("COMMENTS.QS"), comments);
    EXPECT_EQ(readFile("PUBLIC.QS"), board);
}

TEST_F(MailCall, GoodbyeCommentFollowsAnEAndBothSurvive) {
    writeFile("QUAYSIDE.BYE", "Fair winds\r\n");
    logOn("MARY JONES secret");
    modem->step("Select : ", 0, "E C\r");
    modem->step(" 1[", 0, "First comment\r\r");
    modem->step(editorPrompt, 0, "S\r");
    modem->step("Select : ", 0, "G\r");
    modem->step("Quayside?  ", 0, "Y\r");
    modem->step(" 1[", 0, "Second comment\r\r");
    modem->step(editorPrompt, 0, "S\r");
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    // Straight to the text, no menu; the goodbye file after the save.
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Quayside?  Y\r\n\r\n\r\n\r\n\r\n"
                          "      Enter the text of your message (20 lines maximum)."));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr(editorPrompt + "S\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nFair winds\r\n"));
    std::string comments = readFile("COMMENTS.QS");
    EXPECT_THAT(comments, HasSubstr("\r\n\r\n\r\nFirst comment\r\n.\r\nFROM: MARY JONES on "));
    EXPECT_TRUE(endsWith(comments, "\r\n\r\n\r\nSecond comment\r\n.\r\n")) << comments;
}

TEST_F(MailCall, SaveThatFailsKeepsTheMessageForAnotherTry) {
    mkdirAt("PUBLIC.QS");
    logOn("MARY JONES secret");
    // A directory is no mailbox: no notice.
    modem->step("Select : ", 0, "E U\r");
    modem->step(" 1[", 0, "Kept\r\r");
    modem->step(editorPrompt, 0, "S\r");
    modem->step(editorPrompt, 0, "S\r", [this] { removeDirectoryAt("PUBLIC.QS"); });
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived,
                HasSubstr(editorPrompt +
                          "S\r\n\r\n\r\n\r\n\x07\t\t >>> Error opening mailfile! <<<"
                          "\r\n\r\n" +
                          editorPrompt + "S\r\n\r\n"));
    std::string board = readFile("PUBLIC.QS");
    EXPECT_TRUE(endsWith(board, "\r\n\r\n\r\nKept\r\n.\r\n")) << board;
}

TEST_F(MailCall, AddresseeNotFoundEndsTheCommand) {
    logOn("MARY JONES secret");
    modem->step("Select : ", 0, "E P\r");
    modem->step("Send message to : ", 0, "Nobody Here\r");
    modem->step("Continue...", 1100, "\r");
    modem->step("Select : ", 0, "E P\r");
    modem->step("Send message to : ", 0, " ,;\r");  // no name at all: no message
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("Nobody Here\r\n\r\n\r\n\x07\tSorry! Could not find Nobody Here\r\n\r\n" +
                          pressEnter));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr(" ,;\r\n\r\n\r\n\r\n\r\n\r\n"
                          "                           Quayside V2.30 - Main Menu"));
}

// The instructions warn about it: a body line beginning with "." is stored as typed and,
// when read, ends the message there; the rest follows the question to continue.
TEST_F(MailCall, BodyLineBeginningWithAPeriodCutsTheMessageWhenRead) {
    logOn("MARY JONES secret");
    modem->step("Select : ", 0, "E U\r");
    modem->step(" 1[", 0, "first\r.dot\rafter\r\r");
    modem->step(editorPrompt, 0, "S\r");
    modem->step("Select : ", 0, "R U\r");
    modem->step(continueQuestion, 1100, "Y\r");
    modem->step("Continue...", 1100, "\r");
    modem->logOff();
    stopAfterCall();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(endsWith(readFile("PUBLIC.QS"), "\r\n\r\n\r\nfirst\r\n.dot\r\nafter\r\n.\r\n"));
    EXPECT_THAT(modem->callerReceived,
                HasSubstr("\r\n\r\nfirst\r\n\r\n" + continueQuestion +
                          "Y\r\n\r\n\r\n\r\n\r\n\r\nafter\r\n\r\n" + pressEnter));
}

// At the local console the mailbox choice waits without a time limit, the answers come
// from the keyboard, the editor's prompts still time out, and nothing reaches the line.
TEST_F(MailCall, LocalOperatorReadsDeletesAndTimesOutAtTheEditor) {
    writeFile("COMMENTS.QS",
              "FROM: JOHN SMITH on Mon Jun 01 18:42:07 1992\r\n\r\n\r\n"
              "For the SysOp\r\n.\r\n");
    std::string screenAfterRead;
    watcher = [&] {
        if (elapsedMs() != 309000) return;
        for (int row = 1; row <= 25; ++row)
            screenAfterRead += screenRow(row) + "\n";
    };
    keyAt(2000, "\r");
    keyAt(4000, "Sally Sysop boss\r");
    keyAt(6000, "\r");     // the notice's pause
    keyAt(8000, "R\r");    // the menu waits...
    keyAt(308000, "C\r");  // ...five minutes for the choice
    keyAt(310000, "\r");   // the pause after the read
    keyAt(312000, "K C\r");
    keyAt(314000, "y\r");
    keyAt(316000, "\r");
    keyAt(318000, "E U\r");
    keyAt(320000, "local\r\r");  // then a minute of silence at the editor's prompt
    keyAt(400000, "G\r\r");
    keyAt(420000, "\r");
    keyAt(424000, "\r");
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(screenAfterRead, HasSubstr("For the SysOp")) << screenAfterRead;
    EXPECT_EQ(readFile("COMMENTS.QS"), "");  // deleted
    EXPECT_EQ(readFile("PUBLIC.QS"), "");    // never saved
    EXPECT_EQ(line->sent, "ATE0V1\r");       // nothing of the local call went to the line
}

}  // namespace
