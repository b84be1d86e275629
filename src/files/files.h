// The file area: the caller's commands that list, enter, show, fetch and send files
// through the drive layer, under the security levels of the configuration.
//
// A caller stands in the current directory of the current drive; `currentDir` names
// that position as last accepted. C moves it under CHDIR: and the ACCESS: rules (the
// first rule that matches decides, a position no rule names is open), L lists it, and
// T, D and U take plain 8.3 names inside it only (see path_security.h).
#pragma once

#include <cstdint>

#include "conversation/command_line.h"
#include "files/path_security.h"
#include "serial/serial_link.h"

// ---- Commands ----
void listDirectoryCommand(CommandLine& line);    // L
void changeDirectoryCommand(CommandLine& line);  // C
void typeFileCommand(CommandLine& line);         // T
void downloadCommand(CommandLine& line);         // D
void uploadCommand(CommandLine& line);           // U

// ---- Change directory and the access rules ----

// 0 on success (currentDir then names the new position), -1 after telling the caller
// why; a refusal leaves every drive and directory as it was.
int changeDirectory(const char* path);
// 1 when the caller's level admits the drive (an upper-case letter), -1 when a drive
// rule refuses it.
int driveAllowed(char letter);
// 1 when the caller's level admits the current directory, -1 when a directory rule
// refuses it (the position of currentDir is then current again).
int pathAllowed();
// Whether the caller may reach a file of the current directory (its host path) where it
// really is: a link that leads into another directory is judged by that directory's
// rules. here is the current directory's real host path (realHostPath(".")).
bool fileAllowed(const std::string& hostPath, const std::string& here);

// ---- Download and upload ----
//
// D sends a file of the current directory to the caller, U receives one into it, both
// with the XModem engine over the host's line. The caller names the file (or chains it to
// the letter), picks a protocol from a short menu and watches the transfer on the
// caller's own program; the local console shows a status window with the counts and the
// engine's last message. An upload over an existing file needs overwriteLevel and can
// keep the old file as a .BAK. An upload is received under a hidden name beside its
// target and put in place only when that loses nothing: the file it replaces survives a
// failed or cancelled transfer, and a new file keeps the blocks received.

constexpr int fileNameSize = 13;  // up to 12 characters and a terminator

// The file name, chained to the command letter or asked for with prompt, checked by
// isIllegalPath; -1 when the caller stayed silent or the name was refused (the check has
// told the caller). name has fileNameSize bytes, cleared.
int askFileName(CommandLine& line, const char* prompt, char* name);
// The protocol menu to the caller.
void chooseProtocol();
// The menu and the caller's one-character answer read as a number (a non-digit is 0);
// -1 when the caller stayed silent.
int askProtocol();
constexpr int protocolXmodem = 1;  // XModem or XModem CRC, 128-byte blocks
constexpr int protocolOneK = 2;    // 1K-XModem
constexpr int protocolAbort = 9;   // "Abort Transfer"

void upperCaseName(char* name);
// The name a replaced file keeps: up to and including the first period, then "BAK" (the
// whole name and "BAK" without a period). When that is no 8.3 name (README gives
// READMEBAK), the name and ".BAK" instead. backup has fileNameSize bytes.
void makeBackupName(const char* name, char* backup);

// The ready and begin texts to the caller, and the status window with its labels on the
// local console; the command writes its title and closes the window after the transfer.
void downloadStatusWindow(const char* readyText);
void uploadStatusWindow(const char* readyText);

// The counts (-1 leaves a count alone) and the engine's message in the window.
void showTransferStatus(int32_t blocks, int32_t bytes, const char* text);
// The local operator cannot cancel a transfer; the caller cancels with CAN CAN.
int noAbort();

// The transfer link of both commands: the serial line, with the window for the status.
class TransferLink : public SerialLink {
  public:
    using SerialLink::SerialLink;
    void status(int32_t blocks, int32_t bytes, const char* text) override {
        if (bytes >= 0) bytesMoved = bytes;
        showTransferStatus(blocks, bytes, text);
    }
    int32_t bytesMoved = 0;  // the engine's last count, for the caller log
    int abortCheck() override { return noAbort(); }
};
