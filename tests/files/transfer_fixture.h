// A whole call on the virtual clock with a caller whose terminal program speaks XModem.
#pragma once

#include <string>
#include <vector>

#include "files/xmodem_caller.h"
#include "support/host_fixture.h"

class TransferCall : public HostRun {
  protected:
    void SetUp() override;

    // Mary (level 10) or Bob (level 2) logs on; OVERWRITE: is given in the configuration.
    void logOn(const std::string& logon, int overwrite = 5);
    // After text arrives, the caller's program starts receiving (or sending); it cancels
    // with CAN CAN, or goes silent, after that many blocks (-1: never).
    void startReceiving(const std::string& after, bool crc, int cancelAfter = -1);
    void startSending(const std::string& after, const std::string& data, int blockLength,
                      int cancelAfter = -1, int silentAfter = -1);
    // G and no comment, then the operator stops the host.
    void logOff();
    // A file of the file area (C:\FILES).
    void writeArea(const std::string& name, const std::string& bytes);
    std::string readArea(const std::string& name);
    bool areaHas(const std::string& name);
    // Every name in the file area's host directory, hidden ones too.
    std::vector<std::string> areaListing();
    // What the caller saw from the first occurrence of `from` on.
    std::string receivedFrom(const std::string& from);

    XmodemCaller peer;

  private:
    size_t peerSeen = 0;
};

// The data of a transfer as XModem delivers it: the file, then fill bytes to the end of
// its last block, and one block of them more when the file fills its blocks exactly.
std::string padded(const std::string& data, size_t blockLength);
// Bytes with every value in them, CR LF, Ctrl-Z, XON and XOFF included.
std::string awkwardBytes(size_t size);
