// The front door's picture of its nodes: which is free for the next caller, what each is
// doing for the board, and what a node's log event asks of the front door.
//
// Pure: the events and the time come in, the states and the answers go out; the front
// door's shell does the system calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class NodeState {
    starting,    // started, not yet waiting for a call
    waiting,     // free: the next caller may go to it
    ringing,     // a caller was handed to it
    inCall,      // a remote caller is on it
    local,       // the operator is logged on at it
    restarting,  // it ended; started again after a pause
};

struct NodeRow {
    NodeState state = NodeState::starting;
    int64_t sinceMs = 0;  // when it entered the state
    std::string caller;   // logged-on caller's name, "" before a logon
    std::string command;  // their last command line
    bool everWaited = false;
};

// What a node's event asks of the front door.
enum class NodeEventAction { none, reloadOthers, stopAll };

class NodeTable {
  public:
    explicit NodeTable(int count);

    int count() const { return static_cast<int>(rows_.size()); }
    const NodeRow& row(int node) const { return rows_[static_cast<size_t>(node)]; }
    // The free node for the next caller (the first waiting one), -1 when all are busy.
    int pickFree() const;
    int busyCount() const;

    void started(int node, int64_t nowMs);
    void waiting(int node, int64_t nowMs);
    void handed(int node, int64_t nowMs);
    void localLogon(int node, int64_t nowMs);
    void ended(int node, int64_t nowMs);
    // A caller log event of the node: "call answered: ...", "logon accepted: ...",
    // "command: ...", a W's "hang-up: log off and reload (W)", ...
    NodeEventAction event(int node, const std::string& caller, const std::string& text,
                          int64_t nowMs);

  private:
    void enter(int node, NodeState state, int64_t nowMs);
    std::vector<NodeRow> rows_;
};
