// The node board's text: a node's row (number, state, time in the state) fitted to a
// width. Pure.
#pragma once

#include <cstdint>
#include <string>

#include "frontdoor/node_table.h"

// What the node is doing, in words: "waiting", "ringing", "Mary Jones: D TIDES.ZIP",
// "local: Sam Sysop", ...
std::string nodeStateText(const NodeRow& row);
// "12:07" under an hour, "3:12:07" from then on.
std::string elapsedText(int64_t ms);
// "Node  2  waiting ....  0:12": exactly width characters (width >= 20).
std::string boardRow(int number, const NodeRow& row, int64_t nowMs, int width);
