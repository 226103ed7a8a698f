// The main of every test binary.
#include "capture.h"

int main(int argc, char** argv) { return qztest::run_all_tests(argc, argv); }
