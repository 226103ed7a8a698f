// The entry every program starts through: the device is checked before any of the program's
// own code runs, so no program can run on a device it would refuse, nor make one that is not
// there. Each program supplies qz_program_name() and qz_program_main().
#include "qzsim/qzsim.h"

int main(int argc, char** argv) {
    qzsim::device_start_or_exit(qz_program_name(argc, argv));
    return qz_program_main(argc, argv);
}
