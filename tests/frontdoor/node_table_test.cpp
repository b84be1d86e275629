// The front door's node table: which node takes the next caller, what the board shows of
// each, and what a node's log event asks of the front door.
#include "frontdoor/node_table.h"

#include <gtest/gtest.h>

#include "frontdoor/board_rows.h"

namespace {

TEST(NodeTable, OnlyAWaitingNodeTakesACaller) {
    NodeTable table(3);
    for (int node = 0; node < 3; ++node)
        table.started(node, 0);
    EXPECT_EQ(table.pickFree(), -1);  // none has said it waits yet
    table.waiting(1, 10);
    table.waiting(2, 10);
    EXPECT_EQ(table.pickFree(), 1);
    table.handed(1, 20);
    EXPECT_EQ(table.pickFree(), 2);
    table.localLogon(2, 30);
    EXPECT_EQ(table.pickFree(), -1);
    EXPECT_EQ(table.busyCount(), 2);
    // A node that ends is not free until it has started again and waits.
    table.ended(1, 40);
    EXPECT_EQ(table.pickFree(), -1);
    table.started(1, 50);
    table.waiting(1, 60);
    EXPECT_EQ(table.pickFree(), 1);
}

TEST(NodeTable, LogEventsSayWhoIsOnANodeAndWhatTheFrontDoorDoes) {
    struct Case {
        const char* caller;
        const char* event;
        NodeState state;
        const char* shown;
        NodeEventAction action;
    };
    const Case cases[] = {
        {"-", "call answered: CONNECT 9600", NodeState::inCall, "caller logging on",
         NodeEventAction::none},
        {"Mary Jones", "logon accepted: mary jones", NodeState::inCall, "Mary Jones",
         NodeEventAction::none},
        {"Mary Jones", "command: D TIDES.ZIP", NodeState::inCall, "Mary Jones: D TIDES.ZIP",
         NodeEventAction::none},
        {"Mary Jones", "hang-up: log off and reload (W)", NodeState::inCall,
         "Mary Jones: D TIDES.ZIP", NodeEventAction::reloadOthers},
        {"-", "local logon at the keyboard", NodeState::local, "local: Mary Jones: D TIDES.ZIP",
         NodeEventAction::none},
        {"-", "local logoff: stop at the keyboard", NodeState::local,
         "local: Mary Jones: D TIDES.ZIP", NodeEventAction::stopAll},
    };
    NodeTable table(1);
    table.started(0, 0);
    table.waiting(0, 0);
    table.handed(0, 5);
    EXPECT_EQ(nodeStateText(table.row(0)), "ringing");
    int64_t at = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(table.event(0, c.caller, c.event, at), c.action) << c.event;
        EXPECT_EQ(table.row(0).state, c.state) << c.event;
        EXPECT_EQ(nodeStateText(table.row(0)), c.shown) << c.event;
        at += 10;
    }
    table.waiting(0, at);
    EXPECT_EQ(nodeStateText(table.row(0)), "waiting");
}

TEST(BoardRows, NumberStateAndTimeFitTheWidth) {
    NodeRow row;
    row.state = NodeState::inCall;
    row.sinceMs = 1000;
    row.caller = "Mary Jones";
    row.command = "D TIDES.ZIP";
    EXPECT_EQ(boardRow(2, row, 73'000, 40), "Node  2  Mary Jones: D TIDES.ZIP   01:12");
    // A long state is cut; the time keeps its place.
    row.command = "T A-VERY-LONG-COMMAND-LINE-THAT-GOES-ON";
    EXPECT_EQ(boardRow(12, row, 3'601'000, 40), "Node 12  Mary Jones: T A-VERY-LO 1:00:00");
    EXPECT_EQ(elapsedText(-5), "00:00");
    EXPECT_EQ(elapsedText(59'999), "00:59");
    EXPECT_EQ(elapsedText(3'599'999), "59:59");
}

}  // namespace
