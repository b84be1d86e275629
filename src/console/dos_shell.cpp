// The operator's command shell: a blank full-screen window, PROMPT set for the child and
// given back afterwards in capitals, the shell run with the terminal handed over.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/shell/child_shell.h"

namespace {
constexpr char shellBanner[] = "Type EXIT to return to program . . .";
constexpr char shellPrompt[] = "PROMPT=$P$$";
constexpr int savedPromptLength = 20;

int runChildShell(const char* promptSetting) {
    return childShellRun(promptSetting, shellBanner);
}
}  // namespace

void setShellRunner(ShellRunner runner) {
    console.shellRunner = runner;
}

void dosShell() {
    // "PROMPT=" and at most 20 characters of the old value, all in capitals.
    char savedPrompt[8 + savedPromptLength] = "PROMPT=";
    const char* oldValue = std::getenv("PROMPT");
    if (oldValue != nullptr) {
        std::snprintf(savedPrompt + 7, savedPromptLength + 1, "%s", oldValue);
    }
    for (char* p = savedPrompt; *p != '\0'; ++p) {
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }

    int attribute = makeAttr(7, 0);
    openWindow(1, 1, 25, 80, attribute, attribute, 11);
    gotoRowCol(1, 1);
    consoleWrite(shellBanner);

    setenv("PROMPT", shellPrompt + 7, 1);
    // The outcome does not matter: the host goes on either way.
    (console.shellRunner != nullptr ? console.shellRunner : runChildShell)(shellPrompt);
    setenv("PROMPT", savedPrompt + 7, 1);

    closeWindow();
}
