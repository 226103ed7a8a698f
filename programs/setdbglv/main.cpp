#include "setdbglv.h"

int main(int argc, char** argv) { DEMO_SETDBGLV_main(argc, argv); }
