// The L command: the current directory's sub-directories, five to a line, then its plain
// files, three to a line with their sizes, pausing at Continue? when a page is full.
#include <cstdio>
#include <cstring>

#include "conversation/conversation.h"
#include "files/files.h"
#include "files/listing_format.h"
#include "platform/disk/drives.h"
#include "serial/serial.h"
#include "session/session.h"

namespace {

constexpr int pageLines = 20;
constexpr int linesBeforeFiles = 17;
constexpr int headingSize = 84;  // the heading with a 63-character directory

// One search over the directory; files out of the caller's reach (the host's own, and
// links into directories the caller may not enter) are left out.
class Search {
  public:
    explicit Search(int attribute) {
        more = findFirst("*.*", attribute, &entry, &state) == 0;
        skipHiddenFiles();
    }
    ~Search() {
        if (more) findClose(state);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool more = false;
    FindResult entry{};

    void next() {
        more = findNext(&entry, state) == 0;  // the state is released at the end
        skipHiddenFiles();
    }

  private:
    void skipHiddenFiles() {
        while (more && entry.attribute != attributeDirectory && reach.closed(entry.hostPath)) {
            more = findNext(&entry, state) == 0;
        }
    }

    Reach reach;  // looked at once for the whole listing
    FindState* state = nullptr;
};

// Counts a sent line; false when a full page was followed by the caller's stop.
bool countLine(int& lines, bool drainFirst) {
    if (++lines <= pageLines) return true;
    if (drainFirst && !session.localMode) drainInput(serial.modemPort);
    if (askContinue() < 0) return false;
    lines = 0;
    return true;
}

// Sub-directory lines; every entry is looked at, only plain directories are named, and a
// line is sent even when it names none. false when the caller stopped.
bool listSubDirectories(Search& search, char* line, int& lines) {
    while (search.more) {
        startListingLine(line);
        int names = 0;
        for (;;) {
            if (search.entry.attribute == attributeDirectory) {
                appendDirectoryName(line, search.entry.name, names++);
            }
            search.next();
            if (!search.more || names == directoriesPerLine) break;
        }
        finishListingLine(line);
        sendToCaller(line);
        if (!countLine(lines, false)) return false;
    }
    return true;
}

void listFiles(char* line, int& lines) {
    sendToCaller("\n  Files : ");
    newLines(1, Bell::none);
    lines += 2;
    Search search(0);
    if (!search.more) {
        newLines(2, Bell::none);
        return;
    }
    while (search.more) {
        startListingLine(line);
        for (int position = 0; position < filesPerLine && search.more; ++position) {
            appendFileEntry(line, search.entry.name, search.entry.size, position);
            search.next();
        }
        finishListingLine(line);
        sendToCaller(line);
        if (!countLine(lines, true)) return;
    }
}

}  // namespace

void listDirectoryCommand(CommandLine&) {
    std::memset(session.messageLines, 0, sizeof session.messageLines);
    char* line = session.messageLines[0];
    newLines(3, Bell::none);
    char heading[headingSize];
    std::snprintf(heading, sizeof heading, "  Directory for %s\r\n\n", session.currentDir);
    sendToCaller(heading);
    sendToCaller("  Sub-Directories : ");
    newLines(1, Bell::none);

    int lines = 0;
    bool goOn;
    {
        Search search(attributeDirectory);
        goOn = search.more && listSubDirectories(search, line, lines);
    }
    if (goOn && lines > linesBeforeFiles) {
        goOn = askContinue() >= 0;
        lines = 0;
    }
    if (goOn) listFiles(line, lines);

    if (!session.localMode) drainInput(serial.modemPort);
    if (!session.expertMode) pressEnterToContinue(120000);
}
