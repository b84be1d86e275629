// The front door's nodes: started, listened to, restarted after a pause when they end,
// and stopped (asked, then killed) when the front door stops.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "frontdoor/front_door_parts.h"
#include "frontdoor/node_process.h"
#include "platform/line/descriptor_passing.h"
#include "platform/system/system_call.h"
#include "platform/time/deadline.h"
#include "session/caller_log.h"

namespace {

std::string endText(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

std::string lineName(int node) {
    return "NODE" + std::to_string(node + 1);
}

}  // namespace

void FrontDoor::log(int node, const std::string& event) {
    callerLogLine(lineName(node).c_str(), event.c_str());
}

bool FrontDoor::startNode(int index) {
    Node& node = nodes_[static_cast<size_t>(index)];
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        log(index, osFailure("socketpair", "a node", errno));
        return false;
    }
    NodeLaunch launch;
    launch.arguments = {"--headless", "--node", std::to_string(index + 1)};
    launch.arguments.insert(launch.arguments.end(), options_.nodeArguments.begin(),
                            options_.nodeArguments.end());
    launch.channel = ends[1];
    // Start-up reports once: the first node's go where the single-line host's would,
    // unless the board is to be painted there (its abort report still comes through).
    const bool speaks = index == 0 && !boardWanted_;
    launch.output = speaks ? -1 : devNull_;
    launch.errors = nodeErrorsQuiet_ ? devNull_ : -1;
    launch.screen = boardWanted_ ? STDOUT_FILENO : -1;
    std::string failure;
    node.pid = launchNode(launch, failure);
    close(ends[1]);
    if (node.pid < 0) {
        close(ends[0]);
        log(index, failure);
        return false;
    }
    node.channel = ends[0];
    node.channelSource =
        loop_.addSource(node.channel, POLLIN, [this, index](short) { onChannel(index); });
    node.pidFd = static_cast<int>(syscall(SYS_pidfd_open, node.pid, 0));
    if (node.pidFd >= 0) {
        node.pidSource =
            loop_.addSource(node.pidFd, POLLIN, [this, index](short) { onNodeEnded(index); });
    }
    table_.started(index, loop_.nowMs());
    return true;
}

// The first node reads the configuration first: if it cannot start, neither can the
// others, and its abort report is the run's.
bool FrontDoor::startFirstNode() {
    if (!startNode(0)) {
        reportAbort("\n\n\nQuayside Execution Aborted!\n\nNode 1 could not be started\n\n\n");
        return false;
    }
    const int64_t until = loop_.nowMs() + firstStartLimitMs;
    while (table_.row(0).state == NodeState::starting && nodes_[0].pid > 0 && !stopRequested() &&
           loop_.nowMs() < until) {
        loop_.turn(200);
    }
    if (table_.row(0).state == NodeState::waiting) return true;
    if (stopRequested()) return false;
    const Node& first = nodes_[0];
    reportAbort(first.abortReport.empty()
                    ? "\n\n\nQuayside Execution Aborted!\n\nNode 1 did not start\n\n\n"
                    : first.abortReport);
    return false;
}

void FrontDoor::closeNode(Node& node) {
    forgetHandedCaller(node);
    if (node.channelSource != 0) loop_.removeSource(node.channelSource);
    if (node.pidSource != 0) loop_.removeSource(node.pidSource);
    if (node.restartTimer != 0) loop_.cancelTimer(node.restartTimer);
    if (node.channel >= 0) close(node.channel);
    if (node.pidFd >= 0) close(node.pidFd);
    node = Node{};
}

void FrontDoor::onNodeEnded(int index) {
    Node& node = nodes_[static_cast<size_t>(index)];
    int status = 0;
    if (node.pid <= 0 || waitpid(node.pid, &status, WNOHANG) != node.pid) return;
    // What it still said (its abort report, its last events) is read before it goes.
    onChannel(index);
    const std::string report = node.abortReport;
    const bool wasLocal = localNode_ == index;
    closeNode(node);
    node.abortReport = report;
    table_.ended(index, loop_.nowMs());
    if (wasLocal) endLocal();
    // The first start's failure ends the run with its report; nothing is started again.
    if (stopping_ || stopRequested() || !table_.row(0).everWaited) return;
    log(index, "node ended (" + endText(status) + "), started again in a second");
    node.restartTimer = loop_.addTimer(loop_.nowMs() + restartPauseMs, [this, index] {
        nodes_[static_cast<size_t>(index)].restartTimer = 0;
        if (!stopping_ && !stopRequested()) startNode(index);
        paintBoard();
    });
    paintBoard();
}

void FrontDoor::onChannel(int index) {
    for (;;) {
        Node& node = nodes_[static_cast<size_t>(index)];
        if (node.channel < 0) return;
        char bytes[nodeMessageLimit];
        int fd = -1;
        const ssize_t got = receiveWithDescriptor(node.channel, bytes, sizeof bytes, fd);
        if (fd >= 0) close(fd);  // nodes send no descriptors
        if (got <= 0) {
            // The node closed its end: it is ending; its pidfd says when.
            if (got == 0 && node.channelSource != 0) {
                loop_.setEvents(node.channelSource, EventLoop::unwatched);
            }
            return;
        }
        NodeMessage message;
        if (decodeNodeMessage(bytes, static_cast<size_t>(got), message)) onMessage(index, message);
    }
}

void FrontDoor::onMessage(int index, const NodeMessage& message) {
    Node& node = nodes_[static_cast<size_t>(index)];
    switch (message.type) {
        case NodeMessageType::waiting:
            forgetHandedCaller(node);
            if (table_.row(index).state == NodeState::starting) log(index, "node ready for calls");
            table_.waiting(index, loop_.nowMs());
            if (localNode_ == index) endLocal();
            break;
        case NodeMessageType::ringing:
            forgetHandedCaller(node);
            break;
        case NodeMessageType::event: {
            const NodeEventAction action =
                table_.event(index, message.caller, message.text, loop_.nowMs());
            if (action == NodeEventAction::stopAll) requestStop();
            if (action == NodeEventAction::reloadOthers) {
                NodeMessage reload;
                reload.type = NodeMessageType::reload;
                for (int other = 0; other < options_.nodes; ++other) {
                    if (other != index) sendToNode(other, reload);
                }
            }
            break;
        }
        case NodeMessageType::abort:
            node.abortReport = message.text;
            break;
        default:
            break;
    }
    paintBoard();
}

void FrontDoor::sendToNode(int index, const NodeMessage& message) {
    const Node& node = nodes_[static_cast<size_t>(index)];
    if (node.channel < 0) return;
    const std::string bytes = encodeNodeMessage(message);
    sendWithDescriptor(node.channel, bytes.data(), bytes.size(), -1);
}

// Each node is asked to stop (it hangs up its caller); one that has not ended when the
// time is up is killed, which hangs up its caller all the same.
void FrontDoor::stopNodes() {
    stopping_ = true;
    for (Node& node : nodes_) {
        if (node.restartTimer != 0) loop_.cancelTimer(node.restartTimer);
        node.restartTimer = 0;
        if (node.pid > 0) kill(node.pid, SIGTERM);
    }
    const int64_t until = loop_.nowMs() + stopLimitMs;
    auto anyLeft = [this] {
        for (const Node& node : nodes_) {
            if (node.pid > 0) return true;
        }
        return false;
    };
    while (anyLeft() && loop_.nowMs() < until)
        loop_.turn(static_cast<int>(until - loop_.nowMs()));
    for (Node& node : nodes_) {
        if (node.pid <= 0) continue;
        kill(node.pid, SIGKILL);
        waitpid(node.pid, nullptr, 0);
        closeNode(node);
    }
}
