// A transfer file over a file of the drive layer, so that a transfer reads and writes
// through the same 8.3, mapped-drive rules as every other file command.
#pragma once

#include "platform/disk/dos_file.h"
#include "xmodem/xmodem.h"

// Over a DosFile the caller opened in binary mode ("rb" or "wb") and closes itself.
class DriveXferFile : public XferFile {
  public:
    explicit DriveXferFile(DosFile* file) : file_(file) {}
    size_t read(uint8_t* buffer, size_t count) override;
    size_t write(const uint8_t* buffer, size_t count) override;
    bool error() const override;

  private:
    DosFile* file_;
};
