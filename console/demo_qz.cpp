/*
 * Gives the console program its name, usage text and entry point, which leaves all the work to
 * DEMO_QZ_main.
 */
#include "demo_main.h"
#include "qzsim/qzsim.h"

// Stays the same under a link's name; the mode depends on argv[0] alone.
const char* qz_program_name(int, char**) { return "demo_qz"; }
void qz_program_usage(int, char**, FILE* to) {
    std::fputs("usage: demo_qz\n"
               "  At a terminal: the line editor (help lists the commands, TAB after a command's name shows\n"
               "  each argument's kind and range, Ctrl-D leaves).\n"
               "  Under a name without \"demo_qz\" (a link such as /tmp/qzcon): the plain line mode, one command\n"
               "  per line from standard input, for pipes and scripts.\n"
               "  The device is $QZ_SIM, else the default device.\n",
               to);
}
// Pass argv unchanged: argv[0] selects the line editor or plain line mode.
int qz_program_main(int argc, char** argv) { return demo_symbols::DEMO_QZ_main(argc, argv); }
