// Inside the front door: its state and the steps its files share (callers, nodes, board).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontdoor/busy_callers.h"
#include "frontdoor/front_door.h"
#include "frontdoor/node_message.h"
#include "frontdoor/node_table.h"
#include "frontdoor/ssh_busy_callers.h"
#include "platform/time/event_loop.h"

class FrontDoor {
  public:
    FrontDoor(EventLoop& loop, const FrontDoorOptions& options);
    ~FrontDoor();
    FrontDoor(const FrontDoor&) = delete;
    FrontDoor& operator=(const FrontDoor&) = delete;
    int run();
    const std::string& abortReport() const { return abortReport_; }

    // How long a node has to take a caller handed to it.
    static constexpr int64_t handOverLimitMs = 5000;
    // The pause before a node that ended is started again.
    static constexpr int64_t restartPauseMs = 1000;
    // How long the nodes have to end after a stop before they are killed.
    static constexpr int64_t stopLimitMs = 1500;
    // How long the first node may take to come up.
    static constexpr int64_t firstStartLimitMs = 60000;

  private:
    struct Listener {
        FrontDoorLine line;
        int fd = -1;
        int source = 0;
        int64_t pausedUntil = 0;
        int resumeTimer = 0;
    };
    struct Node {
        pid_t pid = -1;
        int pidFd = -1;
        int pidSource = 0;
        int channel = -1;
        int channelSource = 0;
        int handedFd = -1;  // the caller handed over, until the node says it rings
        LineKind handedKind = LineKind::telnet;
        int handTimer = 0;
        int restartTimer = 0;
        std::string abortReport;
    };

    // Callers (front_door_callers.cpp)
    bool openListeners();
    void closeListeners();
    void acceptCallers(size_t listener);
    void handOver(int fd, const FrontDoorLine& line);
    void handOverExpired(int node);
    void forgetHandedCaller(Node& node);
    void sendBusy(int fd, LineKind kind);

    // Nodes (front_door_nodes.cpp)
    bool startNode(int node);
    bool startFirstNode();
    void onNodeEnded(int node);
    void onChannel(int node);
    void onMessage(int node, const NodeMessage& message);
    void sendToNode(int node, const NodeMessage& message);
    void closeNode(Node& node);
    void stopNodes();
    void log(int node, const std::string& event);

    // The board (front_door_board.cpp)
    void startBoard();
    void paintBoard();
    void serveKeys();
    void startLocal();
    void endLocal();

    void reportAbort(const std::string& report);

    EventLoop& loop_;
    FrontDoorOptions options_;
    NodeTable table_;
    std::vector<Listener> listeners_;
    std::vector<Node> nodes_;
    BusyCallers busy_;
    SshBusyCallers sshBusy_;
    std::string abortReport_;
    bool stopping_ = false;
    bool boardWanted_ = false;  // the board is painted once the nodes are started
    bool boardPainted_ = false;
    int boardTimer_ = 0;
    int localNode_ = -1;
    int devNull_ = -1;
    bool nodeErrorsQuiet_ = false;  // the board is painted on the terminal stderr goes to
};
