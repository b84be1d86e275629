// The upload's writes, each first weighed against the disk's reserve.
#include "files/disk_reserve_file.h"

#include "platform/disk/disk_space.h"

size_t DiskReserveFile::write(const uint8_t* buffer, size_t count) {
    if (!diskRoomFor(hostPath_, static_cast<int64_t>(count))) {
        refused_ = true;
        return 0;
    }
    return file_->write(buffer, count);
}
