// The sender: waits for the receiver's call, sends the file block by block, then EOT.
#include <cstring>

#include "xmodem/xmodem.h"

namespace {

// Replies still waiting from an earlier transmission (an ACK for a block the line
// delivered twice, say) would be taken as the answer to the next one; drop them first.
void dropStaleReplies(XferLink* link) {
    for (int i = 0; i < 2 * longBlockLength && link->getByte(0, nullptr) != -1; ++i) {
    }
}

// Reads up to count bytes; a stream may hand them over in pieces.
size_t readFull(XferFile* file, uint8_t* buffer, size_t count) {
    size_t total = 0;
    while (total < count) {
        size_t got = file->read(buffer + total, count - total);
        if (got == 0) break;
        total += got;
    }
    return total;
}

// Waits for the receiver to call with 'C' (CRC) or NAK (checksum).
int waitForStart(XferContext* context) {
    int unexpected = 0;
    int cancels = 0;
    for (;;) {
        if (unexpected >= 10) return reportResult(resultStartTimeout, context);
        int errorFlag = 0;
        int byte = context->link->getByte(60000, &errorFlag);
        if (byte >= 0 && errorFlag != 0) {
            sendCancel(context->link);
            return reportResult(resultCharError, context);
        }
        if (byte == -1) {
            sendCancel(context->link);
            return reportResult(resultStartTimeout, context);
        }
        if (byte == ctlNak) {
            context->block.flags = 0;
            return resultSuccess;
        }
        if (byte == ctlCrcCall) {
            context->block.flags = crcMode;
            return resultSuccess;
        }
        if (byte == ctlCan) {
            if (++cancels == 2) {
                sendCancel(context->link);
                return reportResult(resultReceiverCancelled, context);
            }
            continue;
        }
        cancels = 0;
        ++unexpected;
    }
}

// Sends header, data and block check once, as one frame: a link that can queue the
// frame in one step hands it to the line in one piece.
int transmitBlock(XferBlock* block, XferContext* context) {
    uint8_t frame[3 + longBlockLength + 2];
    frame[0] = block->header;
    frame[1] = block->number;
    frame[2] = block->complement;
    const size_t length = static_cast<size_t>(block->length);
    memcpy(frame + 3, block->data, length);
    size_t size = 3 + length;
    block->crc = 0;
    block->checksum = 0;
    if ((block->flags & crcMode) != 0) {
        block->crc = crc16Block(0, block->data, length);
        frame[size++] = static_cast<uint8_t>(block->crc >> 8);
        frame[size++] = static_cast<uint8_t>(block->crc & 0xFF);
    } else {
        uint8_t sum = 0;
        for (size_t i = 0; i < length; ++i)
            sum = static_cast<uint8_t>(sum + block->data[i]);
        block->checksum = sum;
        frame[size++] = sum;
    }
    if (context->link->putBytes(frame, size) != 0) return resultNotOnline;
    return resultSuccess;
}

}  // namespace

int sendBlock(XferBlock* block, XferContext* context) {
    int failures = 0;
    for (;;) {
        if (failures >= blockTries) {
            sendCancel(context->link);
            return reportResult(resultAckTimeout, context);
        }
        if (context->link->abortCheck() != 0) {
            sendCancel(context->link);
            return reportResult(resultUserCancelled, context);
        }
        dropStaleReplies(context->link);
        if (transmitBlock(block, context) != resultSuccess) {
            return reportResult(resultNotOnline, context);
        }
        int cancels = 0;
        for (;;) {
            int errorFlag = 0;
            int byte = context->link->getByte(10000, &errorFlag);
            if (byte >= 0 && errorFlag != 0) {
                reportResult(resultCharError, context);
                continue;
            }
            if (byte == -1) {
                ++failures;
                reportResult(resultAckTimeout, context);
                break;
            }
            if (byte == ctlAck) {
                block->blocks += 1;
                block->bytes += block->length;
                context->link->status(block->blocks, block->bytes, nullptr);
                return resultSuccess;
            }
            if (byte == ctlNak) {
                reportResult(resultBlockNak, context);
                ++failures;
                break;
            }
            if (byte == ctlCan && ++cancels == 2) {
                sendCancel(context->link);
                return reportResult(resultReceiverCancelled, context);
            }
            // Anything else is line noise: keep waiting.
        }
    }
}

int sendFileBlocks(XferFile* file, XferBlock* block, XferContext* context) {
    block->number = 1;
    bool lastBlock = false;
    while (!lastBlock) {
        const size_t length = static_cast<size_t>(block->length);
        size_t got = readFull(file, block->data, length);
        if (got < length) {
            if (file->error()) {
                sendCancel(context->link);
                return reportResult(resultReadError, context);
            }
            // End of file: a full block is never the last, so a file that fills its
            // blocks exactly ends with one block of padding.
            memset(block->data + got, ctlPad, length - got);
            lastBlock = true;
        }
        block->complement = static_cast<uint8_t>(255 - block->number);
        int result = sendBlock(block, context);
        if (result != resultSuccess) return result;
        ++block->number;  // 8 bits: block 255 is followed by block 0
    }
    return resultSuccess;
}

int xmodemSend(int blockLength, XferFile* file, XferLink* link) {
    XferContext context{};
    int refused = setUpTransfer(&context, link);
    if (refused != resultSuccess) return refused;

    XferBlock* block = &context.block;
    link->status(0, 0, "");
    int heard = -1;
    if (!purgeLine(link, &heard)) {
        // The line never went quiet: as when no start came at all.
        sendCancel(link);
        return reportResult(resultStartTimeout, &context);
    }

    int result = resultSuccess;
    if (heard == ctlCrcCall || heard == ctlNak) {
        // The receiver called before the line went quiet and now waits for its retry.
        block->flags = heard == ctlCrcCall ? crcMode : 0;
    } else {
        result = waitForStart(&context);
    }
    if (result != resultSuccess) return result;

    if (blockLength == longBlockLength) {
        block->length = longBlockLength;
        block->header = ctlStx;
    } else {
        block->length = shortBlockLength;
        block->header = ctlSoh;
    }
    result = sendFileBlocks(file, block, &context);
    if (result != resultSuccess) return result;

    link->waitSent();
    // EOT until it is acknowledged; a receiver may NAK it first to be sure of it.
    for (;;) {
        dropStaleReplies(link);  // an ACK left over from the last block is not the EOT's
        if (link->putByte(ctlEot) != 0) return reportResult(resultNotOnline, &context);
        int errorFlag = 0;
        int byte = link->getByte(60000, &errorFlag);
        if (byte == -1) return reportResult(resultFinalAckTimeout, &context);
        if (byte == ctlAck && errorFlag == 0) return reportResult(resultSuccess, &context);
    }
}
