// The copying modes of tsgen.
#pragma once

// tsgen --scramble CLEAR.ts OUTPUT.ts PID...
int scramble_main(int argc, char** argv);
// tsgen --twin 192|204 INPUT.ts OUTPUT
int twin_main(int argc, char** argv);
int pcr_pid_main(int argc, char** argv);
int ves_main(int argc, char** argv);
