#include "qzsim/qzsim.h"
#include "setdbglv.h"

int main(int argc, char** argv) {
    qzsim::device_start_or_exit("demo_setdbglv");
    DEMO_SETDBGLV_main(argc, argv);
}
