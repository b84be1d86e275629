// The node's side of the front door's socket: callers taken into the modem by their
// line's kind, the reload and local logon asked for, and the node's news sent back.
#include "host/node_link.h"

#include <unistd.h>

#include "host/host.h"
#include "platform/line/descriptor_passing.h"
#include "platform/line/line_address.h"
#include "platform/line/tcp_modem_backend.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminal_painter.h"
#include "platform/time/deadline.h"
#include "session/caller_log.h"
#include "ssh/ssh_modem_backend.h"

// The virtual modem without a listener, which the link knows while the port is open.
class NodeLink::Modem : public TcpModemBackend {
  public:
    Modem(EventLoop& loop, TcpModemBackend*& slot)
        : TcpModemBackend(loop, "", handOverOnly, true), slot_(slot) {
        slot_ = this;
    }
    ~Modem() override { slot_ = nullptr; }
    Modem(const Modem&) = delete;
    Modem& operator=(const Modem&) = delete;

  private:
    TcpModemBackend*& slot_;
};

// With an ssh: line at the front door: the same virtual modem inside the SSH line's
// backend, which has no listener either. SSH callers go to the backend, which speaks SSH
// with them and rings the modem at their shell request; telnet and raw TCP callers go
// straight into its modem.
class NodeLink::SshModem : public SshModemBackend {
  public:
    SshModem(EventLoop& loop, std::shared_ptr<const SshHostKey> hostKey,
             TcpModemBackend*& modemSlot, SshModemBackend*& sshSlot)
        : SshModemBackend(loop, "", TcpModemBackend::handOverOnly, std::move(hostKey)),
          modemSlot_(modemSlot),
          sshSlot_(sshSlot) {
        modemSlot_ = &modem();
        sshSlot_ = this;
    }
    ~SshModem() override {
        modemSlot_ = nullptr;
        sshSlot_ = nullptr;
    }
    SshModem(const SshModem&) = delete;
    SshModem& operator=(const SshModem&) = delete;

  private:
    TcpModemBackend*& modemSlot_;
    SshModemBackend*& sshSlot_;
};

namespace {}  // namespace

// How each kind of line's caller goes into the node's line; a kind added later (another
// backend that takes an accepted socket) is a row here.
struct NodeLink::CallerKindRow {
    LineKind kind;
    void (NodeLink::*take)(int fd);
};
const NodeLink::CallerKindRow NodeLink::callerKinds[] = {
    {LineKind::telnet, &NodeLink::takeTelnet},
    {LineKind::tcp, &NodeLink::takeTcp},
    {LineKind::ssh, &NodeLink::takeSsh},
};

NodeLink::NodeLink(EventLoop& loop, int node, int channel, int screen,
                   std::shared_ptr<const SshHostKey> hostKey)
    : loop_(loop), channel_(channel), screen_(screen), hostKey_(std::move(hostKey)) {
    source_ = loop_.addSource(channel_, POLLIN, [this](short) { onChannel(); });
    callerLogSetNode(node);
    callerLogSetTap([this](const std::string& caller, const std::string& event) {
        send(NodeMessageType::event, caller, event);
    });
}

NodeLink::~NodeLink() {
    callerLogSetTap(nullptr);
    if (source_ != 0) loop_.removeSource(source_);
}

std::unique_ptr<LineBackend> NodeLink::makeBackend() {
    if (hostKey_ != nullptr) return std::make_unique<SshModem>(loop_, hostKey_, modem_, ssh_);
    return std::make_unique<Modem>(loop_, modem_);
}

void NodeLink::send(NodeMessageType type, const std::string& caller, const std::string& text) {
    NodeMessage message;
    message.type = type;
    message.caller = caller;
    message.text = text;
    const std::string bytes = encodeNodeMessage(message);
    // Never waits: a front door too busy to read loses a board event, not the node's time.
    sendWithDescriptor(channel_, bytes.data(), bytes.size(), -1);
}

void NodeLink::sendAbort(const std::string& report) {
    send(NodeMessageType::abort, "", report);
}

void NodeLink::onChannel() {
    for (;;) {
        char bytes[nodeMessageLimit];
        int fd = -1;
        const ssize_t got = receiveWithDescriptor(channel_, bytes, sizeof bytes, fd);
        if (got == 0) {
            // The front door is gone: so is the node's reason to run.
            loop_.removeSource(source_);
            source_ = 0;
            requestStop();
            return;
        }
        NodeMessage message;
        if (got < 0 || !decodeNodeMessage(bytes, static_cast<size_t>(got), message)) {
            if (fd >= 0) close(fd);
            if (got < 0) return;
            continue;
        }
        if (message.type == NodeMessageType::caller && fd >= 0) {
            takeCaller(message.kind, fd);
            continue;
        }
        if (fd >= 0) close(fd);
        if (message.type == NodeMessageType::reload) reloadAsked_ = true;
        if (message.type == NodeMessageType::local) startLocal();
    }
}

void NodeLink::takeCaller(uint8_t kind, int fd) {
    // A W on another node came before this caller: the caller meets the new tables.
    applyReload();
    bool taken = false;
    for (const CallerKindRow& row : callerKinds) {
        if (static_cast<uint8_t>(row.kind) != kind || modem_ == nullptr) continue;
        (this->*row.take)(fd);
        taken = true;
    }
    // A kind this node cannot serve: the caller is hung up, and the node is free again.
    if (!taken) close(fd);
    waitingSaid_ = false;
    send(NodeMessageType::ringing);
}

void NodeLink::takeTelnet(int fd) {
    modem_->takeCaller(fd, true);
}

void NodeLink::takeTcp(int fd) {
    modem_->takeCaller(fd, false);
}

void NodeLink::takeSsh(int fd) {
    // Without the front door's key (it has no ssh: line) no SSH can be spoken.
    if (ssh_ == nullptr) {
        close(fd);
        return;
    }
    ssh_->takeCaller(fd);
}

// ENTER at the board: the node's screen takes the terminal and its wait loop sees ENTER.
void NodeLink::startLocal() {
    waitingSaid_ = false;
    localShown_ = true;
    if (screen_ >= 0) screenStartPainterOn(screen_);
    keyboardStart();
    keyboardInject("\r");
}

void NodeLink::applyReload() {
    if (!reloadAsked_) return;
    reloadAsked_ = false;
    if (reloadConfiguration() != 0) {
        callerLog("configuration reload failed, the users and rules before are kept: %s",
                  hostState.errorText);
    }
}

void NodeLink::atWait() {
    // The ENTER has been taken and its logon has ended: the terminal goes back.
    if (localShown_ && !keyWaiting()) {
        localShown_ = false;
        keyboardStop();
        screenStopPainter();
    }
    applyReload();
    // An SSH caller in its handshake has not rung yet, but the node is theirs.
    const bool sshCallerWaiting = ssh_ != nullptr && ssh_->waitingConnections() > 0;
    if (!waitingSaid_ && !localShown_ && !sshCallerWaiting) {
        waitingSaid_ = true;
        send(NodeMessageType::waiting);
    }
}
