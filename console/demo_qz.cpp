#include "demo_main.h"
#include "qzsim/qzsim.h"

int main(int argc, char** argv) {
    qzsim::device_start_or_exit("demo_qz");
    return demo_symbols::DEMO_QZ_main(argc, argv);
}
