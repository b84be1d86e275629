// The virtual modem: answers one caller at a time for the host, the way a Hayes modem does.
#include "modem/modem.h"

VirtualModem::VirtualModem() : parser_(settings_) {}

int64_t VirtualModem::guardMs() const {
    return int64_t{settings_.sRegisters[atRegGuardTime]} * 20;
}

void VirtualModem::reply(const std::string& text) {
    if (toHost.size() + text.size() <= maxPendingReplies) toHost += text;
}

bool VirtualModem::takeHangUp() {
    bool was = hangUp_;
    hangUp_ = false;
    return was;
}

bool VirtualModem::offerCall(int64_t nowMs) {
    if (state_ != State::idle) return false;
    state_ = State::ringing;
    settings_.sRegisters[atRegRingCount] = 0;
    ring(nowMs);
    return true;
}

void VirtualModem::ring(int64_t nowMs) {
    uint8_t& count = settings_.sRegisters[atRegRingCount];
    if (count < 255) ++count;
    reply(formatResult(AtResult::ring, 0, settings_));
    nextRingMs_ = nowMs + ringIntervalMs;
    const uint8_t autoAnswer = settings_.sRegisters[atRegAutoAnswer];
    if (autoAnswer > 0 && count >= autoAnswer) answer();
}

void VirtualModem::answer() {
    state_ = State::online;
    escapeCount_ = 0;
    parser_.clearLine();
    reply(formatResult(AtResult::connect, speed_, settings_));
}

void VirtualModem::endCall(bool tellHost, int64_t nowMs) {
    settling_ = true;
    lastHostByteMs_ = nowMs;
    hangUp_ = true;
    state_ = State::idle;
    escapeCount_ = 0;
    parser_.clearLine();
    if (tellHost) reply(formatResult(AtResult::noCarrier, 0, settings_));
}

void VirtualModem::callerLeft(int64_t nowMs) {
    const bool connected = carrier();
    if (connected) {
        settling_ = true;
        lastHostByteMs_ = nowMs;
    }
    state_ = State::idle;
    escapeCount_ = 0;
    hangUp_ = false;  // the connection is gone already
    parser_.clearLine();
    if (connected) reply(formatResult(AtResult::noCarrier, 0, settings_));
}

void VirtualModem::setDtr(bool dtr, int64_t nowMs) {
    // Dropping DTR ends a call in progress; a ringing line keeps ringing.
    if (dtr_ && !dtr && (state_ == State::online || state_ == State::onlineCommand)) {
        endCall(true, nowMs);
    }
    dtr_ = dtr;
}

// Online: the escape is three escape characters, each within the guard time of the last,
// after a guard time of silence.
void VirtualModem::countEscape(uint8_t byte, int64_t nowMs) {
    const uint8_t escapeChar = settings_.sRegisters[atRegEscapeChar];
    const int64_t quiet = nowMs - lastHostByteMs_;
    if (escapeChar > 127 || byte != escapeChar) {
        escapeCount_ = 0;
    } else if (escapeCount_ > 0 && escapeCount_ < 3 && quiet < guardMs()) {
        ++escapeCount_;
    } else {
        // A first escape character counts only after a guard time of silence.
        escapeCount_ = quiet >= guardMs() ? 1 : 0;
    }
    lastHostByteMs_ = nowMs;
}

void VirtualModem::fromHost(const uint8_t* bytes, size_t count, int64_t nowMs) {
    if (state_ != State::online) {
        for (size_t i = 0; i < count; ++i)
            fromHost(bytes[i], nowMs);
        return;
    }
    if (count == 0) return;
    toCaller.append(reinterpret_cast<const char*>(bytes), count);
    // All of the run came at once, so no guard time lies inside it: a byte that is not the
    // escape character clears the count, and only the trailing run of escape characters
    // can start (or go on with) an escape.
    size_t tail = count;
    const uint8_t escapeChar = settings_.sRegisters[atRegEscapeChar];
    while (tail > 0 && bytes[tail - 1] == escapeChar && escapeChar <= 127)
        --tail;
    if (tail > 0) countEscape(bytes[tail - 1], nowMs);
    for (size_t i = tail; i < count; ++i)
        countEscape(bytes[i], nowMs);
}

void VirtualModem::fromHost(uint8_t byte, int64_t nowMs) {
    if (state_ == State::online) {
        toCaller.push_back(static_cast<char>(byte));
        countEscape(byte, nowMs);
        return;
    }
    const bool stillSettling = settling_ && nowMs - lastHostByteMs_ < guardMs();
    lastHostByteMs_ = nowMs;
    if (stillSettling) return;
    settling_ = false;
    std::string echoAndResults;
    const AtActions actions = parser_.feed(byte, echoAndResults);
    reply(echoAndResults);
    const bool inCall = state_ == State::online || state_ == State::onlineCommand;
    if ((actions.hangUp || actions.reset) && inCall) endCall(false, nowMs);
    if (actions.answer) {
        if (state_ == State::ringing) {
            answer();
        } else if (state_ == State::onlineCommand) {
            reply(formatResult(AtResult::error, 0, settings_));
        } else {
            reply(formatResult(AtResult::noCarrier, 0, settings_));
        }
    }
    if (actions.goOnline) {
        if (state_ == State::onlineCommand) {
            answer();
        } else {
            reply(formatResult(AtResult::noCarrier, 0, settings_));
        }
    }
}

void VirtualModem::fromCaller(const char* bytes, size_t length) {
    if (state_ == State::online) toHost.append(bytes, length);
}

void VirtualModem::tick(int64_t nowMs) {
    if (state_ == State::ringing && nowMs >= nextRingMs_) ring(nowMs);
    if (state_ == State::online && escapeCount_ == 3 && nowMs - lastHostByteMs_ >= guardMs()) {
        state_ = State::onlineCommand;
        escapeCount_ = 0;
        parser_.clearLine();
        reply(formatResult(AtResult::ok, 0, settings_));
    }
}

int64_t VirtualModem::nextDeadline() const {
    if (state_ == State::ringing) return nextRingMs_;
    if (state_ == State::online && escapeCount_ == 3) return lastHostByteMs_ + guardMs();
    return -1;
}
