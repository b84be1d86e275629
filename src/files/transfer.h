// The file area's transfers: D sends a file of the current directory to the caller, U
// receives one from the caller into it, both with the XModem engine over the host's line.
//
// The caller names the file (or chains it to the letter), picks a protocol from a short
// menu and watches the transfer on the caller's own program; the local console shows a
// status window with the block and byte counts and the engine's last message. An upload
// over an existing file needs overwriteLevel and can keep the old file as a .BAK. An
// upload is received under a hidden name beside its target and put in place only when
// that loses nothing: the file it replaces survives a failed or cancelled transfer.
#pragma once

#include <cstdint>

void downloadCommand();
void uploadCommand();

// ---- Pieces of both commands ----

constexpr int fileNameSize = 13;  // up to 12 characters and a terminator

// The file name, chained to the command letter or asked for with prompt, checked by
// isIllegalPath; -1 when the caller stayed silent or the name was refused (the check has
// told the caller). name has fileNameSize bytes, cleared.
int askFileName(const char* prompt, char* name);
// The protocol menu to the caller.
void chooseProtocol();
// The menu and the caller's one-character answer read as a number (a non-digit is 0);
// -1 when the caller stayed silent.
int askProtocol();
constexpr int protocolXmodem = 1;    // XModem or XModem CRC, 128-byte blocks
constexpr int protocolOneK = 2;      // 1K-XModem
constexpr int protocolAbort = 9;     // "Abort Transfer"

void upperCaseName(char* name);
// The name a replaced file keeps: up to and including the first period, then "BAK" (the
// whole name and "BAK" without a period). When that is no 8.3 name (README gives
// READMEBAK), the name and ".BAK" instead. backup has fileNameSize bytes.
void makeBackupName(const char* name, char* backup);

// The ready and begin texts to the caller, and the status window with its labels on the
// local console; the command writes its title and closes the window after the transfer.
void downloadStatusWindow(const char* readyText);
void uploadStatusWindow(const char* readyText);

// Engine callbacks: the counts (-1 leaves a count alone) and the message in the window;
// the local operator cannot cancel a transfer, the caller cancels with CAN CAN.
void showTransferStatus(int32_t blocks, int32_t bytes, const char* text);
int noAbort();
// The next byte from the line, or -1 after the timeout; the line reports no damaged bytes.
int linkGetByte(int32_t timeoutMs, int* errorFlag);
