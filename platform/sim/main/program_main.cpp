// The entry every program starts through: the device is checked before any of the program's
// own code runs, so no program can run on a device it would refuse, nor make one that is not
// there. Each program supplies qz_program_name(), qz_program_usage() and qz_program_main().
#include <cstring>

#include "qzsim/qzsim.h"

int main(int argc, char** argv) {
    // A request for the usage needs no device.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        qz_program_usage(argc, argv, stdout);
        return 0;
    }
    qzsim::device_start_or_exit(qz_program_name(argc, argv));
    return qz_program_main(argc, argv);
}
