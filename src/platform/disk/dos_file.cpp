// Files opened through drive paths with the old stdio semantics: text mode drops CR and
// stops at Ctrl-Z when reading, and writes LF as CR LF.
#include "platform/disk/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/disk/drive_resolve.h"
#include "platform/disk/record_lock.h"

struct DosFile {
    FILE* stream = nullptr;
    std::string copy;  // dosOpenLockedCopy: the bytes the stream reads
    bool text = true;
    bool atEnd = false;   // a read ran into the end (or into a Ctrl-Z in text mode)
    bool failed = false;  // a read or write failed
    enum class Last { none, reading, writing } last = Last::none;
};

namespace {

constexpr int ctrlZ = 26;

struct OpenMode {
    int flags = 0;
    const char* streamMode = "";
    bool text = true;
    bool append = false;
};

bool parseMode(const char* mode, OpenMode& open) {
    if (mode == nullptr) return false;
    char kind = mode[0];
    bool plus = false;
    bool binary = false;
    bool textGiven = false;
    for (const char* c = mode + (kind ? 1 : 0); *c; ++c) {
        if (*c == '+' && !plus) {
            plus = true;
        } else if (*c == 'b' && !binary && !textGiven) {
            binary = true;
        } else if (*c == 't' && !binary && !textGiven) {
            textGiven = true;
        } else {
            return false;
        }
    }
    open.text = !binary;
    switch (kind) {
        case 'r':
            open.flags = plus ? O_RDWR : O_RDONLY;
            open.streamMode = plus ? "r+b" : "rb";
            return true;
        case 'w':
            open.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            open.streamMode = plus ? "w+b" : "wb";
            return true;
        case 'a':
            open.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            open.streamMode = plus ? "a+b" : "ab";
            open.append = true;
            return true;
        default:
            return false;
    }
}

// A text file appended to must not keep a Ctrl-Z before the new text, or a text-mode
// reader would stop there and never see what was added.
void dropTrailingCtrlZ(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size == 0) return;
    unsigned char last = 0;
    if (pread(fd, &last, 1, info.st_size - 1) == 1 && last == ctrlZ) {
        if (ftruncate(fd, info.st_size - 1) != 0) return;
    }
}

// stdio needs a positioning call between reading and writing the same stream.
void switchTo(DosFile* file, DosFile::Last next) {
    if (file->last != DosFile::Last::none && file->last != next) {
        std::fseek(file->stream, 0, SEEK_CUR);
        file->atEnd = false;
    }
    file->last = next;
}

bool putByte(DosFile* file, int c) {
    if (std::fputc(c, file->stream) == EOF) {
        file->failed = true;
        return false;
    }
    return true;
}

}  // namespace

DosFile* dosOpen(const char* path, const char* mode) {
    OpenMode open;
    OldPath parsed;
    ResolvedPath resolved;
    if (!parseMode(mode, open) || !parseOldPath(path, parsed) ||
        !resolveOldPath(parsed, resolved)) {
        return nullptr;
    }
    if (resolved.kind == EntryKind::directory) return nullptr;
    int flags = open.flags | O_CLOEXEC;
    if (open.text && open.append) flags = (flags & ~O_WRONLY) | O_RDWR;  // to see a Ctrl-Z
    if (resolved.kind == EntryKind::missing) {
        if (!(flags & O_CREAT)) return nullptr;
        // Make a new file, never follow a link that appeared under the new name meanwhile.
        flags |= O_EXCL | O_NOFOLLOW;
    } else {
        flags &= ~O_CREAT;
    }
    int fd = ::open(resolved.hostPath.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (open.text && open.append) dropTrailingCtrlZ(fd);
    FILE* stream = fdopen(fd, open.streamMode);
    if (stream == nullptr) {
        ::close(fd);
        return nullptr;
    }
    auto* file = new DosFile;
    file->stream = stream;
    file->text = open.text;
    return file;
}

namespace {
// The whole file, read under the lock; false when a read fails.
bool readAll(int fd, std::string& bytes) {
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) return true;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        bytes.append(chunk, static_cast<size_t>(got));
    }
}
}  // namespace

DosFile* dosOpenLockedCopy(const char* path) {
    OldPath parsed;
    ResolvedPath resolved;
    if (!parseOldPath(path, parsed) || !resolveOldPath(parsed, resolved) ||
        resolved.kind != EntryKind::file) {
        return nullptr;
    }
    int fd = ::open(resolved.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    auto* file = new DosFile;
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                lockWholeFile(fd, LockMode::shared) && readAll(fd, file->copy);
    ::close(fd);  // and the lock with it: the writers wait no longer than the read
    // An empty copy still needs a byte to be a stream: a Ctrl-Z, which ends a text file.
    if (file->copy.empty()) file->copy.assign(1, static_cast<char>(ctrlZ));
    file->stream = read ? fmemopen(file->copy.data(), file->copy.size(), "rb") : nullptr;
    if (file->stream == nullptr) {
        delete file;
        return nullptr;
    }
    return file;
}

int dosClose(DosFile* file) {
    if (file == nullptr) return -1;
    int result = std::fclose(file->stream) == 0 ? 0 : -1;
    delete file;
    return result;
}

int dosGetc(DosFile* file) {
    if (file == nullptr) return -1;
    switchTo(file, DosFile::Last::reading);
    if (file->atEnd) return -1;  // the end stays the end, as after a Ctrl-Z
    for (;;) {
        int c = std::fgetc(file->stream);
        if (c == EOF) {
            if (std::ferror(file->stream)) {
                file->failed = true;
            } else {
                file->atEnd = true;
            }
            return -1;
        }
        if (!file->text) return c;
        if (c == '\r') continue;
        if (c == ctrlZ) {
            file->atEnd = true;
            return -1;
        }
        return c;
    }
}

char* dosGets(char* buffer, int size, DosFile* file) {
    if (buffer == nullptr || file == nullptr || size <= 0) return nullptr;
    int count = 0;
    while (count < size - 1) {
        int c = dosGetc(file);
        if (c < 0) break;
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    // As fgets: nothing read at the end (or an error) gives nullptr and leaves the buffer.
    if (file->failed || (count == 0 && size > 1)) return nullptr;
    buffer[count] = '\0';
    return buffer;
}

size_t dosRead(void* buffer, size_t size, size_t count, DosFile* file) {
    if (buffer == nullptr || file == nullptr || size == 0 || count == 0) return 0;
    if (count > static_cast<size_t>(-1) / size) return 0;
    if (!file->text) {
        switchTo(file, DosFile::Last::reading);
        size_t got = std::fread(buffer, size, count, file->stream);
        if (got < count) {
            if (std::ferror(file->stream)) file->failed = true;
            if (std::feof(file->stream)) file->atEnd = true;
        }
        return got;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t total = size * count;
    size_t got = 0;
    while (got < total) {
        int c = dosGetc(file);
        if (c < 0) break;
        bytes[got++] = static_cast<unsigned char>(c);
    }
    return got / size;
}

size_t dosWrite(const void* buffer, size_t size, size_t count, DosFile* file) {
    if (buffer == nullptr || file == nullptr || size == 0 || count == 0) return 0;
    if (count > static_cast<size_t>(-1) / size) return 0;
    switchTo(file, DosFile::Last::writing);
    if (!file->text) {
        size_t put = std::fwrite(buffer, size, count, file->stream);
        if (put < count) file->failed = true;
        return put;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    size_t total = size * count;
    for (size_t i = 0; i < total; ++i) {
        if (bytes[i] == '\n' && !putByte(file, '\r')) return i / size;
        if (!putByte(file, bytes[i])) return i / size;
    }
    return count;
}

int dosPuts(const char* text, DosFile* file) {
    if (text == nullptr || file == nullptr) return -1;
    size_t length = std::strlen(text);
    if (length == 0) return 0;
    return dosWrite(text, 1, length, file) == length ? 0 : -1;
}

bool dosEof(DosFile* file) {
    return file != nullptr && file->atEnd;
}

bool dosError(DosFile* file) {
    return file != nullptr && file->failed;
}

long dosFileLength(DosFile* file) {
    if (file == nullptr) return -1;
    std::fflush(file->stream);  // what was written counts too
    struct stat info {};
    if (fstat(fileno(file->stream), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

int dosRemove(const char* path) {
    OldPath parsed;
    ResolvedPath resolved;
    if (!parseOldPath(path, parsed) || !resolveOldPath(parsed, resolved) ||
        resolved.kind != EntryKind::file) {
        return -1;
    }
    return ::unlink(resolved.hostPath.c_str()) == 0 ? 0 : -1;
}

int dosRename(const char* from, const char* to) {
    OldPath fromParsed;
    OldPath toParsed;
    ResolvedPath source;
    ResolvedPath target;
    if (!parseOldPath(from, fromParsed) || !resolveOldPath(fromParsed, source) ||
        !parseOldPath(to, toParsed) || !resolveOldPath(toParsed, target)) {
        return -1;
    }
    // As before: files only, on one drive, and never over an existing name.
    if (source.kind != EntryKind::file || target.kind != EntryKind::missing ||
        source.drive != target.drive) {
        return -1;
    }
    return std::rename(source.hostPath.c_str(), target.hostPath.c_str()) == 0 ? 0 : -1;
}
