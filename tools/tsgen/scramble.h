// The scrambling mode of tsgen.
#pragma once

// tsgen --scramble CLEAR.ts OUTPUT.ts PID...
int scramble_main(int argc, char** argv);
