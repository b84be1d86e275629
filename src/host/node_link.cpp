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

namespace {

// How each kind of line's caller goes into the node's line; a kind added later (another
// backend that takes an accepted socket) is a row here.
struct CallerKindRow {
    LineKind kind;
    bool telnetMode;
};
constexpr CallerKindRow callerKinds[] = {{LineKind::telnet, true}, {LineKind::tcp, false}};

}  // namespace

NodeLink::NodeLink(EventLoop& loop, int node, int channel, int screen)
    : loop_(loop), channel_(channel), screen_(screen) {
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
    for (const CallerKindRow& row : callerKinds) {
        if (static_cast<uint8_t>(row.kind) != kind || modem_ == nullptr) continue;
        modem_->takeCaller(fd, row.telnetMode);
        waitingSaid_ = false;
        send(NodeMessageType::ringing);
        return;
    }
    // A kind this node cannot serve: the caller is hung up, and the node is free again.
    close(fd);
    waitingSaid_ = false;
    send(NodeMessageType::ringing);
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
    if (!waitingSaid_ && !localShown_) {
        waitingSaid_ = true;
        send(NodeMessageType::waiting);
    }
}
