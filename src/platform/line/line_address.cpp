// Reading a COM port's line address, and building the backend it names.
#include "platform/line/line_address.h"

#include "platform/line/serial_device_backend.h"
#include "platform/line/tcp_modem_backend.h"
#include "platform/time/idle.h"

namespace {

// The split is at the last colon, so "[::1]:2323" gives address "[::1]", then "::1", and port
// "2323". A rest with no colon is all port, with the default address.
bool parseListen(const std::string& rest, LineAddress& out, std::string& error) {
    std::string address = defaultListenAddress;
    std::string port = rest;
    const size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        address = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        // An IPv6 address is written in brackets: [::1]:2323.
        if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
            address = address.substr(1, address.size() - 2);
        }
        // ":2323" or "[]:2323" leaves an empty address, which is refused here.
        if (address.empty()) {
            error = "empty address before the port";
            return false;
        }
    }
    // The five-digit limit keeps stoi from overflowing or throwing. "99999" passes this check, but
    // the range check below refuses it.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        error = "bad port \"" + port + "\"";
        return false;
    }
    const int number = std::stoi(port);
    // Port 0 is refused, as is anything above 65535.
    if (number < 1 || number > 65535) {
        error = "port " + port + " out of range 1-65535";
        return false;
    }
    // out is written only after both parts are valid.
    out.listenAddress = address;
    out.port = number;
    return true;
}

}  // namespace

bool parseLineAddress(const std::string& text, LineAddress& out, std::string& error) {
    LineAddress parsed;
    // rfind(prefix, 0) == 0 is a prefix test: it matches only at position 0.
    const bool ssh = text.rfind("ssh:", 0) == 0;
    if (text.rfind("telnet:", 0) == 0 || text.rfind("tcp:", 0) == 0 || ssh) {
        // The second character tells the two apart: 'e' in "telnet:", 'c' in "tcp:".
        parsed.kind = ssh ? LineKind::ssh : text[1] == 'e' ? LineKind::telnet : LineKind::tcp;
        // find(':') + 1 skips the scheme. The inner error gets the whole text put in front of it.
        if (!parseListen(text.substr(text.find(':') + 1), parsed, error)) {
            error = "line \"" + text + "\": " + error;
            return false;
        }
    } else if (!text.empty() && text[0] == '/') {
        parsed.kind = LineKind::device;
        parsed.devicePath = text;
    } else {
        error =
            "line \"" + text +
            "\": expected telnet:[ADDR:]PORT, tcp:[ADDR:]PORT, ssh:[ADDR:]PORT or a device path";
        return false;
    }
    // out changes only on success.
    out = parsed;
    return true;
}

std::unique_ptr<LineBackend> makeLineBackend(const LineAddress& line) {
    // For ssh the caller gets nullptr and must build that line's backend elsewhere.
    if (line.kind == LineKind::ssh) return nullptr;
    if (line.kind == LineKind::device)
        return std::make_unique<SerialDeviceBackend>(eventLoop(), line.devicePath);
    return std::make_unique<TcpModemBackend>(eventLoop(), line.listenAddress, line.port,
                                             line.kind == LineKind::telnet);
}
