// One SSH caller: libssh in non-blocking mode, driven from the event loop, and a pump
// between the session channel and the virtual modem.
#include "ssh/ssh_caller.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t chunk = size_t{16} * 1024;

}  // namespace

SshCaller::SshCaller(EventLoop& loop, ssh_bind bind, int fd, Modem modem)
    : loop_(loop), modem_(std::move(modem)) {
    deadlineMs_ = loop_.nowMs() + loginGraceMs;
    session_ = ssh_new();
    if (session_ == nullptr) {
        close(fd);
        state_ = State::finished;
        return;
    }
    if (ssh_bind_accept_fd(bind, session_, fd) != SSH_OK) {
        // The session owns the socket only once it was given it.
        if (ssh_get_fd(session_) != fd) close(fd);
        finish();
        return;
    }
    ssh_set_blocking(session_, 0);
    // The BBS logon is the host's own: at the SSH layer any user gets in, with no password
    // or with any; what a password prompt is answered with is read by no one.
    ssh_set_auth_methods(
        session_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_INTERACTIVE | SSH_AUTH_METHOD_PASSWORD);
    ssh_set_message_callback(session_, &SshCaller::onMessage, this);
    sessionSource_ = loop_.addSource(fd, POLLIN, [this](short) { service(); });
    service();
}

SshCaller::~SshCaller() {
    finish();
}

int SshCaller::onMessage(ssh_session, ssh_message message, void* self) {
    // 0: answered here; 1: libssh gives its default answer, a refusal.
    return static_cast<SshCaller*>(self)->answerMessage(message) ? 0 : 1;
}

bool SshCaller::answerMessage(ssh_message message) {
    const int type = ssh_message_type(message);
    const int subtype = ssh_message_subtype(message);
    if (type == SSH_REQUEST_AUTH) {
        const bool accepted = subtype == SSH_AUTH_METHOD_NONE ||
                              subtype == SSH_AUTH_METHOD_INTERACTIVE ||
                              subtype == SSH_AUTH_METHOD_PASSWORD;
        if (!accepted) return false;
        authenticated_ = true;
        ssh_message_auth_reply_success(message, 0);
        return true;
    }
    // One session channel per connection; port forwarding, X11 and agent channels are
    // refused with the rest.
    if (type == SSH_REQUEST_CHANNEL_OPEN) {
        if (subtype != SSH_CHANNEL_SESSION || !authenticated_ || channel_ != nullptr) return false;
        channel_ = ssh_message_channel_request_open_reply_accept(message);
        if (channel_ == nullptr) return false;
        watchChannel();
        return true;
    }
    if (type == SSH_REQUEST_CHANNEL && channel_ != nullptr &&
        ssh_message_channel_request_channel(message) == channel_) {
        return answerChannelRequest(message);
    }
    return false;  // global requests (remote forwarding) and anything else
}

namespace {

int channelData(ssh_session, ssh_channel, void*, uint32_t, int, void* self) {
    static_cast<SshCaller*>(self)->channelNews();
    return 0;  // nothing taken here: the pump reads it
}

void channelEnded(ssh_session, ssh_channel, void* self) {
    static_cast<SshCaller*>(self)->channelNews();
}

}  // namespace

void SshCaller::watchChannel() {
    channelCallbacks_.userdata = this;
    channelCallbacks_.channel_data_function = channelData;
    channelCallbacks_.channel_eof_function = channelEnded;
    channelCallbacks_.channel_close_function = channelEnded;
    ssh_callbacks_init(&channelCallbacks_);
    ssh_set_channel_callbacks(channel_, &channelCallbacks_);
}

// A pty is granted and its size and modes ignored: the host's screens are 80 columns
// wide. The shell starts the call; exec, subsystems (sftp), X11 and agent forwarding
// are refused.
bool SshCaller::answerChannelRequest(ssh_message message) {
    switch (ssh_message_subtype(message)) {
        case SSH_CHANNEL_REQUEST_PTY:
        case SSH_CHANNEL_REQUEST_WINDOW_CHANGE:
            ssh_message_channel_request_reply_success(message);
            return true;
        case SSH_CHANNEL_REQUEST_SHELL:
            if (state_ != State::open) return false;
            ssh_message_channel_request_reply_success(message);
            startCall();
            return true;
        default:
            return false;
    }
}

// The caller rings the modem through a socketpair: the modem's end goes to the virtual
// modem as a raw TCP caller would, the other end is pumped to and from the channel.
void SshCaller::startCall() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        hangUp();
        return;
    }
    lineFd_ = ends[0];
    state_ = State::call;
    deadlineMs_ = -1;
    lineSource_ = loop_.addSource(lineFd_, POLLIN, [this](short revents) {
        if (revents != 0) lineReadable_ = true;
        pump();
    });
    modem_.ring(ends[1]);
}

void SshCaller::handshake() {
    const int result = ssh_handle_key_exchange(session_);
    if (result == SSH_AGAIN) return;
    if (result != SSH_OK) {
        finish();
        return;
    }
    event_ = ssh_event_new();
    if (event_ == nullptr || ssh_event_add_session(event_, session_) != SSH_OK) {
        finish();
        return;
    }
    state_ = State::open;
}

bool SshCaller::sessionClosed() const {
    return (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 ||
           !ssh_is_connected(session_);
}

void SshCaller::service() {
    if (state_ == State::finished) return;
    if (state_ == State::handshake) handshake();
    if (state_ == State::handshake || state_ == State::finished) return;
    // libssh reads what came, answers the messages (through onMessage) and sends on what
    // it still holds; the zero time-out keeps it from waiting.
    ssh_event_dopoll(event_, 0);
    if (sessionClosed()) {
        finish();
        return;
    }
    pump();
}

void SshCaller::pump() {
    if (state_ != State::call) return;
    pumpToModem();
    if (state_ == State::call) pumpToCaller();
}

void SshCaller::modemSent() {
    if (lineFd_ < 0) return;
    lineReadable_ = true;
    pump();
}

// The caller's bytes, as they are, to the modem; a channel at its end is a caller who
// hung up.
void SshCaller::pumpToModem() {
    while (channelData_ && toModem_.size() < lineBacklogLimit) {
        const int ready = ssh_channel_poll(channel_, 0);
        if (ready == SSH_EOF || ready == SSH_ERROR || ssh_channel_is_closed(channel_)) {
            hangUp();
            return;
        }
        if (ready <= 0) {
            channelData_ = false;
            break;
        }
        char buffer[chunk];
        const size_t room = std::min(sizeof buffer, lineBacklogLimit - toModem_.size());
        const size_t wanted = std::min(room, static_cast<size_t>(ready));
        const int got =
            ssh_channel_read_nonblocking(channel_, buffer, static_cast<uint32_t>(wanted), 0);
        if (got < 0) {
            hangUp();
            return;
        }
        toModem_.append(buffer, static_cast<size_t>(got));
        // All that libssh held is read; more comes only with the socket's next bytes, so
        // looking again would cost a poll that finds nothing.
        if (got == 0 || got == ready) {
            channelData_ = false;
            break;
        }
    }
    const bool had = !toModem_.empty();
    while (!toModem_.empty()) {
        const ssize_t sent = send(lineFd_, toModem_.data(), toModem_.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (sent < 0) {
            toModem_.clear();  // the modem has closed its end; its last bytes still come
            break;
        }
        toModem_.erase(0, static_cast<size_t>(sent));
    }
    if (had && lineFd_ >= 0) modem_.wrote();
}

// The host's bytes, as they are, into the channel, no faster than the caller's window and
// libssh's socket take them; the modem's end closed is the host hanging up.
void SshCaller::pumpToCaller() {
    for (;;) {
        if (!toCaller_.empty()) {
            const size_t window = ssh_channel_window_size(channel_);
            const size_t length = std::min(window, toCaller_.size());
            if (length == 0) return;
            const int wrote =
                ssh_channel_write(channel_, toCaller_.data(), static_cast<uint32_t>(length));
            if (wrote < 0) {
                hangUp();
                return;
            }
            toCaller_.erase(0, static_cast<size_t>(wrote));
            if (!toCaller_.empty()) return;
        }
        const bool socketBusy = (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
        if (lineEnded_ || !lineReadable_ || socketBusy) break;
        char buffer[chunk];
        const ssize_t got = recv(lineFd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            lineReadable_ = false;
            break;
        }
        if (got <= 0) {
            lineEnded_ = true;
            break;
        }
        toCaller_.append(buffer, static_cast<size_t>(got));
        // A short read emptied the pair; the modem says when it writes again.
        if (static_cast<size_t>(got) < sizeof buffer) lineReadable_ = false;
    }
    if (lineEnded_ && toCaller_.empty()) hangUp();
}

// The call is over, from either side: the modem's end is closed (a caller who left frees
// the line at once), and the caller is told the channel is done; the connection closes
// when the caller has closed it too, or after the linger.
void SshCaller::hangUp() {
    if (lineSource_ != 0) loop_.removeSource(lineSource_);
    if (lineFd_ >= 0) close(lineFd_);
    lineSource_ = 0;
    lineFd_ = -1;
    if (channel_ != nullptr && ssh_channel_is_open(channel_)) {
        ssh_channel_request_send_exit_status(channel_, 0);
        ssh_channel_send_eof(channel_);
        ssh_channel_close(channel_);
    }
    state_ = State::closing;
    deadlineMs_ = loop_.nowMs() + closeLingerMs;
}

void SshCaller::drop() {
    finish();
}

void SshCaller::finish() {
    if (lineSource_ != 0) loop_.removeSource(lineSource_);
    if (sessionSource_ != 0) loop_.removeSource(sessionSource_);
    if (lineFd_ >= 0) close(lineFd_);
    lineSource_ = sessionSource_ = 0;
    lineFd_ = -1;
    if (event_ != nullptr) {
        ssh_event_remove_session(event_, session_);
        ssh_event_free(event_);
        event_ = nullptr;
    }
    if (session_ != nullptr) {
        // The session closes its socket.
        ssh_disconnect(session_);
        ssh_free(session_);
        session_ = nullptr;
    }
    channel_ = nullptr;
    deadlineMs_ = -1;
    state_ = State::finished;
}

void SshCaller::watchForSleep() {
    if (state_ == State::finished) return;
    // After each write libssh asks to hear that the socket is writable before it writes
    // straight through again. Asking now costs one poll of this socket; waiting for the
    // loop's poll would cost a whole turn on every block.
    if (event_ != nullptr && (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0) {
        ssh_event_dopoll(event_, 0);
        if (sessionClosed()) {
            finish();
            return;
        }
        pump();
        if (state_ == State::finished) return;
    }
    const bool socketBusy = (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
    loop_.setEvents(sessionSource_, static_cast<short>(POLLIN | (socketBusy ? POLLOUT : 0)));
    if (lineSource_ == 0) return;
    short events = 0;
    const bool callerRoom =
        toCaller_.empty() && !socketBusy && ssh_channel_window_size(channel_) > 0;
    if (!lineEnded_ && callerRoom) events |= POLLIN;
    if (!toModem_.empty()) events |= POLLOUT;
    loop_.setEvents(lineSource_, events != 0 ? events : EventLoop::unwatched);
}
