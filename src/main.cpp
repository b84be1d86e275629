// quayside: the single-line dial-in host. Everything but the entry lives in the
// subsystems; see README.md.
#include "host/host.h"

int main(int argc, char** argv) {
    return quaysideMain(argc, argv);
}
