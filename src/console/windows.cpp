// The window stack: opening a window saves the console's text-window state and the cells
// beneath, draws the box and makes it the text window; closing puts everything back.
#include <new>

#include "console/console.h"
#include "platform/screen/keyboard.h"

ConsoleState console;

void setCursor(int shape) {
    // Colour text: the underline is scan lines 6 to 7; the painter shows it as such.
    if (shape == 0) consoleCursorVisible(false);
    if (shape == 1) consoleCursorVisible(true);
}

void gotoRowCol(int row, int column) {
    consoleGotoXY(column, row);
}

void openWindow(int top, int left, int height, int width, int fillAttribute, int frameAttribute,
                int style) {
    if (console.windowDepth + 1 >= maxWindows) return;  // the 11th window is not opened
    TextInfo info;
    consoleGetTextInfo(&info);
    // A full screen's worth, whatever the enclosing window's size.
    uint8_t* saved =
        new (std::nothrow) uint8_t[static_cast<size_t>(info.screenHeight) * info.screenWidth * 2];
    if (saved == nullptr) return;  // opened like the 11th: nothing saved or drawn
    ++console.windowDepth;
    WindowFrame& frame = console.windowStack[console.windowDepth];
    frame.left = static_cast<uint8_t>(info.left);
    frame.top = static_cast<uint8_t>(info.top);
    frame.right = static_cast<uint8_t>(info.right);
    frame.bottom = static_cast<uint8_t>(info.bottom);
    frame.textAttribute = static_cast<uint8_t>(info.attribute);
    frame.normalAttribute = static_cast<uint8_t>(info.normalAttribute);
    frame.videoMode = static_cast<uint8_t>(info.videoMode);
    frame.screenHeight = static_cast<uint8_t>(info.screenHeight);
    frame.screenWidth = static_cast<uint8_t>(info.screenWidth);
    frame.cursorX = static_cast<uint8_t>(info.cursorX);
    frame.cursorY = static_cast<uint8_t>(info.cursorY);
    frame.savedScreen = saved;
    consoleGetText(info.left, info.top, info.right, info.bottom, saved);
    frame.style = style;
    frame.frameAttribute = frameAttribute;
    consoleWindow(left, top, left + width - 1, top + height - 1);
    drawBox(top, left, height, width, fillAttribute, frameAttribute, style);
}

void closeWindow() {
    // Only a window that was opened can be closed; a stray close changes nothing.
    if (console.windowDepth < 0) return;
    WindowFrame& frame = console.windowStack[console.windowDepth];
    consoleWindow(frame.left, frame.top, frame.right, frame.bottom);
    consoleTextAttr(frame.textAttribute);
    consolePutText(frame.left, frame.top, frame.right, frame.bottom, frame.savedScreen);
    delete[] frame.savedScreen;
    frame.savedScreen = nullptr;
    consoleGotoXY(frame.cursorX, frame.cursorY);
    --console.windowDepth;
}

void windowTitle(int position, const char* text, int attribute, int bottom) {
    TextInfo info;
    consoleGetTextInfo(&info);
    int row = bottom != 0 ? info.bottom : info.top;
    switch (position) {
        case 0:
            putText(row, info.left, attribute, text);
            break;
        case 1:
            putText(row, info.right, attribute, text);
            break;
        case 2:
            putCentred(row, info.left, info.right, attribute, text);
            break;
        default:
            break;
    }
}

void consoleReset() {
    for (int depth = 0; depth <= console.windowDepth; ++depth)
        delete[] console.windowStack[depth].savedScreen;
    console = {};
    screenReset();
    keyboardReset();
    videoInit();
}
