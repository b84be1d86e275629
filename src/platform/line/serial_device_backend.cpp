// The serial device backend: a tty opened raw, served by its own thread.
#include "platform/line/serial_device_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/time/idle.h"

namespace {

// The termios constant for a speed; B0 when there is none.
speed_t speedConstant(long bitsPerSecond) {
    switch (bitsPerSecond) {
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

// A pty, or a port without modem lines, refuses the ioctl: there is nothing to set.
bool noModemLines(int err) {
    return err == EINVAL || err == ENOTTY;
}

}  // namespace

SerialDeviceBackend::~SerialDeviceBackend() {
    stop();
}

std::string SerialDeviceBackend::failure() const {
    std::lock_guard<std::mutex> lock(failureMutex_);
    return failure_;
}

void SerialDeviceBackend::setFailure(const std::string& text) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    failure_ = text;
}

void SerialDeviceBackend::setSpeed(long bitsPerSecond) {
    speed_.store(bitsPerSecond);
    kick();
}

void SerialDeviceBackend::setModemControl(bool dtr, bool rts) {
    if (!dtr && dtr_.load()) dtrDrops_.fetch_add(1);
    dtr_.store(dtr);
    rts_.store(rts);
    kick();
}

bool SerialDeviceBackend::start(LineDevice& device) {
    device_ = &device;
    fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        setFailure(osFailure("open", path_, errno));
        return false;
    }
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        setFailure(osFailure("tcgetattr", path_, errno));
        close(fd_);
        fd_ = -1;
        return false;
    }
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL: the modem's carrier line does not block us; HUPCL: closing drops DTR.
    settings.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) {
        setFailure(osFailure("tcsetattr", path_, errno));
        close(fd_);
        fd_ = -1;
        return false;
    }
    if (!applySpeed(speed_.load())) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    applyModemControl(dtr_.load(), rts_.load());
    dtrDropsSeen_ = dtrDrops_.load();
    std::string error;
    if (!wake_.open(error)) {
        setFailure(error);
        close(fd_);
        fd_ = -1;
        return false;
    }
    stopping_.store(false);
    lost_ = false;
    carrierChecked_ = false;
    carrier_.store(Carrier::unknown);
    readCarrier();
    thread_ = std::thread([this] { run(); });
    return true;
}

void SerialDeviceBackend::stop() {
    if (thread_.joinable()) {
        stopping_.store(true);
        wake_.kick();
        thread_.join();
        writeDevice();  // the host's last bytes, queued just before it closed the port
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    wake_.close();
}

bool SerialDeviceBackend::applySpeed(long bitsPerSecond) {
    appliedSpeed_ = bitsPerSecond;
    const speed_t constant = speedConstant(bitsPerSecond);
    if (constant == B0) {
        setFailure("speed " + std::to_string(bitsPerSecond) + " on " + path_ +
                   ": not a speed the serial port knows");
        return false;
    }
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        setFailure(osFailure("tcgetattr", path_, errno));
        return false;
    }
    cfsetispeed(&settings, constant);
    cfsetospeed(&settings, constant);
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) {
        setFailure(osFailure("tcsetattr", path_, errno));
        return false;
    }
    return true;
}

void SerialDeviceBackend::applyModemControl(bool dtr, bool rts) {
    const int dtrBit = TIOCM_DTR;
    const int rtsBit = TIOCM_RTS;
    if (ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &dtrBit) != 0 && !noModemLines(errno)) {
        setFailure(osFailure(dtr ? "ioctl TIOCMBIS DTR" : "ioctl TIOCMBIC DTR", path_, errno));
    }
    if (ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &rtsBit) != 0 && !noModemLines(errno)) {
        setFailure(osFailure(rts ? "ioctl TIOCMBIS RTS" : "ioctl TIOCMBIC RTS", path_, errno));
    }
    appliedDtr_ = dtr;
    appliedRts_ = rts;
}

void SerialDeviceBackend::deviceLost(const char* call, int err) {
    setFailure(osFailure(call, path_, err));
    close(fd_);
    fd_ = -1;
    lost_ = true;
    if (carrier_.exchange(Carrier::absent) != Carrier::absent) idleWakeUp();
}

// The modem's carrier-detect line (with &C1 it follows the remote carrier). A device
// without modem lines, such as a pty, cannot tell: unknown, and it is not asked again.
void SerialDeviceBackend::readCarrier() {
    if (lost_ || (carrierChecked_ && carrier_.load() == Carrier::unknown)) return;
    carrierChecked_ = true;
    int lines = 0;
    Carrier now = Carrier::unknown;
    if (ioctl(fd_, TIOCMGET, &lines) == 0) {
        now = (lines & TIOCM_CD) != 0 ? Carrier::present : Carrier::absent;
    } else if (!noModemLines(errno)) {
        setFailure(osFailure("ioctl TIOCMGET", path_, errno));
    }
    const Carrier was = carrier_.exchange(now);
    if (was == now) return;
    if (was == Carrier::present) {
        settling_ = true;
        lastDroppedMs_ = monotonicMs();
        pendingStart_ = pendingEnd_ = 0;
        tcflush(fd_, TCOFLUSH);
    }
    idleWakeUp();
}

void SerialDeviceBackend::dropWhileSettling() {
    const int64_t nowMs = monotonicMs();
    if (nowMs - lastDroppedMs_ >= settleQuietMs) {
        settling_ = false;
        return;
    }
    uint8_t byte = 0;
    bool took = false;
    while (device_->takeByteToSend(byte))
        took = true;
    if (!took) return;
    lastDroppedMs_ = nowMs;
    idleWakeUp();
}

void SerialDeviceBackend::readDevice() {
    if (lost_) return;
    const int room = device_->receiveRoom();
    if (room <= 0) return;
    uint8_t buffer[256];
    const ssize_t got =
        read(fd_, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(room)));
    if (got == 0) {
        deviceLost("read", EIO);  // with VMIN 1, end of file is the device hanging up
        return;
    }
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) deviceLost("read", errno);
        return;
    }
    for (ssize_t i = 0; i < got; ++i)
        device_->receiveByte(buffer[i]);
    idleWakeUp();
}

void SerialDeviceBackend::writeDevice() {
    if (settling_) dropWhileSettling();
    bool took = false;
    for (;;) {
        if (pendingStart_ == pendingEnd_) {
            pendingStart_ = pendingEnd_ = 0;
            uint8_t byte = 0;
            while (pendingEnd_ < sizeof pending_ && device_->takeByteToSend(byte)) {
                pending_[pendingEnd_++] = static_cast<char>(byte);
                took = true;
            }
            if (pendingEnd_ == 0) break;
        }
        if (lost_) {
            pendingStart_ = pendingEnd_;  // sent into nowhere
            continue;
        }
        const ssize_t written = write(fd_, pending_ + pendingStart_, pendingEnd_ - pendingStart_);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) deviceLost("write", errno);
            break;
        }
        pendingStart_ += static_cast<size_t>(written);
    }
    if (took && device_->sendQueueEmpty()) idleWakeUp();
}

void SerialDeviceBackend::run() {
    bool peerHungUp = false;
    for (;;) {
        // The stop flag is read after the wake-up is taken (see the virtual modem's loop).
        wake_.take();
        if (stopping_.load()) break;
        if (!lost_ && speed_.load() != appliedSpeed_) applySpeed(speed_.load());
        // What the host queued goes out before a DTR drop that it queued after.
        writeDevice();
        if (!lost_) {
            const unsigned drops = dtrDrops_.load();
            if (drops != dtrDropsSeen_) {
                dtrDropsSeen_ = drops;
                applyModemControl(false, rts_.load());
            }
            if (dtr_.load() != appliedDtr_ || rts_.load() != appliedRts_) {
                applyModemControl(dtr_.load(), rts_.load());
            }
        }
        readDevice();
        readCarrier();

        pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {-1, 0, 0}};
        if (!lost_) {
            short events = 0;
            if (device_->receiveRoom() > 0) events |= POLLIN;
            if (pendingStart_ != pendingEnd_) events |= POLLOUT;
            // A hang-up we cannot read yet would wake poll without end.
            if (events != 0 || !peerHungUp) fds[1] = {fd_, events, 0};
        }
        const bool watchCarrier = !lost_ && carrier_.load() != Carrier::unknown;
        const int ready = poll(fds, 2, watchCarrier || settling_ ? carrierPollMs : -1);
        if (ready < 0 && errno != EINTR) {
            setFailure(osFailure("poll", path_, errno));
            return;
        }
        if (ready > 0 && fds[1].fd >= 0) {
            peerHungUp = (fds[1].revents & (POLLHUP | POLLERR)) && !(fds[1].events & POLLIN);
        }
    }
}
