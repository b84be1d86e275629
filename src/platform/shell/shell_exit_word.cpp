// The exit word in every case but the shell's own: exported bash functions, or a start-up
// file for POSIX shells kept in an anonymous memory file the child inherits.
#include "platform/shell/shell_exit_word.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>

namespace {
// EXIT, Exit, eXIT, ... : the fifteen spellings other than "exit".
std::vector<std::string> otherSpellings() {
    std::vector<std::string> words;
    for (int mask = 1; mask < 16; ++mask) {
        std::string word = "exit";
        for (int i = 0; i < 4; ++i) {
            if ((mask & (1 << i)) != 0) word[i] = static_cast<char>(std::toupper(word[i]));
        }
        words.push_back(word);
    }
    return words;
}

// 'text' for the shell: single quotes, with each ' written as '\''.
std::string singleQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

bool isBash(const std::string& shellPath) {
    size_t slash = shellPath.rfind('/');
    std::string name = slash == std::string::npos ? shellPath : shellPath.substr(slash + 1);
    return name == "bash";
}

// The POSIX start-up file: the functions, ENV as it was, the descriptor closed, and the
// operator's own start-up file read (ENV is expanded as the shell itself would).
std::string startupText(int descriptor, const char* oldEnv) {
    std::string text;
    for (const std::string& word : otherSpellings()) {
        text += word + "() { exit \"$@\"; }\n";
    }
    text += "exec " + std::to_string(descriptor) + "<&-\n";
    if (oldEnv == nullptr) return text + "unset ENV\n";
    text += "ENV=" + singleQuoted(oldEnv) + "\n";
    return text + "eval \"[ -r \\\"$ENV\\\" ] && . \\\"$ENV\\\"\"\n";
}
}  // namespace

ShellExitWord shellExitWord(const std::string& shellPath, const char* oldEnv) {
    ShellExitWord result;
    if (isBash(shellPath)) {
        for (const std::string& word : otherSpellings()) {
            result.environment.push_back("BASH_FUNC_" + word + "%%=() {  builtin exit \"$@\"\n}");
        }
        return result;
    }
    int descriptor = memfd_create("quayside-shell-startup", 0);
    if (descriptor < 0) return result;  // the shell still runs; only lower-case exit works
    std::string text = startupText(descriptor, oldEnv);
    if (write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(descriptor);
        return result;
    }
    result.startupFile = descriptor;
    result.environment.push_back("ENV=/dev/fd/" + std::to_string(descriptor));
    return result;
}
