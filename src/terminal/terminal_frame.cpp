// The frame diff: walk the cells, move the terminal's cursor only where a run of changed
// cells does not continue, switch colours only where the attribute changes.
#include <cstdio>

#include "terminal/terminal.h"

namespace {
// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendMove(std::string& out, int row, int column) {
    char move[32];
    std::snprintf(move, sizeof move, "\033[%d;%dH", row, column);
    out += move;
}

bool sameCell(const Cell& a, const Cell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}
}  // namespace

std::string terminalAttributeSgr(uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    // Bright colours through the aixterm codes 90-97 and 100-107.
    int fgCode = (foreground & 8 ? 90 : 30) + ansiColour[foreground & 7];
    int bgCode = (background & 8 ? 100 : 40) + ansiColour[background & 7];
    char sgr[32];
    std::snprintf(sgr, sizeof sgr, "\033[0;%d;%dm", fgCode, bgCode);
    return sgr;
}

void terminalFrameDiff(const TerminalFrame& shown, const TerminalFrame& next, bool full,
                       std::string& out) {
    bool cellsChanged = false;
    int termRow = 0, termColumn = 0;  // where the terminal's cursor is; 0 = not known
    int termAttribute = -1;
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = next.cells[(row - 1) * screenColumns + column - 1];
            if (!full && sameCell(cell, shown.cells[(row - 1) * screenColumns + column - 1])) {
                continue;
            }
            if (!cellsChanged) {
                // Hide the cursor while cells are written so it does not flicker over them.
                out += "\033[?25l";
                cellsChanged = true;
            }
            if (termRow != row || termColumn != column) appendMove(out, row, column);
            if (cell.attribute != termAttribute) {
                out += terminalAttributeSgr(cell.attribute);
                termAttribute = cell.attribute;
            }
            char glyph[4];
            out.append(glyph, cp437ToUtf8(cell.character, glyph));
            termRow = row;
            // Autowrap is off: at the last column the cursor stays there.
            termColumn = column < screenColumns ? column + 1 : 0;
        }
    }
    bool cursorMoved = next.cursorRow != shown.cursorRow || next.cursorColumn != shown.cursorColumn;
    bool cursorToggled = next.cursorShown != shown.cursorShown;
    if (!cellsChanged && !full && !cursorMoved && !cursorToggled) return;
    if (next.cursorShown) {
        appendMove(out, next.cursorRow, next.cursorColumn);
        out += "\033[?25h";
    } else if (!cellsChanged) {
        out += "\033[?25l";
    }
}
