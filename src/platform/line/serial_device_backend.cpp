// The serial device backend: a tty opened raw, served from the event loop.
#include "platform/line/serial_device_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system/system_call.h"
#include "platform/time/clock.h"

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

// A failure on the open line: kept for failure(), and shown on the console at once.
void SerialDeviceBackend::reportFailure(const char* call, int err) {
    failure_ = osFailure(call, path_, err);
    osNoteFailure(false, call, path_, err);
}

void SerialDeviceBackend::setSpeed(long bitsPerSecond) {
    if (fd_ >= 0 && !lost_) applySpeed(bitsPerSecond);
}

void SerialDeviceBackend::setModemControl(bool dtr, bool rts) {
    if (fd_ < 0 || lost_) return;
    // What the host queued goes out before a DTR drop that it queued after.
    writeDevice();
    applyModemControl(dtr, rts);
}

bool SerialDeviceBackend::start(LineDevice& device) {
    device_ = &device;
    fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = osFailure("open", path_, errno);
        return false;
    }
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        failure_ = osFailure("tcgetattr", path_, errno);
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
        failure_ = osFailure("tcsetattr", path_, errno);
        close(fd_);
        fd_ = -1;
        return false;
    }
    if (!applySpeed(9600)) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    applyModemControl(true, true);
    lost_ = false;
    carrierChecked_ = false;
    carrier_ = Carrier::unknown;
    readCarrier();
    source_ = loop_.addSource(fd_, POLLIN, [this](short revents) { onDevice(revents); });
    hook_ = loop_.addBeforeSleep([this] { beforeSleep(); });
    return true;
}

void SerialDeviceBackend::stop() {
    if (hook_ != 0) {
        writeDevice();  // the host's last bytes, queued just before it closed the port
        loop_.removeBeforeSleep(hook_);
        loop_.removeSource(source_);
        if (timer_ != 0) loop_.cancelTimer(timer_);
        hook_ = source_ = timer_ = 0;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool SerialDeviceBackend::applySpeed(long bitsPerSecond) {
    const speed_t constant = speedConstant(bitsPerSecond);
    if (constant == B0) {
        failure_ = "speed " + std::to_string(bitsPerSecond) + " on " + path_ +
                   ": not a speed the serial port knows";
        return false;
    }
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        failure_ = osFailure("tcgetattr", path_, errno);
        return false;
    }
    cfsetispeed(&settings, constant);
    cfsetospeed(&settings, constant);
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) {
        failure_ = osFailure("tcsetattr", path_, errno);
        return false;
    }
    return true;
}

void SerialDeviceBackend::applyModemControl(bool dtr, bool rts) {
    const int dtrBit = TIOCM_DTR;
    const int rtsBit = TIOCM_RTS;
    if (ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &dtrBit) != 0 && !noModemLines(errno)) {
        reportFailure(dtr ? "ioctl TIOCMBIS DTR" : "ioctl TIOCMBIC DTR", errno);
    }
    if (ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &rtsBit) != 0 && !noModemLines(errno)) {
        reportFailure(rts ? "ioctl TIOCMBIS RTS" : "ioctl TIOCMBIC RTS", errno);
    }
}

void SerialDeviceBackend::deviceLost(const char* call, int err) {
    reportFailure(call, err);
    loop_.removeSource(source_);
    source_ = 0;
    close(fd_);
    fd_ = -1;
    lost_ = true;
    if (carrier_ != Carrier::absent) tellHost();
    carrier_ = Carrier::absent;
}

// The modem's carrier-detect line (with &C1 it follows the remote carrier). A device
// without modem lines, such as a pty, cannot tell: unknown, and it is not asked again.
void SerialDeviceBackend::readCarrier() {
    if (lost_ || (carrierChecked_ && carrier_ == Carrier::unknown)) return;
    carrierChecked_ = true;
    int lines = 0;
    Carrier now = Carrier::unknown;
    if (ioctl(fd_, TIOCMGET, &lines) == 0) {
        now = (lines & TIOCM_CD) != 0 ? Carrier::present : Carrier::absent;
    } else if (!noModemLines(errno)) {
        reportFailure("ioctl TIOCMGET", errno);
    }
    const Carrier was = carrier_;
    carrier_ = now;
    if (was == now) return;
    if (was == Carrier::present) {
        settling_ = true;
        lastDroppedMs_ = loop_.nowMs();
        pendingStart_ = pendingEnd_ = 0;
        tcflush(fd_, TCOFLUSH);
    }
    tellHost();
}

void SerialDeviceBackend::dropWhileSettling() {
    const int64_t nowMs = loop_.nowMs();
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
    tellHost();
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
    tellHost();
}

void SerialDeviceBackend::writeDevice() {
    if (device_ == nullptr) return;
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
        delivered_ += static_cast<uint64_t>(written);
    }
    if (took && device_->sendQueueEmpty()) tellHost();
}

void SerialDeviceBackend::onDevice(short revents) {
    // A hang-up we cannot read yet would wake poll without end.
    peerHungUp_ = (revents & (POLLHUP | POLLERR)) && !(watchedEvents_ & POLLIN);
    writeDevice();
    readDevice();
}

// Each turn: what the host queued goes out, what the modem sent comes in, and the carrier
// line is read; then the device is watched for what the host can take and what is left.
void SerialDeviceBackend::beforeSleep() {
    writeDevice();
    readDevice();
    readCarrier();
    watchForSleep();
}

void SerialDeviceBackend::watchForSleep() {
    if (lost_) return;
    short events = 0;
    if (device_->receiveRoom() > 0) events |= POLLIN;
    if (pendingStart_ != pendingEnd_) events |= POLLOUT;
    watchedEvents_ = events;
    loop_.setEvents(source_, events != 0 || !peerHungUp_ ? events : EventLoop::unwatched);
    // While a call is up (or the line settles after one), the carrier line is read every
    // carrierPollMs even when nothing else happens; waiting for a call, the modem's RING
    // comes as bytes and the line is left alone.
    const bool watchCarrier = carrier_ == Carrier::present || settling_;
    if (watchCarrier && timer_ == 0) {
        timer_ = loop_.addTimer(loop_.nowMs() + carrierPollMs, [this] { timer_ = 0; });
    } else if (!watchCarrier && timer_ != 0) {
        loop_.cancelTimer(timer_);
        timer_ = 0;
    }
}
