// Fuzzes the AT command interpreter and the modem around it with arbitrary host bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modem/modem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AtSettings settings;
    AtCommandParser parser(settings);
    std::string reply;
    for (size_t i = 0; i < size; ++i) {
        parser.feed(data[i], reply);
        // One reply per byte is short: an echo and one line's results.
        if (reply.size() > 2048) std::abort();
        reply.clear();
    }

    // The same bytes through the modem, with a caller ringing and time passing.
    VirtualModem modem;
    int64_t now = 0;
    modem.offerCall(now);
    for (size_t i = 0; i < size; ++i) {
        now += data[i] % 64 * 20;
        if (data[i] == 0x01) modem.offerCall(now);
        if (data[i] == 0x02) modem.callerLeft(now);
        if (data[i] == 0x03) modem.setDtr(!modem.online(), now);
        modem.fromHost(data[i], now);
        modem.fromCaller(reinterpret_cast<const char*>(data + i), 1);
        modem.tick(now);
        modem.takeHangUp();
        if (modem.toHost.size() > VirtualModem::maxPendingReplies + size) std::abort();
        modem.toCaller.clear();
    }
    return 0;
}
