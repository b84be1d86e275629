// Whole calls with mail on the virtual clock: three users (JOHN SMITH and MARY JONES at
// level 2, Sally Sysop at 9, SYSOP:5), the texts the tests look for, and a few helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/time/clock.h"
#include "support/host_fixture.h"

inline const char mailConfig[] =
    "PORT:1\r\n"
    "BAUD:2400\r\n"
    "RINGBACK:N\r\n"
    "INIT:ATE0V1\r\n"
    "START:C:\\FILES\r\n"
    "SYSOP:5\r\n"
    "USER:JOHN SMITH pw 2\r\n"
    "USER:MARY JONES secret 2\r\n"
    "USER:Sally Sysop boss 9\r\n";

inline const std::string pressEnter = "\t\tPress <ENTER> to Continue...";
inline const std::string editorPrompt =
    "    [S]ave, [A]bort, [L]ist, [I]nsert / [E]dit / [D]elete line? : ";
inline const std::string refusal = "\tSorry - Insufficient security level for SysOp function.";
inline const std::string continueQuestion = "\t\tContinue? ({Y}/[N]) ";

inline bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Monday 1 June 1992, 18:42:07 local time.
inline int64_t workedExampleMoment() {
    struct tm local {};
    local.tm_year = 92;
    local.tm_mon = 5;
    local.tm_mday = 1;
    local.tm_hour = 18;
    local.tm_min = 42;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

class MailCall : public HostRun {
  protected:
    void SetUp() override {
        HostRun::SetUp();
        writeFile("QUAYSIDE.CFG", mailConfig);
    }
    void logOn(const std::string& names, bool first = true) {
        if (first) {
            modem->ring();
        } else {
            modem->ringAgain();
        }
        modem->logOn(names, [this] { before.push_back(mailFiles()); });
    }
    // The mailboxes as each logon began.
    std::vector<std::string> before;
    std::string mailFiles() {
        return readFile("MARYJONE.QS") + "|" + readFile("PUBLIC.QS") + "|" +
               readFile("COMMENTS.QS");
    }
    // Sets the clock to the given moment without a jump in the script's own time.
    void setClock(int64_t seconds) {
        int64_t elapsed = elapsedMs();
        useVirtualClock(seconds, 0);
        startMs = seconds * 1000 - elapsed;
    }
    void mkdirAt(const std::string& name) {
        ASSERT_EQ(mkdir((directory + "/" + name).c_str(), 0755), 0);
    }
    void removeDirectoryAt(const std::string& name) { rmdir((directory + "/" + name).c_str()); }
};
