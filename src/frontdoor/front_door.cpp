// The front door's run: listeners, the first node, the others, the board, then the loop
// until a stop, and every node stopped before it exits.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "frontdoor/front_door_parts.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminal_painter.h"
#include "platform/time/deadline.h"
#include "platform/time/idle.h"

FrontDoor::FrontDoor(EventLoop& loop, const FrontDoorOptions& options)
    : loop_(loop),
      options_(options),
      table_(options.nodes),
      nodes_(static_cast<size_t>(options.nodes)),
      busy_(loop),
      sshBusy_(loop, options.hostKey) {
    devNull_ = open("/dev/null", O_RDWR | O_CLOEXEC);
    boardWanted_ = !options.headless && isatty(STDOUT_FILENO) != 0;
    // A log line on the terminal the board is painted on would tear it: the nodes' go to
    // the --log file only, as the single-line host's do while it paints.
    nodeErrorsQuiet_ = boardWanted_ && isatty(STDERR_FILENO) != 0;
}

FrontDoor::~FrontDoor() {
    closeListeners();
    for (Node& node : nodes_)
        closeNode(node);
    busy_.closeAll();
    sshBusy_.closeAll();
    if (boardTimer_ != 0) loop_.cancelTimer(boardTimer_);
    if (devNull_ >= 0) close(devNull_);
}

// As the single-line host ends an aborted run: the report on standard output.
void FrontDoor::reportAbort(const std::string& report) {
    if (abortReport_.empty()) abortReport_ = report;
}

int FrontDoor::run() {
    // A flood of callers, each a descriptor for a moment: as many as the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (!openListeners() || !startFirstNode()) {
        stopNodes();
        return abortReport_.empty() ? 0 : 1;  // a stop during the start is no failure
    }
    for (int node = 1; node < options_.nodes && !stopRequested(); ++node)
        startNode(node);
    startBoard();
    while (!stopRequested()) {
        loop_.turn(idleMaxSleepMs);
        serveKeys();
    }
    stopping_ = true;
    closeListeners();
    busy_.closeAll();
    sshBusy_.closeAll();
    stopNodes();
    keyboardStop();
    screenStopPainter();
    return abortReport_.empty() ? 0 : 1;
}

int runFrontDoor(const FrontDoorOptions& options, std::string& abortReport) {
    FrontDoor door(eventLoop(), options);
    const int status = door.run();
    abortReport = door.abortReport();
    return status;
}
