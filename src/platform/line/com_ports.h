// Which backend stands behind each COM port (1..4): the virtual modem by default,
// --com N=LINE on the command line, an in-memory line in tests.
#pragma once

#include <functional>
#include <memory>

#include "platform/line/line_backend.h"

using LineBackendFactory = std::function<std::unique_ptr<LineBackend>()>;

constexpr int comPortCount = 4;

// The factory of each COM port, 1..4 (slot 0 unused).
struct ComPortTable {
    LineBackendFactory factories[comPortCount + 1];
};

void comSetFactory(int com, LineBackendFactory factory);
// A new backend for the port, or nullptr when none is configured.
std::unique_ptr<LineBackend> comMakeBackend(int com);
void comReset();
