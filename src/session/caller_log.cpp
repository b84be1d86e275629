// The caller log's sinks: standard error and the --log file, each line one write(2) so
// lines from one host never interleave and a crash never leaves half a line behind.
#include "session/caller_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/screen/terminal_painter.h"
#include "platform/text/bounded_copy.h"
#include "session/session.h"

namespace {

constexpr size_t eventLimit = 200;  // a command line is 70 characters; room to spare

void appendPrintable(std::string& out, const char* text, size_t limit) {
    for (size_t i = 0; text[i] != '\0' && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
}

void writeAll(int descriptor, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;  // a log that cannot be written must not stop the host
        done += static_cast<size_t>(wrote);
    }
}

// The logged-on user's names, or "-".
std::string callerName() {
    if (session.currentUser < 0 || session.currentUser >= session.userCount ||
        session.userTable[session.currentUser] == nullptr)
        return "-";
    return std::string(session.userTable[session.currentUser]->firstName) + " " +
           session.userTable[session.currentUser]->lastName;
}
}  // namespace

std::string callerLogFormat(ClockReading when, const char* line, const char* caller,
                            const char* event) {
    time_t seconds = static_cast<time_t>(when.seconds);
    struct tm local {};
    localtime_r(&seconds, &local);
    // Not strftime: it looks at the time zone files again on every call.
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string out = std::string(stamp) + " " + line + " [";
    appendPrintable(out, caller, eventLimit);
    out += "] ";
    // The host's own texts often end in a line end; the log line has its own.
    size_t length = std::strlen(event);
    while (length > 0 && (event[length - 1] == '\n' || event[length - 1] == '\r'))
        --length;
    appendPrintable(out, event, length < eventLimit ? length : eventLimit);
    return out + "\n";
}

bool callerLogOpen(const char* path, std::string& error) {
    int descriptor = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (descriptor < 0) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    callerLogClose();
    session.logFile = descriptor;
    return true;
}

void callerLogClose() {
    if (session.logFile >= 0) close(session.logFile);
    session.logFile = -1;
}

void callerLogToStandardError(bool on) {
    session.logToStandardError = on;
}

void callerLogSetPort(int comPort) {
    if (session.logNode > 0) return;
    std::snprintf(session.logPortName, sizeof session.logPortName, "COM%d", comPort);
}

void callerLogSetNode(int node) {
    session.logNode = node;
    std::snprintf(session.logPortName, sizeof session.logPortName, "NODE%d", node);
}

void callerLogSetTap(std::function<void(const std::string& caller, const std::string& event)> tap) {
    session.logTap = std::move(tap);
}

namespace {
// One line to the sinks: standard error unless the screen is painted on it, and the file.
void writeLine(const char* line, const char* caller, const char* event) {
    static const bool errorOnTerminal = isatty(STDERR_FILENO) != 0;
    bool standardError = session.logToStandardError && !(errorOnTerminal && screenPainting());
    if (!standardError && session.logFile < 0) return;
    std::string text = callerLogFormat(now(), line, caller, event);
    if (standardError) writeAll(STDERR_FILENO, text);
    if (session.logFile >= 0) writeAll(session.logFile, text);
}
}  // namespace

void callerLog(const char* format, ...) {
    char event[eventLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(event, sizeof event, format, arguments);
    va_end(arguments);
    const std::string caller = callerName();
    // A node names itself on every line, a local logon's too.
    const bool local = session.localMode && session.logNode == 0;
    writeLine(local ? "LOCAL" : session.logPortName, caller.c_str(), event);
    if (session.logTap) {
        std::string shownCaller;
        std::string shownEvent;
        appendPrintable(shownCaller, caller.c_str(), eventLimit);
        size_t length = std::strlen(event);
        while (length > 0 && (event[length - 1] == '\n' || event[length - 1] == '\r'))
            --length;  // the line ends the host's texts carry
        appendPrintable(shownEvent, event, length);
        session.logTap(shownCaller, shownEvent);
    }
}

void callerLogLine(const char* line, const char* event) {
    writeLine(line, "-", event);
}

void callerLogReset() {
    callerLogClose();
    session.logToStandardError = true;
    copyField(session.logPortName, "COM1");
    session.logNode = 0;
    session.logTap = nullptr;
}
