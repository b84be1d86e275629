// Result codes and their messages, and what a link shows and asks when it says nothing
// itself.
#include "xmodem/xmodem.h"

// Indexed directly by result code, so the order of these messages must follow the values in
// XferResult; reportResult does no range check, so a code outside 0..24 reads past the table.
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

// Discards everything; XferLink::status forwards to it, so a link that does not override status
// shows no messages or counts.
void defaultStatus(int32_t, int32_t, const char*) {}

void XferLink::status(int32_t blocks, int32_t bytes, const char* text) {
    defaultStatus(blocks, bytes, text);
}

// Stops at the first byte putByte refuses and returns that non-zero value; the bytes before it
// have already gone out.
int XferLink::putBytes(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int failed = putByte(bytes[i]);
        if (failed != 0) return failed;
    }
    return 0;
}

// A link that does not override this never asks sendBlock to stop.
int XferLink::abortCheck() {
    return 0;
}

// Counts of -1 leave the shown counts alone, and the code comes back unchanged so a caller can end
// with return reportResult(...); success is shown this way too.
int reportResult(int code, XferContext* context) {
    context->link->status(-1, -1, resultText[code]);
    return code;
}

int setUpTransfer(XferContext* context, XferLink* link) {
    context->link = link;
    // No link, nowhere to show it: the code alone says what is missing.
    if (link == nullptr) return resultNullPutByte;
    return resultSuccess;
}
