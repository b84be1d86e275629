// The caller's terminal program in a scripted call: a small XModem sender or receiver
// that reads what the host sent and answers on the virtual clock, one millisecond at a
// time, so a whole transfer runs inside a scripted call without threads.
#pragma once

#include <cstdint>
#include <string>

class XmodemCaller {
  public:
    // Receives the host's file, calling for CRC ('C') or checksum (NAK) blocks.
    void receive(bool crc);
    // Sends data in blocks of blockLength (128 or 1024), the last filled with Ctrl-Z.
    void send(const std::string& data, int blockLength);
    // Cancels with CAN CAN once this many blocks have been acknowledged or received.
    int cancelAfterBlocks = -1;
    // Stops answering (a dropped call) once this many blocks have gone through.
    int silentAfterBlocks = -1;

    // What the host sent since the last call in; what the caller sends back.
    std::string exchange(const std::string& fromHost, int64_t nowMs);

    bool active() const { return mode != Mode::idle; }
    bool finished = false;   // the transfer ended with EOT acknowledged
    bool cancelled = false;  // the host cancelled, or this side did
    std::string received;    // the blocks' data, fill included
    int blocks = 0;          // blocks through so far

  private:
    enum class Mode { idle, receiving, sending };
    std::string receiverStep(int64_t nowMs);
    std::string senderStep();
    std::string frame(int index) const;
    std::string stop(std::string reply);

    Mode mode = Mode::idle;
    bool crcMode = true;
    std::string buffer;  // host bytes not yet used
    int64_t lastCallMs = -1000000;
    bool started = false;
    uint8_t expected = 1;
    // Sender.
    std::string data;
    int blockLength = 128;
    int blockCount = 0;
    bool sentEot = false;
    bool waitingForReply = false;
};
