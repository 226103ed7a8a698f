// demo_source: every source shown in turn (external inputs, analog TV, DTV, the stream through
// the injector and twice through the injection player); arguments are ignored.
#include "playback/qz_demo_source.h"

int main() { return DEMO_SOURCE_main(); }
