#include "demo_main.h"

int main(int argc, char** argv) { return demo_symbols::DEMO_QZ_main(argc, argv); }
