// qz_demo_bootvideo: plays the boot video, then sets "zorva.videoadvert.finished".
#include "bootvideo.h"

int main(int argc, char** argv) { return DEMO_BOOTVIDEO_main(argc, argv); }
