// A board row: the node's number on the left, its time in the state on the right, and
// its state between, cut to fit.
#include "frontdoor/board_rows.h"

#include <cstdio>

namespace {

// Builds prefix, then the caller (joined with ": " only when prefix is non-empty), then ": " and
// the command. For example, prefix "local", caller "Sam Sysop" and no command give "local: Sam
// Sysop", and prefix "", caller "Mary Jones" and command "D TIDES.ZIP" give "Mary Jones: D
// TIDES.ZIP".
std::string withCaller(const char* prefix, const NodeRow& row) {
    std::string text = prefix;
    if (!row.caller.empty()) text += (text.empty() ? "" : ": ") + row.caller;
    if (!row.command.empty()) text += ": " + row.command;
    return text;
}

}  // namespace

std::string nodeStateText(const NodeRow& row) {
    switch (row.state) {
        case NodeState::starting:
            return "starting";
        case NodeState::waiting:
            return "waiting";
        case NodeState::ringing:
            return "ringing";
        case NodeState::inCall:
            // An empty caller is handled here, so withCaller never starts an in-call row with ":
            // ".
            return row.caller.empty() ? "caller logging on" : withCaller("", row);
        case NodeState::local:
            return withCaller("local", row);
        case NodeState::restarting:
            return "restarting";
    }
    return "";
}

std::string elapsedText(int64_t ms) {
    // Negative or sub-second spans show as zero; whole seconds are truncated.
    const int64_t seconds = ms > 0 ? ms / 1000 : 0;
    char text[32];
    if (seconds < 3600) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    } else {
        // For example, 3727000 ms is 3727 s, which shows as "1:02:07".
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    }
    return text;
}

std::string boardRow(int number, const NodeRow& row, int64_t nowMs, int width) {
    char head[16];
    std::snprintf(head, sizeof head, "Node %2d  ", number);
    const std::string time = " " + elapsedText(nowMs - row.sinceMs);
    // The head is always nine characters. With width 38 and a time of " 00:12", the state gets 38
    // - 9 - 6 = 23 characters.
    const size_t room = static_cast<size_t>(width) - std::string(head).size() - time.size();
    std::string state = nodeStateText(row);
    if (state.size() > room) state.resize(room);
    // The state is cut first, then padded, so the row is exactly width characters whatever the
    // state's length.
    state.resize(room, ' ');
    return head + state + time;
}
