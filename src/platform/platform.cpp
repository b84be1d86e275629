// The run's one platform object.
#include "platform/platform.h"

Platform& platform() {
    // Made on first use, which the program's entry makes before it installs a signal
    // handler that reads it; destroyed after main returns.
    static Platform run;
    return run;
}
