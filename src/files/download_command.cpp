// D: a file of the current directory to the caller with XModem, XModem CRC or 1K-XModem.
#include <cstdio>

#include "console/console.h"
#include "conversation/conversation.h"
#include "files/path_security.h"
#include "files/transfer.h"
#include "host/host.h"
#include "platform/dos_file.h"
#include "serial/serial.h"
#include "xmodem/xmodem.h"

namespace {
class DosXferFile : public XferFile {
  public:
    explicit DosXferFile(DosFile* file) : file(file) {}
    size_t read(uint8_t* buffer, size_t count) override { return dosRead(buffer, 1, count, file); }
    size_t write(const uint8_t* buffer, size_t count) override {
        return dosWrite(buffer, 1, count, file);
    }
    bool error() const override { return dosError(file); }

  private:
    DosFile* file;
};

void waitSent() {
    serialWaitSent(modemPort);
}

struct DownloadProtocol {
    int blockLength;
    const char* readyFormat;
    const char* title;
};

const DownloadProtocol xmodemDownload{
    shortBlockLength, "\n\n\tReady to send %s : %ld bytes; %ld XModem blocks\n",
    " XModem / XModem CRC Download "};
const DownloadProtocol oneKDownload{
    longBlockLength, "\n\n\tReady to send %s : %ld bytes; %ld 1K-XModem blocks\n",
    " 1K-XModem Download "};

int sendFile(DosFile* file, const char* name, const DownloadProtocol& protocol) {
    long size = dosFileLength(file);
    // The blocks that carry data; a size that fills its last block exactly (0 included)
    // gets one block of fill bytes more, which the announcement does not count.
    long blocks = size / protocol.blockLength + (size % protocol.blockLength != 0 ? 1 : 0);
    char readyText[80] = {};
    std::snprintf(readyText, sizeof readyText, protocol.readyFormat, name, size, blocks);
    downloadStatusWindow(readyText);
    windowTitle(2, protocol.title, titleAttr, 0);
    DosXferFile source(file);
    int result = xmodemSend(protocol.blockLength, &source, linkPutByte, linkGetByte,
                            showTransferStatus, noAbort, waitSent);
    closeWindow();
    return result;
}
}  // namespace

void downloadCommand() {
    char name[fileNameSize] = {};
    if (askFileName("\t\tEnter Filename to Download : ", name) == -1) return;
    // The host's own files are answered as if they were not there.
    DosFile* file = isHostFile(name) ? nullptr : dosOpen(name, "rb");
    if (file == nullptr) {
        newLines(2, 0);
        sendToCaller("\t\tFile not found!");
        newLines(2, 0);
        pressEnterToContinue(60000);
        return;
    }
    int answer = askProtocol();
    upperCaseName(name);
    if (answer == protocolXmodem || answer == protocolOneK) {
        int result = sendFile(file, name, answer == protocolXmodem ? xmodemDownload : oneKDownload);
        newLines(1, 1);
        sendToCaller(result == resultSuccess ? "\tDownload Complete." : "\tDownload -- FAILED!! --");
        newLines(1, 0);
        if (!expertMode) pressEnterToContinue(60000);
    }
    dosClose(file);
    drainInput(modemPort);
}
