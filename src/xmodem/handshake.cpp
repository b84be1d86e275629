// The receiver's table-driven handshake: send a byte, wait for an accepted reply, retry.
#include "xmodem/xmodem.h"

namespace {

const uint8_t startReplies[] = {ctlSoh, ctlStx, ctlCan};
const uint8_t blockReplies[] = {ctlSoh, ctlStx, ctlCan, ctlEot};

bool isAccepted(const HandshakeSpec* spec, int byte) {
    for (int i = 0; i < spec->replyCount; ++i) {
        if (spec->replies[i] == byte) return true;
    }
    return false;
}

}  // namespace

const HandshakeSpec startCrcSpec = {ctlCrcCall, 10, 3000, startReplies, 3};
const HandshakeSpec startChecksumSpec = {ctlNak, 10, 10000, startReplies, 3};
const HandshakeSpec nakSpec = {ctlNak, 10, 10000, blockReplies, 4};
// The ACK goes out once. Repeating it after silence or noise would acknowledge a block that
// never arrived (the sender takes any ACK for its block in flight), so the receiver goes on
// with nakSpec instead.
const HandshakeSpec ackSpec = {ctlAck, 1, 10000, blockReplies, 4};

int handshakeStep(const HandshakeSpec* spec, int* replyOut, XferContext* context) {
    for (int attempt = 0; attempt < spec->tries; ++attempt) {
        if (context->link->abortCheck() != 0) {
            sendCancel(context->link);
            return reportResult(resultUserCancelled, context);
        }
        if (context->link->putByte(spec->sendByte) != 0) {
            return reportResult(resultNotOnline, context);
        }
        int errorFlag = 0;
        int byte = context->link->getByte(spec->timeoutMs, &errorFlag);
        if (byte == -1) continue;
        if (errorFlag != 0) return reportResult(resultCharError, context);
        if (replyOut != nullptr) *replyOut = byte;
        if (isAccepted(spec, byte)) return resultSuccess;
        // Noise, or the middle of a damaged block: let it pass before asking again, so the
        // next reply is read from the start of whatever the sender sends next.
        if (!purgeLine(context->link)) {
            // The line never went quiet: the step ends as though its tries had run out.
            context->lineHeld = true;
            break;
        }
    }
    return reportResult(resultSohTimeout, context);
}
