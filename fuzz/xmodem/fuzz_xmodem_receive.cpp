// Feeds arbitrary line bytes to the receiver: after the input runs out the line is silent,
// and every wait ends at once. The line is quiet whenever the receiver purges it, or the
// first purge would swallow the whole input. The receiver must end with a result code, never crash,
// and never hand the file anything but whole blocks from its data area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "xmodem/xmodem.h"

namespace {

const uint8_t* input = nullptr;
size_t inputSize = 0;
size_t inputPosition = 0;

class FuzzLink : public XferLink {
  public:
    int putByte(uint8_t) override { return 0; }
    int getByte(int32_t timeoutMs, int* errorFlag) override {
        if (errorFlag != nullptr) *errorFlag = 0;
        const bool purging = timeoutMs == 1000 && errorFlag == nullptr;
        if (purging || inputPosition >= inputSize) return -1;
        return input[inputPosition++];
    }
    // Every wait ends at once, so no time passes.
    int64_t clockMs() override { return 0; }
};

class SinkFile : public XferFile {
  public:
    size_t read(uint8_t*, size_t) override { return 0; }
    size_t write(const uint8_t* buffer, size_t count) override {
        if (count != 128 && count != 1024) abort();
        // Touch every byte handed over, so a bad pointer or length shows up at once.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < count; ++i)
            sum = static_cast<uint8_t>(sum + buffer[i]);
        return count;
    }
    bool error() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input = data;
    inputSize = size;
    inputPosition = 0;
    SinkFile file;
    FuzzLink link;
    int result = xmodemReceive(&file, &link);
    if (result < 0 || result >= resultCount) abort();
    return 0;
}
