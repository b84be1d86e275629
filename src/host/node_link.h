// A node behind a front door: the single-line host, unchanged, whose virtual modem has no
// listener of its own. Its callers come over the unix socket to the front door (descriptor
// 3), each accepted socket with the kind of line it came in on; the modem rings, the host
// answers and runs the call as ever. The node tells the front door when it waits for a
// call, when it rings, and every caller log event; the front door tells it of a W on
// another node (the tables are read again at the next wait) and of a local logon asked
// for at the board (the node's screen then has the terminal, descriptor 4, until the
// logon ends).
#pragma once

#include <memory>
#include <string>

#include "frontdoor/node_message.h"
#include "platform/line/line_backend.h"
#include "platform/time/event_loop.h"
#include "ssh/ssh_host_key.h"

class SshModemBackend;
class TcpModemBackend;

class NodeLink {
  public:
    // hostKey: the SSH line's key, for SSH callers (nullptr: the front door has no ssh:
    // line, and such a caller is hung up).
    NodeLink(EventLoop& loop, int node, int channel, int screen,
             std::shared_ptr<const SshHostKey> hostKey);
    ~NodeLink();
    NodeLink(const NodeLink&) = delete;
    NodeLink& operator=(const NodeLink&) = delete;

    // What stands behind every COM port of a node: the virtual modem, fed by the front door.
    std::unique_ptr<LineBackend> makeBackend();
    // At each pass of the wait loop: a reload asked for, the end of a local logon, and
    // the word to the front door that the node is free.
    void atWait();
    // The node's abort report, for the front door to print.
    void sendAbort(const std::string& report);

  private:
    class Modem;
    class SshModem;
    struct CallerKindRow;
    static const CallerKindRow callerKinds[];
    void onChannel();
    void takeCaller(uint8_t kind, int fd);
    void takeTelnet(int fd);
    void takeTcp(int fd);
    void takeSsh(int fd);
    void startLocal();
    void applyReload();
    void send(NodeMessageType type, const std::string& caller = "", const std::string& text = "");

    EventLoop& loop_;
    int channel_;
    int screen_;
    int source_ = 0;
    std::shared_ptr<const SshHostKey> hostKey_;
    TcpModemBackend* modem_ = nullptr;  // the open port's, while it is open
    SshModemBackend* ssh_ = nullptr;    // the same port's SSH side, with a host key
    bool waitingSaid_ = false;
    bool reloadAsked_ = false;
    bool localShown_ = false;
};
