// What every program built from the module demo code shares: the auto-test flag that the
// automatic test program raises while it runs the modules' auto tests.
#pragma once

#include "qz_common.h"

extern "C" {
// 1 while the automatic test program runs its module tests, 0 otherwise (and always 0 in
// the console and the other programs). Only the automatic test runner writes it.
extern QZ_U8 gbAutoTestFlag;
QZ_U8 QZ_DEMO_COMMON_GetAutoTestFlag(void);
}
