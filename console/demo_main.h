// Start-up of the console: the mode by program name, descriptors, pump,
// signals and terminal settings, then the line editor or the plain line loop.
#ifndef DEMO_MAIN_H
#define DEMO_MAIN_H

#include "demo_variable_init.h"

namespace demo_symbols {

// Raw-terminal console when argv[0] contains "demo_qz", plain line mode
// otherwise. Returns the exit status.
int DEMO_QZ_main(int argc, char** argv);

// Does nothing: it is there so that Ctrl-C interrupts the key read.
void demo_sigint_handler(int sig);

} // namespace demo_symbols

#endif // DEMO_MAIN_H
