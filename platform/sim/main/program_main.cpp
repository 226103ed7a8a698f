// The entry every program starts through: the device is checked before any of the program's
// own code runs, so no program can run on a device it would refuse, nor make one that is not
// there. Each program supplies qz_program_name(), qz_program_usage() and qz_program_main(), and
// may supply qz_program_refused() for its way out on a refused device.
#include <cstdio>
#include <cstring>
#include <string>

#include "qzsim/qzsim.h"

// A refused device ends a program with status 1 unless the program says otherwise.
__attribute__((weak)) int qz_program_refused(int, char**) { return 1; }

int main(int argc, char** argv) {
    // Each line reaches a pipe or a log as it is printed, not when the buffer fills or the
    // program ends: a harness sees the program's progress, and an interrupt loses nothing.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A request for the usage needs no device.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        qz_program_usage(argc, argv, stdout);
        return 0;
    }
    const char* name = qz_program_name(argc, argv);
    std::string err;
    if (!qzsim::device_start(&err)) {
        std::fprintf(stderr, "%s: %s\n", name, err.c_str());
        return qz_program_refused(argc, argv);
    }
    return qz_program_main(argc, argv);
}
