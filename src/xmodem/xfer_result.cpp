// Result codes and their messages, and the status and abort callbacks used when the
// caller gives none.
#include "xmodem/xmodem.h"

const char* const resultText[resultCount] = {
    "Transmission Successful",
    "NULL Transmit function pointer",
    "NULL Receive function pointer",
    "Receiver cancelled the transfer",
    "Sender cancelled the transfer",
    "User cancelled the transfer",
    "Error reading the file",
    "Error writing the file",
    "Timed out waiting for data pack ACK",
    "Timed out waiting for initial NAK",
    "Timed out waiting for SOH",
    "Timed out waiting for data",
    "Timed out waiting for final ACK",
    "Invalid char waiting for SOH",
    "Block mismatch in packet header",
    "CRC is incorrect",
    "Checksum is incorrect",
    "Block out of sequence",
    "Received character error",
    "Modem is not online",
    "Block NAK Received",
    "Timed out waiting for data - line 432",
    "Timed out waiting for data - line 444",
    "Timed out waiting for data - line 469",
    "Timed out waiting for data - line 487",
};

void defaultStatus(int32_t, int32_t, const char*) {}

int defaultAbortCheck() {
    return 0;
}

int reportResult(int code, XferContext* context) {
    context->status(-1, -1, resultText[code]);
    return code;
}

int setUpTransfer(XferContext* context, PutByteFn putByte, GetByteFn getByte, StatusFn status,
                  AbortCheckFn abortCheck) {
    context->putByte = putByte;
    context->getByte = getByte;
    context->status = status != nullptr ? status : defaultStatus;
    context->abortCheck = abortCheck != nullptr ? abortCheck : defaultAbortCheck;
    if (putByte == nullptr) return reportResult(resultNullPutByte, context);
    if (getByte == nullptr) return reportResult(resultNullGetByte, context);
    return resultSuccess;
}
