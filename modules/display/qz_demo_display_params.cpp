/*
 * Defines the shared display parameters and the eight source type names.
 */
#include "display/qz_demo_display.h"

QZ_DEMO_DISPLAY_Params_t qz_demo_display = {0, {}, 0, {}, 0, 0, 0, 0, 1920, 0, 1080, 0, {}};

const char* const qz_demo_display_SourceType[8] = {"ycbcr", "vga", "hdmi", "cvbs", "svideo", "scart", "video", "vop"};
