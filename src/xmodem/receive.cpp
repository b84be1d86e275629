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

// A lone EOT can be a damaged or lost block header, and taking it would end the transfer
// with the file cut short. So the first EOT is answered with NAK, and only an EOT sent
// straight back ends the transfer. *done is set when it did.
int confirmEndOfFile(int* lastByte, bool* done, XferContext* context) {
    if (context->link->putByte(ctlNak) != 0) return reportResult(resultNotOnline, context);
    int errorFlag = 0;
    int byte = context->link->getByte(nakSpec.timeoutMs, &errorFlag);
    if (byte >= 0 && errorFlag != 0) return reportResult(resultCharError, context);
    if (byte == ctlEot) {
        *done = true;
        if (context->link->putByte(ctlAck) != 0) return reportResult(resultNotOnline, context);
        return reportResult(resultSuccess, context);
    }
    if (byte == ctlSoh || byte == ctlStx || byte == ctlCan) {
        *lastByte = byte;
        return resultSuccess;
    }
    // The rest of a damaged block, or silence: ask for the block again.
    if (byte != -1) purgeLine(context->link);
    return handshakeStep(&nakSpec, lastByte, context);
}

}  // namespace

int xmodemReceive(XferFile* file, XferLink* link) {
    XferContext context{};
    int refused = setUpTransfer(&context, link);
    if (refused != resultSuccess) return refused;

    XferBlock* block = &context.block;
    uint8_t expectedBlock = 1;
    uint8_t lastGoodBlock = 1;
    link->status(0, 0, "");
    purgeLine(link);

    // 'C' ten times, three seconds apart; then NAK for a sender without CRC.
    int lastByte = -1;
    block->flags = crcMode;
    int result = handshakeStep(&startCrcSpec, &lastByte, &context);
    if (result == resultSohTimeout) {
        block->flags = 0;
        result = handshakeStep(&startChecksumSpec, &lastByte, &context);
    }
    if (result != resultSuccess) return result;

    for (;;) {
        if (lastByte == ctlEot) {
            bool done = false;
            result = confirmEndOfFile(&lastByte, &done, &context);
            if (done || result != resultSuccess) return result;
            continue;
        }
        result = readBlockHeader(block, lastByte, &context);
        if (result != resultSuccess) return result;

        if (readBlockBody(block, &context) != resultSuccess) {
            // Let the rest of the bad block go by, then ask for it again.
            purgeLine(link);
            result = handshakeStep(&nakSpec, &lastByte, &context);
            if (result != resultSuccess) return result;
            continue;
        }

        if (block->number == expectedBlock) {
            lastGoodBlock = expectedBlock;
            ++expectedBlock;  // 8 bits: block 255 is followed by block 0
            size_t written = file->write(block->data, static_cast<size_t>(block->length));
            block->blocks += 1;
            block->bytes += static_cast<int32_t>(written);
            link->status(block->blocks, block->bytes, nullptr);
            if (written < static_cast<size_t>(block->length)) {
                sendCancel(link);
                return reportResult(resultWriteError, &context);
            }
        } else if (block->number != lastGoodBlock) {
            sendCancel(link);
            return reportResult(resultOutOfSequence, &context);
        }
        // A repeat of the last block (its ACK was lost) is acknowledged, not written.

        result = handshakeStep(&ackSpec, &lastByte, &context);
        if (result == resultSohTimeout) {
            // No block after the ACK: the next one was lost or garbled, so call for it.
            result = handshakeStep(&nakSpec, &lastByte, &context);
        }
        if (result != resultSuccess) return result;
    }
}
