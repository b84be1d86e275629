// Fuzzes the telnet filter with arbitrary caller bytes, fed in arbitrary pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modem/modem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TelnetFilter filter(data[0] & 1);
    filter.start();
    std::string lineData;
    std::string reply;
    size_t at = 1;
    while (at < size) {
        const size_t piece = 1 + data[at - 1] % 7;
        const size_t length = piece < size - at ? piece : size - at;
        filter.fromCaller(data + at, length, lineData, reply);
        at += length;
    }
    // Data never grows beyond what came in; every answer is one 3-byte command per request.
    if (lineData.size() > size) std::abort();
    if (reply.size() > size) std::abort();
    std::string out;
    filter.toCaller(data, size, out);
    if (out.size() > 2 * size) std::abort();
    return 0;
}
