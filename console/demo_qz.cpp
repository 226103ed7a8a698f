#include "demo_main.h"
#include "qzsim/qzsim.h"

const char* qz_program_name(int, char**) { return "demo_qz"; }
int qz_program_main(int argc, char** argv) { return demo_symbols::DEMO_QZ_main(argc, argv); }
