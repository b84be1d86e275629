// U: a file from the caller into the current directory, over an existing one only for
// callers at overwriteLevel, the old one kept as a .BAK when asked.
#include <cstdio>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/disk_reserve_file.h"
#include "files/files.h"
#include "files/upload_target.h"
#include "platform/disk/disk_space.h"
#include "platform/disk/dos_file.h"
#include "platform/disk/drives.h"
#include "serial/serial.h"
#include "session/caller_log.h"
#include "session/session.h"
#include "xmodem/xmodem.h"

namespace {
struct UploadProtocol {
    const char* readyFormat;
    const char* title;
    const char* logName;
};

const UploadProtocol xmodemUpload{"\n\n\tReady to receive %s using XModem/Xmodem CRC\n",
                                  " XModem / XModem CRC Upload ", "XModem"};
const UploadProtocol oneKUpload{"\n\n\tReady to receive %s using 1K-XModem\n", " 1K-XModem Upload ",
                                "1K-XModem"};

// What the transfer did, and whether the file is in place.
void logUpload(const char* name, const UploadProtocol& protocol, const TransferLink& link,
               int result, bool placed) {
    callerLog("upload: %s, %s, %ld bytes, %s%s", name, protocol.logName,
              static_cast<long>(link.bytesMoved), resultText[result],
              result == resultSuccess && !placed ? ", not stored" : "");
}

enum class Replace { no, withBackup, withoutBackup };

bool answeredYes(const char* question) {
    char answer[2] = {};
    sendToCaller(question);
    if (readCallerLine(1, answer, Echo::characters, 60000) == -1) return false;
    return answer[0] == 'Y' || answer[0] == 'y';
}

// The old file steps aside only now that its successor is whole: into the backup name
// (an older backup goes) or out of the way when the rename puts the new one in place.
bool keepBackup(const char* name) {
    char backup[fileNameSize];
    makeBackupName(name, backup);
    if (equalsIgnoringCase(backup, name)) return true;  // X.BAK over X.BAK: nothing to keep apart
    if (fileExists(backup)) dosRemove(backup);
    return dosRename(name, backup) == 0;
}

bool receiveFile(const char* name, const UploadProtocol& protocol, Replace replace) {
    UploadTarget target;
    if (!openUploadTarget(name, target)) return false;
    char readyText[80] = {};
    std::snprintf(readyText, sizeof readyText, protocol.readyFormat, name);
    uploadStatusWindow(readyText);
    windowTitle(2, protocol.title, console.titleAttr, 0);
    StdioXferFile stream(target.stream);
    DiskReserveFile file(&stream, target.tempPath);
    TransferLink link(serial.modemPort);
    int result = xmodemReceive(&file, &link);
    closeWindow();
    if (file.refused()) {
        callerLog("upload: %s stopped, the disk's free space is down to the reserve of %lld MiB",
                  name, static_cast<long long>(diskReserveBytes() >> 20));
    }
    bool whole = closeUploadTarget(target) && result == resultSuccess;
    // One upload at a time puts its file: another node's upload of the same name that
    // finished first has won, and this one fails whole.
    UploadPlacementLock placing;
    if (!placing.held() || !uploadNameUnchanged(target)) {
        discardUpload(target);
        logUpload(name, protocol, link, result, false);
        return false;
    }
    if (!whole) {
        // A new name keeps the blocks received; a file being replaced stays as it was.
        if (replace == Replace::no) {
            placeUpload(target);
        } else {
            discardUpload(target);
        }
        logUpload(name, protocol, link, result, false);
        return false;
    }
    if (replace == Replace::withBackup && !keepBackup(name)) {
        discardUpload(target);
        logUpload(name, protocol, link, result, false);
        return false;
    }
    bool placed = placeUpload(target);
    logUpload(name, protocol, link, result, placed);
    return placed;
}
}  // namespace

void uploadCommand(CommandLine& line) {
    char name[fileNameSize] = {};
    if (askFileName(line, "\t\tEnter Filename to Upload : ", name) == -1) return;
    if (isOutOfReach(name)) {
        refuseFileName();
        return;
    }
    Replace replace = Replace::no;
    if (fileExists(name)) {
        newLines(1, Bell::none);
        sendToCaller("\t\tFile already exists!");
        newLines(2, Bell::none);
        if (session.userTable[session.currentUser]->level < session.overwriteLevel) {
            pressEnterToContinue(60000);
            return;
        }
        if (!answeredYes("\t\tOverwrite existing file? (Y/N) : ")) {
            newLines(1, Bell::none);
            drainInput(serial.modemPort);
            return;
        }
        newLines(1, Bell::none);
        replace = answeredYes("\t\tMake a backup of the existing file? (Y/N) : ")
                      ? Replace::withBackup
                      : Replace::withoutBackup;
        newLines(1, Bell::none);
    }
    int answer = askProtocol();
    if (answer == -1) {
        drainInput(serial.modemPort);
        return;
    }
    // Any answer but 1 or 2 is an abort: no transfer and no result line.
    if (answer == protocolXmodem || answer == protocolOneK) {
        upperCaseName(name);
        bool received =
            receiveFile(name, answer == protocolXmodem ? xmodemUpload : oneKUpload, replace);
        newLines(1, Bell::ring);
        sendToCaller(received ? "\tUpload Complete" : "\tUpload -- FAILED!! --");
    }
    newLines(1, Bell::none);
    if (!session.expertMode) pressEnterToContinue(60000);
    drainInput(serial.modemPort);
}
