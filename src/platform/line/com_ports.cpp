// The COM port table of the platform: a backend factory per port.
#include "platform/line/com_ports.h"

namespace {
LineBackendFactory factories[comPortCount + 1];
}

void comSetFactory(int com, LineBackendFactory factory) {
    if (com >= 1 && com <= comPortCount) factories[com] = std::move(factory);
}

std::unique_ptr<LineBackend> comMakeBackend(int com) {
    if (com < 1 || com > comPortCount || !factories[com]) return nullptr;
    return factories[com]();
}

void comReset() {
    for (auto& factory : factories)
        factory = nullptr;
}
