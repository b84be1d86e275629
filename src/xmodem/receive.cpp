// The receiver: calls the sender, takes blocks in order, writes them, answers each one.
#include "xmodem/xmodem.h"

int readBlockHeader(XferBlock* block, int headerByte, XferContext* context) {
    if (headerByte == ctlSoh) {
        block->length = shortBlockLength;
        return resultSuccess;
    }
    if (headerByte == ctlStx) {
        block->length = longBlockLength;
        return resultSuccess;
    }
    if (headerByte == ctlCan && context->link->getByte(2000, nullptr) == ctlCan) {
        sendCancel(context->link);
        return reportResult(resultSenderCancelled, context);
    }
    return reportResult(resultInvalidChar, context);
}

namespace {

// One byte of a block; each must follow the previous one within two seconds.
// Returns the byte, or -1 with *failure set to the result for a damaged or missing byte.
int readBlockByte(int timeoutResult, int* failure, XferContext* context) {
    int errorFlag = 0;
    int byte = context->link->getByte(2000, &errorFlag);
    if (byte == -1) {
        *failure = timeoutResult;
        return -1;
    }
    if (errorFlag != 0) {
        *failure = resultCharError;
        return -1;
    }
    return byte;
}

}  // namespace

int readBlockBody(XferBlock* block, XferContext* context) {
    int failure = resultSuccess;
    int byte = readBlockByte(resultNumberTimeout, &failure, context);
    if (byte < 0) return reportResult(failure, context);
    block->number = static_cast<uint8_t>(byte);

    byte = readBlockByte(resultComplementTimeout, &failure, context);
    if (byte < 0) return reportResult(failure, context);
    block->complement = static_cast<uint8_t>(byte);
    if (255 - block->number != block->complement) {
        return reportResult(resultBlockMismatch, context);
    }

    const bool crc = (block->flags & crcMode) != 0;
    uint8_t sum = 0;
    for (int i = 0; i < block->length; ++i) {
        byte = readBlockByte(resultDataByteTimeout, &failure, context);
        if (byte < 0) return reportResult(failure, context);
        block->data[i] = static_cast<uint8_t>(byte);
        sum = static_cast<uint8_t>(sum + byte);
    }
    const uint16_t crcValue =
        crc ? crc16Block(0, block->data, static_cast<size_t>(block->length)) : 0;
    if (crc) sum = 0;
    block->crc = crcValue;
    block->checksum = sum;

    if (crc) {
        byte = readBlockByte(resultCrcByteTimeout, &failure, context);
        if (byte < 0) return reportResult(failure, context);
        // A wrong first byte already condemns the block; the purge takes the second one.
        if (byte != (crcValue >> 8)) return reportResult(resultCrcIncorrect, context);
        byte = readBlockByte(resultDataTimeout, &failure, context);
        if (byte < 0) return reportResult(failure, context);
        if (byte != (crcValue & 0xFF)) return reportResult(resultCrcIncorrect, context);
        return resultSuccess;
    }
    byte = readBlockByte(resultDataTimeout, &failure, context);
    if (byte < 0) return reportResult(failure, context);
    if (byte != sum) return reportResult(resultChecksumIncorrect, context);
    return resultSuccess;
}

namespace {

// The runs of blocks that brought nothing new. A sender sends a block at most blockTries
// times, so a longer run of bad blocks, or of repeats, is a sender that will never get on.
struct BlockRuns {
    int bad = 0;      // bad blocks since the last block that passed its checks
    int repeats = 0;  // repeats since the last new block
};

// The line stayed busy through a purge: the transfer ends as for a time-out.
int lineHeldResult(XferContext* context) {
    context->lineHeld = true;
    return reportResult(resultSohTimeout, context);
}

// A block that passed its checks: written when new, left alone when a repeat, anything
// else ends the transfer. Returns 0 to acknowledge it.
int takeBlock(XferFile* file, uint8_t& expectedBlock, uint8_t& lastGoodBlock, BlockRuns& runs,
              XferContext* context) {
    XferBlock* block = &context->block;
    runs.bad = 0;
    if (block->number == expectedBlock) {
        runs.repeats = 0;
        lastGoodBlock = expectedBlock;
        ++expectedBlock;  // 8 bits: block 255 is followed by block 0
        size_t written = file->write(block->data, static_cast<size_t>(block->length));
        block->blocks += 1;
        block->bytes += static_cast<int32_t>(written);
        context->link->status(block->blocks, block->bytes, nullptr);
        if (written < static_cast<size_t>(block->length)) {
            sendCancel(context->link);
            return reportResult(resultWriteError, context);
        }
        return resultSuccess;
    }
    // A repeat of the last block (its ACK was lost) is acknowledged, not written.
    if (block->number != lastGoodBlock || ++runs.repeats >= blockTries) {
        sendCancel(context->link);
        return reportResult(resultOutOfSequence, context);
    }
    return resultSuccess;
}

}  // namespace

int xmodemReceive(XferFile* file, XferLink* link) {
    XferContext context{};
    int refused = setUpTransfer(&context, link);
    if (refused != resultSuccess) return refused;

    XferBlock* block = &context.block;
    uint8_t expectedBlock = 1;
    uint8_t lastGoodBlock = 1;
    BlockRuns runs;
    link->status(0, 0, "");
    if (!purgeLine(link)) return lineHeldResult(&context);

    // 'C' ten times, three seconds apart; then NAK for a sender without CRC.
    int lastByte = -1;
    block->flags = crcMode;
    int result = handshakeStep(&startCrcSpec, &lastByte, &context);
    if (result == resultSohTimeout && !context.lineHeld) {
        block->flags = 0;
        result = handshakeStep(&startChecksumSpec, &lastByte, &context);
    }
    if (result != resultSuccess) return result;

    for (;;) {
        if (lastByte == ctlEot) {
            if (link->putByte(ctlAck) != 0) return reportResult(resultNotOnline, &context);
            return reportResult(resultSuccess, &context);
        }
        result = readBlockHeader(block, lastByte, &context);
        if (result != resultSuccess) return result;

        const int failure = readBlockBody(block, &context);
        if (failure != resultSuccess) {
            if (++runs.bad >= blockTries) {
                sendCancel(link);
                return failure;  // already shown by the block's check
            }
            // Let the rest of the bad block go by, then ask for it again.
            if (!purgeLine(link)) return lineHeldResult(&context);
            result = handshakeStep(&nakSpec, &lastByte, &context);
            if (result != resultSuccess) return result;
            continue;
        }

        result = takeBlock(file, expectedBlock, lastGoodBlock, runs, &context);
        if (result != resultSuccess) return result;
        result = handshakeStep(&ackSpec, &lastByte, &context);
        if (result == resultSohTimeout && !context.lineHeld) {
            // No block after the ACK: the next one was lost or garbled, so call for it.
            result = handshakeStep(&nakSpec, &lastByte, &context);
        }
        if (result != resultSuccess) return result;
    }
}
