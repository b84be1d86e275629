// D: a file of the current directory to the caller with XModem, XModem CRC or 1K-XModem.
#include <cstdio>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/drive_xfer_file.h"
#include "files/files.h"
#include "platform/disk/dos_file.h"
#include "serial/serial.h"
#include "session/caller_log.h"
#include "session/session.h"
#include "xmodem/xmodem.h"

namespace {
struct DownloadProtocol {
    int blockLength;
    const char* readyFormat;
    const char* title;
    const char* logName;
};

const DownloadProtocol xmodemDownload{shortBlockLength,
                                      "\n\n\tReady to send %s : %ld bytes; %ld XModem blocks\n",
                                      " XModem / XModem CRC Download ", "XModem"};
const DownloadProtocol oneKDownload{longBlockLength,
                                    "\n\n\tReady to send %s : %ld bytes; %ld 1K-XModem blocks\n",
                                    " 1K-XModem Download ", "1K-XModem"};

int sendFile(DosFile* file, const char* name, const DownloadProtocol& protocol) {
    long size = dosFileLength(file);
    // The blocks that carry data; a size that fills its last block exactly (0 included)
    // gets one block of fill bytes more, which the announcement does not count.
    long blocks = size / protocol.blockLength + (size % protocol.blockLength != 0 ? 1 : 0);
    char readyText[80] = {};
    std::snprintf(readyText, sizeof readyText, protocol.readyFormat, name, size, blocks);
    downloadStatusWindow(readyText);
    windowTitle(2, protocol.title, console.titleAttr, 0);
    DriveXferFile source(file);
    TransferLink link(serial.modemPort);
    int result = xmodemSend(protocol.blockLength, &source, &link);
    closeWindow();
    // The engine counts the fill of the last block too; the log counts the file's bytes.
    long sent = link.bytesMoved < size ? static_cast<long>(link.bytesMoved) : size;
    callerLog("download: %s, %s, %ld bytes, %s", name, protocol.logName, sent, resultText[result]);
    return result;
}
}  // namespace

void downloadCommand(CommandLine& line) {
    char name[fileNameSize] = {};
    if (askFileName(line, "\t\tEnter Filename to Download : ", name) == -1) return;
    // The host's own files, and files kept out of reach, answer as if they were not there.
    DosFile* file = isOutOfReach(name) ? nullptr : dosOpen(name, "rb");
    if (file == nullptr) {
        newLines(2, Bell::none);
        sendToCaller("\t\tFile not found!");
        newLines(2, Bell::none);
        pressEnterToContinue(60000);
        return;
    }
    int answer = askProtocol();
    upperCaseName(name);
    if (answer == protocolXmodem || answer == protocolOneK) {
        int result = sendFile(file, name, answer == protocolXmodem ? xmodemDownload : oneKDownload);
        newLines(1, Bell::ring);
        sendToCaller(result == resultSuccess ? "\tDownload Complete."
                                             : "\tDownload -- FAILED!! --");
        newLines(1, Bell::none);
        if (!session.expertMode) pressEnterToContinue(60000);
    }
    dosClose(file);
    drainInput(serial.modemPort);
}
