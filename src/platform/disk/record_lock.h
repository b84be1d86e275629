// Whole-file record locks that every process on the BBS directory honours: the nodes of
// one machine, and the machines that share the directory over NFS (whose server keeps
// POSIX locks). They are open file description locks where the kernel has them, so a
// lock belongs to the open file, not to the process, and closing another descriptor of
// the same file never drops it; a process that dies drops its locks.
//
// A lock is waited for: holders keep it only for the short step of one append, one read
// into memory, one removal or one rename.
#pragma once

enum class LockMode { shared, exclusive };

// Waits for the lock on the whole file open at fd (read access for shared, write access
// for exclusive). False with errno set when it cannot be had.
bool lockWholeFile(int fd, LockMode mode);
void unlockWholeFile(int fd);
