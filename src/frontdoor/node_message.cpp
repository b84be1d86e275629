// The node messages on the wire: type, kind, caller, NUL, text.
#include "frontdoor/node_message.h"

#include <cstring>

// Lays out type byte, kind byte, caller cut to 64 bytes, NUL, then text, and cuts the whole
// datagram to nodeMessageLimit. A long text is therefore shortened from its end, while the
// separator always survives.
std::string encodeNodeMessage(const NodeMessage& message) {
    std::string bytes;
    bytes += static_cast<char>(message.type);
    bytes += static_cast<char>(message.kind);
    bytes += message.caller.substr(0, 64);
    bytes += '\0';
    bytes += message.text;
    if (bytes.size() > nodeMessageLimit) bytes.resize(nodeMessageLimit);
    return bytes;
}

// Needs at least type, kind and NUL. The kind byte is taken unchecked. Example:
// {6,0,'-',0,'h','i'} of length 6 finds the NUL at index 3, so the caller is "-" (1 byte) and the
// text is the 6-3-1=2 bytes "hi".
bool decodeNodeMessage(const char* bytes, size_t length, NodeMessage& out) {
    if (length < 3 || length > nodeMessageLimit) return false;
    const auto type = static_cast<uint8_t>(bytes[0]);
    if (type < static_cast<uint8_t>(NodeMessageType::caller) ||
        type > static_cast<uint8_t>(NodeMessageType::abort))
        return false;
    // The NUL is searched only from byte 2, so a zero kind byte is not mistaken for the separator.
    const void* end = std::memchr(bytes + 2, '\0', length - 2);
    if (end == nullptr) return false;
    const size_t callerLength = static_cast<size_t>(static_cast<const char*>(end) - (bytes + 2));
    out.type = static_cast<NodeMessageType>(type);
    out.kind = static_cast<uint8_t>(bytes[1]);
    out.caller.assign(bytes + 2, callerLength);
    out.text.assign(bytes + 3 + callerLength, length - 3 - callerLength);
    return true;
}
