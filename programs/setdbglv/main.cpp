/*
 * Hands control to DEMO_SETDBGLV_main, which loops on console lines and does not return, so
 * qz_program_main needs no return statement. The exit status 0 comes from Exit, which ends the
 * process from inside that loop or during the file pass.
 */
#include "qzsim/qzsim.h"
#include "setdbglv.h"

const char* qz_program_name(int, char**) { return "demo_setdbglv"; }
void qz_program_usage(int, char**, FILE* to) {
    std::fputs("usage: demo_setdbglv\n"
               "  Sets the modules' debug levels: first from DbgLvCfg.txt in the working folder, one line\n"
               "  COMMAND=DIGIT each (such as QzSetDmxDbgLv=5, the level a digit 0 to 5; # begins a comment),\n"
               "  then from lines on standard input, COMMAND=LEVEL with a level name (such as\n"
               "  QzSetDmxDbgLv=QZ_DBG_INFO); Exit ends it. The help it shows lists the commands and levels.\n"
               "  Arguments are ignored.\n",
               to);
}
// The program reads its file and its console only: arguments are ignored.
int qz_program_main(int argc, char** argv) { DEMO_SETDBGLV_main(argc, argv); }
