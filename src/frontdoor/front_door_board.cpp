// The node board on the local screen: a row per node with its state and the time in it,
// repainted as the nodes' events come and once a second for the times. ENTER logs on
// locally at a free node, which has the terminal until that logon ends.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "frontdoor/board_rows.h"
#include "frontdoor/front_door_parts.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/terminal_painter.h"
#include "quayside_version.h"

namespace {

constexpr uint8_t boardAttr = 0x07;  // light grey on black, as the host's own screens
constexpr uint8_t titleAttr = 0x70;  // black on light grey
constexpr int firstNodeRow = 4;
constexpr int rowsPerColumn = 20;
constexpr int64_t timesRepaintMs = 1000;

void putText(int row, int column, const std::string& text, uint8_t attribute) {
    Cell* cells = videoMemory();
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= screenColumns; ++i) {
        cells[(row - 1) * screenColumns + column - 1 + static_cast<int>(i)] =
            Cell{static_cast<uint8_t>(text[i]), attribute};
    }
}

std::string lineText(const FrontDoorLine& line) {
    const char* kind = line.address.kind == LineKind::telnet ? "telnet "
                       : line.address.kind == LineKind::ssh  ? "ssh "
                                                             : "tcp ";
    return kind + line.address.listenAddress + ":" + std::to_string(line.address.port);
}

std::string centred(const std::string& text) {
    const size_t pad = text.size() < screenColumns ? (screenColumns - text.size()) / 2 : 0;
    std::string row(pad, ' ');
    row += text;
    row.resize(screenColumns, ' ');
    return row;
}

}  // namespace

void FrontDoor::startBoard() {
    boardPainted_ = boardWanted_ && screenStartPainter(options_.headless);
    consoleCursorVisible(false);
    keyboardStart();
    paintBoard();
}

void FrontDoor::paintBoard() {
    if (localNode_ >= 0) return;  // the node's own screen has the terminal
    Cell* cells = videoMemory();
    std::fill(cells, cells + static_cast<ptrdiff_t>(screenRows) * screenColumns,
              Cell{' ', boardAttr});
    putText(
        1, 1,
        centred("Quayside V" QUAYSIDE_VERSION " - " + std::to_string(options_.nodes) + " nodes"),
        titleAttr);
    std::string lines;
    for (const FrontDoorLine& line : options_.lines)
        lines += (lines.empty() ? "" : "   ") + lineText(line);
    putText(2, 1, centred(lines), boardAttr);
    const bool twoColumns = options_.nodes > rowsPerColumn;
    const int width = twoColumns ? screenColumns / 2 - 1 : screenColumns - 2;
    const int64_t nowMs = loop_.nowMs();
    const int half = (options_.nodes + 1) / 2;
    for (int node = 0; node < options_.nodes; ++node) {
        const int row = firstNodeRow + (twoColumns ? node % half : node);
        const int column = twoColumns && node >= half ? screenColumns / 2 + 1 : 2;
        putText(row, column, boardRow(node + 1, table_.row(node), nowMs, width), boardAttr);
    }
    putText(
        screenRows, 1,
        centred("ENTER: log on locally at a free node    " + std::to_string(table_.busyCount()) +
                " of " + std::to_string(options_.nodes) + " busy"),
        titleAttr);
    if (boardTimer_ == 0) {
        boardTimer_ = loop_.addTimer(nowMs + timesRepaintMs, [this] {
            boardTimer_ = 0;
            paintBoard();
        });
    }
}

void FrontDoor::serveKeys() {
    while (keyWaiting() && localNode_ < 0) {
        if (readKey() == '\r') startLocal();
    }
}

void FrontDoor::startLocal() {
    const int node = table_.pickFree();
    if (node < 0) return;  // every node is busy: the board says so
    table_.localLogon(node, loop_.nowMs());
    paintBoard();
    screenRefresh();
    // The terminal is handed back before the node is told, so the node's screen never
    // lands under the board's.
    keyboardStop();
    screenSuspend();
    localNode_ = node;
    NodeMessage message;
    message.type = NodeMessageType::local;
    sendToNode(node, message);
}

void FrontDoor::endLocal() {
    localNode_ = -1;
    keyboardStart();
    screenResume();
    paintBoard();
}
