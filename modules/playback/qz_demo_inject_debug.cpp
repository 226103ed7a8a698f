// The debug-level commands of the injection flows' three modules.
#include <cstdio>

#include "playback/qz_demo_inject.h"
#include "qz_si.h"
#include "qz_swdmx.h"

namespace {
// The name of a level, or false for a level the modules do not know.
bool announce(QZ_U32 level) {
    static const char* const names[] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    if (level >= sizeof names / sizeof names[0]) {
        std::printf("unsupport debug mode\n");
        return false;
    }
    std::printf("%s\n", names[level]);
    return true;
}
}  // namespace

QZ_U32 QZ_DEMO_INJECT_SetDebug(QZ_U32 u32Level) {
    if (!announce(u32Level)) return 0;
    QZ_INJPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level);
    return 1;
}

QZ_U32 QZ_DEMO_SI_SetDebug(QZ_U32 u32Level) {
    if (!announce(u32Level)) return 0;
    QZ_SI_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level);
    return 1;
}

QZ_U32 QZ_DEMO_SWDMX_SetDebug(QZ_U32 u32Level) {
    if (!announce(u32Level)) return 0;
    QZ_SWDMX_SetDebugLevel(u32Level);
    return 1;
}
