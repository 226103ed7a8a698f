/*
 * Holds the auto-test flag, initially 0, and its C-linkage getter.
 */
#include "common/qz_demo_common.h"

extern "C" {
QZ_U8 gbAutoTestFlag = 0;
QZ_U8 QZ_DEMO_COMMON_GetAutoTestFlag(void) { return gbAutoTestFlag; }
}
