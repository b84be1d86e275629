// The COM port table of the platform: a backend factory per port.
#include "platform/line/com_ports.h"

#include "platform/platform.h"

namespace {
LineBackendFactory* factories() {
    return platform().comPorts.factories;
}
}  // namespace

void comSetFactory(int com, LineBackendFactory factory) {
    if (com >= 1 && com <= comPortCount) factories()[com] = std::move(factory);
}

std::unique_ptr<LineBackend> comMakeBackend(int com) {
    if (com < 1 || com > comPortCount || !factories()[com]) return nullptr;
    return factories()[com]();
}

void comReset() {
    platform().comPorts = {};
}
