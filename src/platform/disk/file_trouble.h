// Why a file of the drives cannot be read, in the system's own words, for the SysOp.
#pragma once

#include <string>

// "<host path>: <reason>" when the file an old path names cannot be opened for reading
// (missing, a directory, no permission, not a plain file) or is empty; "" when it can be
// read and holds something.
std::string fileReadTrouble(const char* path);
// The file an old path names can be read by users other than its owner (group or others
// have read permission).
bool fileReadableByOthers(const char* path);
