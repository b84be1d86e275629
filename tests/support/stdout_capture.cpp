// Standard output redirected to an unlinked scratch file, read back when the capture ends.
#include "support/stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// The stdio buffer is flushed first so that text printed before the capture reaches the real
// standard output and not the scratch file.
StdoutCapture::StdoutCapture() {
    std::fflush(stdout);
    char name[] = "/tmp/quayside-stdout-XXXXXX";
    scratchFd_ = mkstemp(name);
    if (scratchFd_ < 0) return;
    // The name is removed at once; the file lives on only while scratchFd_ and the redirected
    // standard output hold it open.
    unlink(name);
    savedFd_ = dup(STDOUT_FILENO);
    dup2(scratchFd_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    take();
}

std::string StdoutCapture::take() {
    std::string text;
    // A failed mkstemp, or a second call (the destructor after an explicit take()), returns an
    // empty string without touching any descriptor.
    if (savedFd_ < 0) return text;
    std::fflush(stdout);
    dup2(savedFd_, STDOUT_FILENO);
    close(savedFd_);
    savedFd_ = -1;
    char buffer[4096];
    ssize_t got = 0;
    off_t offset = 0;
    // pread reads from offset 0 because the descriptor's own offset, shared with standard output,
    // sits at the end of what was written.
    while ((got = pread(scratchFd_, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    close(scratchFd_);
    scratchFd_ = -1;
    return text;
}
