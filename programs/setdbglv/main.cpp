#include "qzsim/qzsim.h"
#include "setdbglv.h"

const char* qz_program_name(int, char**) { return "demo_setdbglv"; }
int qz_program_main(int argc, char** argv) {
    DEMO_SETDBGLV_main(argc, argv);
}
