// An in-memory transfer file for the tests: records every write, can refuse writes past a
// limit and can report a read error after a given number of bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "xmodem/xmodem.h"

class MemoryXferFile : public XferFile {
  public:
    std::vector<uint8_t> contents;
    size_t readPosition = 0;
    size_t writeLimit = SIZE_MAX;  // writes beyond this many bytes in all come up short
    size_t failReadAt = SIZE_MAX;  // reads stop here with the error flag set
    std::vector<size_t> writeSizes;

    MemoryXferFile() = default;
    explicit MemoryXferFile(std::vector<uint8_t> data) : contents(std::move(data)) {}

    size_t read(uint8_t* buffer, size_t count) override {
        size_t end = std::min(contents.size(), failReadAt);
        size_t n = std::min(count, end - std::min(end, readPosition));
        if (n > 0) memcpy(buffer, contents.data() + readPosition, n);
        readPosition += n;
        if (n < count && readPosition >= failReadAt) failed = true;
        return n;
    }
    size_t write(const uint8_t* buffer, size_t count) override {
        size_t room = writeLimit - std::min(writeLimit, contents.size());
        size_t n = std::min(count, room);
        contents.insert(contents.end(), buffer, buffer + n);
        writeSizes.push_back(count);
        return n;
    }
    bool error() const override { return failed; }

  private:
    bool failed = false;
};
