// demo_dtv: the DTV zapping demo on its own; "1" plays at power-on, otherwise the menu.
#include "dtv/qz_demo_dtv.h"
#include "qzsim/qzsim.h"

const char* qz_program_name(int, char**) { return "demo_dtv"; }
void qz_program_usage(int, char**, FILE* to) {
    std::fputs("usage: demo_dtv [1]\n"
               "  1: the zapping auto test once (two programmes of the DVB-C channel at 786000 kHz, six zaps\n"
               "     with their statistics), exit status 0.\n"
               "  Otherwise (no argument, or any other): up to 10 tuner scan lines from standard input, then\n"
               "  the one-word DTV menu until q, exit status 1.\n",
               to);
}
int qz_program_main(int argc, char** argv) { return DEMO_DTV_main(argc, argv); }
