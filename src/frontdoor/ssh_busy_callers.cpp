// The busy text over SSH: each connection's shell "rings" a line that carries the text
// and then ends, which the connection passes on and closes the channel after.
#include "frontdoor/ssh_busy_callers.h"

#include <sys/socket.h>
#include <unistd.h>

#include "modem/modem.h"

SshBusyCallers::SshBusyCallers(EventLoop& loop, std::shared_ptr<const SshHostKey> hostKey)
    : loop_(loop),
      connections_(loop, std::move(hostKey),
                   SshCaller::Modem{[this](int modemFd) { ringBusy(modemFd); }, [] {}}),
      // The timer only ends the sleep; the hook before the next one does the work.
      timer_(loop, [] {}) {}

SshBusyCallers::~SshBusyCallers() {
    closeAll();
}

bool SshBusyCallers::start() {
    if (started_) return true;
    started_ = connections_.start();
    if (started_) hook_ = loop_.addBeforeSleep([this] { beforeSleep(); });
    return started_;
}

void SshBusyCallers::add(int fd) {
    connections_.take(fd);  // closed at once when not started
}

// The line's far end gets the text and is closed before the caller's end has written a
// byte into it, so the caller's end reads the whole text and then the end of the line.
void SshBusyCallers::ringBusy(int modemFd) {
    const std::string text = busyText;
    send(modemFd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    close(modemFd);
}

void SshBusyCallers::beforeSleep() {
    timer_.armAt(connections_.beforeSleep());
}

void SshBusyCallers::closeAll() {
    if (hook_ != 0) loop_.removeBeforeSleep(hook_);
    hook_ = 0;
    timer_.cancel();
    connections_.stop();
    started_ = false;
}
