// demo_dtv: the DTV zapping demo on its own; "1" plays at power-on, otherwise the menu.
#include "dtv/qz_demo_dtv.h"
#include "qzsim/qzsim.h"

const char* qz_program_name(int, char**) { return "demo_dtv"; }
int qz_program_main(int argc, char** argv) { return DEMO_DTV_main(argc, argv); }
