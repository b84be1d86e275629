// What a front door and its nodes tell each other over the unix socket between them: one
// datagram a message, a type byte, a kind byte, then the caller's name and a text.
//
//   door -> node   caller (the accepted socket rides along, kind says its line)
//                  reload (a W on another node), local (a local logon at the board)
//   node -> door   waiting (free for a caller), ringing (took the caller handed to it),
//                  event (a caller log event: the caller and the event), abort (the
//                  node's abort report, just before it exits)
//
// Pure: bytes in, message out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class NodeMessageType : uint8_t {
    caller = 1,
    reload,
    local,
    waiting,
    ringing,
    event,
    abort,
};

struct NodeMessage {
    NodeMessageType type = NodeMessageType::waiting;
    uint8_t kind = 0;    // caller: the LineKind of the listener it came in on
    std::string caller;  // event: the caller's name, "-" before a logon
    std::string text;    // event: the event; abort: the report
};

// Longest message on the wire; longer texts are cut to fit.
constexpr size_t nodeMessageLimit = 1024;

std::string encodeNodeMessage(const NodeMessage& message);
// False for bytes that are no message (unknown type, no separator, too long).
bool decodeNodeMessage(const char* bytes, size_t length, NodeMessage& out);
