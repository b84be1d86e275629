// One SSH connection to the host, from its accept to its close: key exchange, the
// logon-free authentication, the one session channel, and then a pump that carries the
// channel's bytes to and from the virtual modem's end of a socketpair, untouched.
//
// Everything runs from the host's event loop: libssh works in non-blocking mode and is
// driven when the connection's descriptors are ready; nothing here waits.
#pragma once

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/time/event_loop.h"

class SshCaller {
  public:
    // What the caller needs of the virtual modem.
    struct Modem {
        // Takes the modem's end of a new line (a ring, or the busy text down the line).
        std::function<void(int modemFd)> ring;
        // The caller's bytes were just written to the modem's end: it reads them now.
        std::function<void()> wrote;
    };

    // Takes the accepted socket (closed with the caller in every case).
    SshCaller(EventLoop& loop, ssh_bind bind, int fd, Modem modem);
    SshCaller(const SshCaller&) = delete;
    SshCaller& operator=(const SshCaller&) = delete;
    ~SshCaller();

    // libssh's turn: what the socket brought, and what it can take; then the pump.
    void service();
    // Moves the call's bytes that can move now; cheap when none can (before each sleep).
    void pump();
    // The modem wrote to its end of the pair: it is read now.
    void modemSent();
    // libssh has bytes or the end of the channel for the pump.
    void channelNews() { channelData_ = true; }
    // The events each descriptor waits for in the coming sleep.
    void watchForSleep();

    // Not yet in a call: counted against the limit of unauthenticated connections, and
    // dropped at its deadline.
    bool waiting() const { return state_ == State::handshake || state_ == State::open; }
    // The connection is closed and may be forgotten.
    bool finished() const { return state_ == State::finished; }
    // When it must be gone by (waiting or closing), on the loop's clock; -1 for none.
    int64_t deadlineMs() const { return deadlineMs_; }
    // The deadline passed: dropped at once.
    void drop();

    // How long a connection may stay without a call: as sshd's LoginGraceTime.
    static constexpr int64_t loginGraceMs = 30000;
    // How long a closing connection may take to receive its last bytes.
    static constexpr int64_t closeLingerMs = 5000;
    // Bytes on their way to the modem before the channel is read no further.
    static constexpr size_t lineBacklogLimit = size_t{64} * 1024;

  private:
    enum class State { handshake, open, call, closing, finished };

    static int onMessage(ssh_session session, ssh_message message, void* self);
    bool answerMessage(ssh_message message);
    bool answerChannelRequest(ssh_message message);
    void startCall();
    void watchChannel();
    void handshake();
    void pumpToModem();
    void pumpToCaller();
    void hangUp();
    void finish();
    bool sessionClosed() const;

    EventLoop& loop_;
    Modem modem_;
    State state_ = State::handshake;
    ssh_session session_ = nullptr;
    ssh_event event_ = nullptr;
    ssh_channel channel_ = nullptr;
    // Only note that the channel has news; its bytes stay in libssh until the pump reads
    // them, no faster than the modem takes them.
    ssh_channel_callbacks_struct channelCallbacks_{};
    bool authenticated_ = false;
    int sessionSource_ = 0;
    int lineFd_ = -1;  // the caller's end of the socketpair to the modem
    int lineSource_ = 0;
    bool lineEnded_ = false;
    // Sticky readiness: each side is read only after poll said so, until it runs dry.
    bool channelData_ = false;
    bool lineReadable_ = true;  // the modem hung up: nothing more comes from it
    std::string toModem_;       // read from the channel, not yet taken by the modem
    std::string toCaller_;      // read from the modem, not yet taken by the channel
    int64_t deadlineMs_ = -1;
};
