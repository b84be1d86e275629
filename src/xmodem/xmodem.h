// The XModem engine: XModem (checksum), XModem CRC and 1K-XModem, both directions.
//
// This header is the engine's whole surface. The engine knows nothing of serial ports,
// screens or disks: it is handed an open file (any XferFile) and a link to the other side
// (any XferLink), and returns one of the result codes, whose message it has already shown
// through the link's `status`.
// It allocates nothing and keeps no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Protocol bytes.
enum XferControl : uint8_t {
    ctlSoh = 0x01,  // opens a 128-byte block
    ctlStx = 0x02,  // opens a 1024-byte block
    ctlEot = 0x04,  // end of file
    ctlAck = 0x06,  // block (or EOT) received
    ctlBackspace = 0x08,
    ctlNak = 0x15,      // block refused; also the call for checksum mode
    ctlCan = 0x18,      // cancel (two in a row)
    ctlCrcCall = 0x43,  // 'C': the receiver's call for CRC mode
    ctlPad = 0x1A,      // fills the last block after the end of the file
};

// Result codes 0..24; resultText holds their messages, indexed by code.
enum XferResult : int {
    resultSuccess = 0,
    resultNullPutByte = 1,
    resultNullGetByte = 2,
    resultReceiverCancelled = 3,
    resultSenderCancelled = 4,
    resultUserCancelled = 5,
    resultReadError = 6,
    resultWriteError = 7,
    resultAckTimeout = 8,
    resultStartTimeout = 9,
    resultSohTimeout = 10,
    resultDataTimeout = 11,
    resultFinalAckTimeout = 12,
    resultInvalidChar = 13,
    resultBlockMismatch = 14,
    resultCrcIncorrect = 15,
    resultChecksumIncorrect = 16,
    resultOutOfSequence = 17,
    resultCharError = 18,
    resultNotOnline = 19,
    resultBlockNak = 20,
    resultNumberTimeout = 21,
    resultComplementTimeout = 22,
    resultDataByteTimeout = 23,
    resultCrcByteTimeout = 24,
};
constexpr int resultCount = 25;
extern const char* const resultText[resultCount];

// Shows nothing: the status of a link that has no window to show it in.
void defaultStatus(int32_t blocks, int32_t bytes, const char* text);

// The line to the other side, and what the local side sees of the transfer.
class XferLink {
  public:
    virtual ~XferLink() = default;
    // 0 when sent; anything else means the link is gone.
    virtual int putByte(uint8_t byte) = 0;
    // A whole frame at once, 0 when all of it was sent. The default puts byte by byte; a
    // link that can queue a run in one step overrides it.
    virtual int putBytes(const uint8_t* bytes, size_t count);
    // The next byte 0..255, or -1 after timeoutMs of silence (a timeout of 0 takes only a
    // byte already received); sets *errorFlag (when given) to non-zero for a byte damaged
    // on the line.
    virtual int getByte(int32_t timeoutMs, int* errorFlag) = 0;
    // Counts of -1 leave the shown count alone; a null text clears the message.
    virtual void status(int32_t blocks, int32_t bytes, const char* text);
    // Non-zero when the local side wants to stop.
    virtual int abortCheck();
    // The sender calls it before the first EOT: returns once everything queued for sending
    // has left the port.
    virtual void waitSent() {}
    // Milliseconds on the link's own clock, from any origin: the purge bounds itself by it.
    virtual int64_t clockMs() = 0;
};

// The file a transfer reads or writes. read and write return how many bytes they moved;
// error tells a short read at the end of the file from a failed one.
class XferFile {
  public:
    virtual ~XferFile() = default;
    virtual size_t read(uint8_t* buffer, size_t count) = 0;
    virtual size_t write(const uint8_t* buffer, size_t count) = 0;
    virtual bool error() const = 0;
};

// An XferFile over a stdio stream the caller opened in binary mode and closes itself.
class StdioXferFile : public XferFile {
  public:
    explicit StdioXferFile(FILE* stream) : stream_(stream) {}
    size_t read(uint8_t* buffer, size_t count) override;
    size_t write(const uint8_t* buffer, size_t count) override;
    bool error() const override;

  private:
    FILE* stream_;
};

constexpr uint8_t crcMode = 0x01;  // XferBlock::flags bit 0: CRC-16 rather than checksum
constexpr int16_t shortBlockLength = 128;
constexpr int16_t longBlockLength = 1024;

struct XferBlock {
    int32_t blocks;      // blocks transferred so far
    int32_t bytes;       // bytes transferred so far
    uint8_t header;      // SOH or STX of the block being sent (sender only)
    uint8_t number;      // block number of the current block
    uint8_t complement;  // second header byte of the current block
    uint8_t data[longBlockLength];
    int16_t length;    // 128 or 1024
    uint8_t checksum;  // sum of the data bytes, modulo 256
    uint16_t crc;      // CRC-16 of the data bytes
    uint8_t flags;     // crcMode
};

struct XferContext {
    XferLink* link;
    XferBlock block;
    bool lineHeld;  // a purge found no quiet second within purgeLimitMs
};

// One step of the receiver's dialogue: send sendByte, wait for one of the replies.
struct HandshakeSpec {
    uint8_t sendByte;
    int16_t tries;
    int32_t timeoutMs;
    const uint8_t* replies;
    int16_t replyCount;
};
extern const HandshakeSpec startCrcSpec;
extern const HandshakeSpec startChecksumSpec;
extern const HandshakeSpec nakSpec;
extern const HandshakeSpec ackSpec;

uint16_t crc16Update(uint16_t crc, uint8_t byte);
// The same CRC over a run of bytes, eight at a time.
uint16_t crc16Block(uint16_t crc, const uint8_t* bytes, size_t count);
void sendCancel(XferLink* link);
// A purge that has not found its quiet second by then gives up: a caller who trickles
// bytes or keeps sending CANs cannot hold the line with it.
constexpr int32_t purgeLimitMs = 10000;
// Reads and discards until the line has been quiet for one second; false when it did not
// go quiet within purgeLimitMs. lastByte (when given) gets the last byte read, -1 for none.
bool purgeLine(XferLink* link, int* lastByte = nullptr);
// A block is sent at most this often, and the receiver gives up on a run of this many bad
// blocks, or of repeats, with no new block between them.
constexpr int blockTries = 11;
int reportResult(int code, XferContext* context);
// Puts the link into the context: 0, or resultNullPutByte (shown nowhere) for no link.
int setUpTransfer(XferContext* context, XferLink* link);

int handshakeStep(const HandshakeSpec* spec, int* replyOut, XferContext* context);
int readBlockHeader(XferBlock* block, int headerByte, XferContext* context);
int readBlockBody(XferBlock* block, XferContext* context);
// The receiver answers EOT with one ACK and ends; a sender that repeats its EOT finds the
// repeat left on the line for whoever reads next.
int xmodemReceive(XferFile* file, XferLink* link);

int sendBlock(XferBlock* block, XferContext* context);
int sendFileBlocks(XferFile* file, XferBlock* block, XferContext* context);
// blockLength 1024 sends 1K blocks, anything else 128-byte blocks. When the last byte the
// opening purge read was 'C' or NAK, that is the receiver's start: a receiver that called
// at once is not kept waiting for its retry. The link's waitSent is called before the
// first EOT so that the last block has left the port.
int xmodemSend(int blockLength, XferFile* file, XferLink* link);
