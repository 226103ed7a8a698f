// demo_source: every source shown in turn (external inputs, analog TV, DTV, the stream through
// the injector and twice through the injection player); arguments are ignored.
#include "playback/qz_demo_source.h"
#include "qzsim/qzsim.h"

const char* qz_program_name(int, char**) { return "demo_source"; }
int qz_program_main(int, char**) { return DEMO_SOURCE_main(); }
