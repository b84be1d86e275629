// The node table's rules: a node is free only once it says it is waiting, a caller handed
// to it makes it ring, and its log events say who is on it and what they do.
#include "frontdoor/node_table.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test without
    // scanning the whole text.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

// A negative or zero count gives an empty table, where pickFree answers -1 and busyCount 0.
NodeTable::NodeTable(int count) : rows_(static_cast<size_t>(count > 0 ? count : 0)) {}

void NodeTable::enter(int node, NodeState state, int64_t nowMs) {
    NodeRow& row = rows_[static_cast<size_t>(node)];
    // sinceMs moves only on a real change of state, so a repeated waiting keeps the time the node
    // first became free.
    if (row.state != state) row.sinceMs = nowMs;
    row.state = state;
}

// Scans from node 0, so the lowest-numbered waiting node always takes the next caller.
int NodeTable::pickFree() const {
    for (size_t node = 0; node < rows_.size(); ++node) {
        if (rows_[node].state == NodeState::waiting) return static_cast<int>(node);
    }
    return -1;
}

// Starting, waiting and restarting nodes are not counted; only ringing, inCall and local are.
int NodeTable::busyCount() const {
    int busy = 0;
    for (const NodeRow& row : rows_) {
        if (row.state == NodeState::ringing || row.state == NodeState::inCall ||
            row.state == NodeState::local)
            ++busy;
    }
    return busy;
}

void NodeTable::started(int node, int64_t nowMs) {
    enter(node, NodeState::starting, nowMs);
    rows_[static_cast<size_t>(node)].caller.clear();
    rows_[static_cast<size_t>(node)].command.clear();
}

void NodeTable::waiting(int node, int64_t nowMs) {
    NodeRow& row = rows_[static_cast<size_t>(node)];
    enter(node, NodeState::waiting, nowMs);
    row.caller.clear();
    row.command.clear();
    // everWaited is never cleared by started or ended, so it records that the node came up at
    // least once.
    row.everWaited = true;
}

void NodeTable::handed(int node, int64_t nowMs) {
    enter(node, NodeState::ringing, nowMs);
}

void NodeTable::localLogon(int node, int64_t nowMs) {
    enter(node, NodeState::local, nowMs);
}

void NodeTable::ended(int node, int64_t nowMs) {
    enter(node, NodeState::restarting, nowMs);
    rows_[static_cast<size_t>(node)].caller.clear();
    rows_[static_cast<size_t>(node)].command.clear();
}

NodeEventAction NodeTable::event(int node, const std::string& caller, const std::string& text,
                                 int64_t nowMs) {
    NodeRow& row = rows_[static_cast<size_t>(node)];
    // The state and caller are set from prefixes. The action below is chosen by exact match on the
    // whole text, independently of these branches.
    if (startsWith(text, "call answered")) {
        enter(node, NodeState::inCall, nowMs);
    } else if (startsWith(text, "local logon")) {
        enter(node, NodeState::local, nowMs);
    } else if (startsWith(text, "logon accepted")) {
        row.caller = caller;
    } else if (startsWith(text, "command: ")) {
        row.caller = caller;
        // 9 is the length of "command: ", so only the typed command line is kept.
        row.command = text.substr(9);
    }
    if (text == "hang-up: log off and reload (W)") return NodeEventAction::reloadOthers;
    if (text == "local logoff: stop at the keyboard") return NodeEventAction::stopAll;
    return NodeEventAction::none;
}
