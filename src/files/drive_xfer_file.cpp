// The transfer file over the drive layer's files.
#include "files/drive_xfer_file.h"

size_t DriveXferFile::read(uint8_t* buffer, size_t count) {
    return dosRead(buffer, 1, count, file_);
}

size_t DriveXferFile::write(const uint8_t* buffer, size_t count) {
    return dosWrite(buffer, 1, count, file_);
}

bool DriveXferFile::error() const {
    return dosError(file_);
}
