// The file commands' fixture: the host's state as a call leaves it at the menu.
#include "files/file_area.h"

#include <sys/stat.h>

#include "host/host.h"
#include "platform/disk/drives.h"
#include "platform/time/clock.h"
#include "platform/time/idle.h"
#include "serial/serial.h"

void FileArea::SetUp() {
    HostRun::SetUp();
    hostState.comPort = 1;
    serial.modemPort = serialOpen(0x3F8, 0x0C);
    ASSERT_NE(serial.modemPort, nullptr);
    serialSetLine(serial.modemPort, 2400, 'N', 8, 1);
    modem->online = true;
    // The tables must exist before logOn and addRule, which write through session.userTable and
    // session.accessTable.
    ASSERT_EQ(allocateTables(), 0);
    copyField(session.homeDir, "C:\\");
    session.chdirLevel = 0;
    // The home directory is set first, and the caller then starts in C:\FILES.
    standIn("C:\\FILES");
    // startMs is the zero from which elapsedMs counts the scripted caller's time.
    startMs = clockMillis(now());
    // Whenever the host idles while waiting, the scripted caller advances to the current time and
    // can send its next reply.
    idleSetHook([this] { modem->tick(elapsedMs()); });
}

void FileArea::makeDirectory(const std::string& relative) {
    ASSERT_EQ(mkdir((directory + "/" + relative).c_str(), 0755), 0) << relative;
}

std::string FileArea::mapSecondDrive() {
    driveD.emplace("drive-d");
    secondDrive = driveD->path();
    EXPECT_TRUE(drivesMap('D', secondDrive));
    return secondDrive;
}

// Each call overwrites user 0, so a test can log on again at another level between changes.
void FileArea::logOn(int level) {
    copyField(session.userTable[0]->firstName, "Mary");
    copyField(session.userTable[0]->lastName, "Jones");
    session.userTable[0]->level = static_cast<int16_t>(level);
    session.userCount = 1;
    session.currentUser = 0;
}

// The count is raised before the write, so the first rule lands in accessTable[1] and accessCount
// is always the last filled index.
void FileArea::addRule(const char* path, int level) {
    ++session.accessCount;
    copyField(session.accessTable[session.accessCount]->path, path);
    session.accessTable[session.accessCount]->level = static_cast<int16_t>(level);
}

void FileArea::standIn(const char* where) {
    // The drive number is the letter's distance from 'A', so "C:\FILES" selects 2. The letter must
    // be upper case.
    ASSERT_EQ(selectDrive(where[0] - 'A'), 0);
    ASSERT_EQ(setCurrentDirectory(where), 0) << where;
    copyField(session.currentDir, where);
}

// The modem is brought up to the present first, so replies due by now are included. seen then
// marks how much has been handed out.
std::string FileArea::received() {
    modem->tick(elapsedMs());
    std::string all = modem->callerReceived;
    std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
}
