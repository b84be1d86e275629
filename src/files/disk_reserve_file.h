// An upload's file that refuses a write the disk's reserve cannot spare. The receiver takes
// the short write as a write error: it cancels, and the upload fails with what the failed
// upload rules leave (a new name keeps the blocks before, a replaced file stays as it was).
#pragma once

#include <string>

#include "xmodem/xmodem.h"

class DiskReserveFile : public XferFile {
  public:
    // hostPath: the file being written, whose disk is asked for its free space.
    DiskReserveFile(XferFile* file, std::string hostPath)
        : file_(file), hostPath_(std::move(hostPath)) {}
    size_t read(uint8_t* buffer, size_t count) override { return file_->read(buffer, count); }
    size_t write(const uint8_t* buffer, size_t count) override;
    bool error() const override { return refused_ || file_->error(); }
    // A write was refused for the reserve.
    bool refused() const { return refused_; }

  private:
    XferFile* file_;
    std::string hostPath_;
    bool refused_ = false;
};
