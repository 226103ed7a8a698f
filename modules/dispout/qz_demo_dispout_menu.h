// The display-output stand-alone menu on standard input.
#pragma once

#include "qz_common.h"

extern QZ_HANDLE _hVidDec;
// Sets up one output fed by a video decoder, then runs command words until "exit" (0) or the
// end of input; a failed set-up gives the last API result.
int DEMO_DISPOUT_main(void);
