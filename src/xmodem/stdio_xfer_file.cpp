// The transfer file over a stdio stream opened in binary mode.
#include "xmodem/xmodem.h"

size_t StdioXferFile::read(uint8_t* buffer, size_t count) {
    return fread(buffer, 1, count, stream_);
}

size_t StdioXferFile::write(const uint8_t* buffer, size_t count) {
    return fwrite(buffer, 1, count, stream_);
}

bool StdioXferFile::error() const {
    return ferror(stream_) != 0;
}
