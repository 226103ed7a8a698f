// qz_demo_bootvideo: plays the boot video, then sets "zorva.videoadvert.finished".
#include "bootvideo.h"
#include "qzsim/qzsim.h"

const char* qz_program_name(int, char**) { return "qz_demo_bootvideo"; }
int qz_program_main(int argc, char** argv) { return DEMO_BOOTVIDEO_main(argc, argv); }
