// The configuration's file mode: it holds every password, so only the host's user should
// read it.
#include "host/host.h"
#include "platform/disk/file_trouble.h"
#include "platform/screen/screen.h"

void warnAboutReadableConfiguration() {
    if (fileReadableByOthers("QUAYSIDE.CFG")) {
        consoleReport(
            "Warning: QUAYSIDE.CFG: other users can read it, and it holds every password "
            "(chmod 600 QUAYSIDE.CFG)\n");
    }
}
