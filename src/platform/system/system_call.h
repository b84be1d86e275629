// Failures at the system boundary, reported one way: the call, what it was for, and errno.
#pragma once

#include <string>

// "call what: strerror(err)", for instance "listen 127.0.0.1:2323: Address already in use".
std::string osFailure(const char* call, const std::string& what, int err);

// For a call whose failure leaves the host working (a socket option on one caller, a
// modem line): the report goes to the local console as the host's other reports do, so a
// failing call is never silent. Returns ok, so that it reads as a check at the call.
bool osNoteFailure(bool ok, const char* call, const std::string& what, int err);
