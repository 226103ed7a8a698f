// demo_source: every source shown in turn (external inputs, analog TV, DTV, the stream through
// the injector and twice through the injection player); arguments are ignored.
#include "playback/qz_demo_source.h"
#include "qzsim/qzsim.h"

const char* qz_program_name(int, char**) { return "demo_source"; }
void qz_program_usage(int, char**, FILE* to) {
    std::fputs("usage: demo_source\n"
               "  Shows every source in turn in window 0 of display 0: the external inputs 0 to 3, the analog\n"
               "  channel at 83250 kHz, the DVB-C channel at 786000 kHz, then /data/8185.ts through the\n"
               "  injector and twice through the injection player; ends with status 0 (about two minutes).\n"
               "  Other arguments are ignored.\n",
               to);
}
int qz_program_main(int, char**) { return DEMO_SOURCE_main(); }
