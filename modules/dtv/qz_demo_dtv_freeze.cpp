// DTV zapping demo: the frozen last frame.
#include <cstdio>

#include "qz_demo_dtv.h"

std::atomic<QZ_U32> _eDfbFreezeState{E_STATE_IDLE};
QZ_U32 _u32LastDfbEventTime = 0;

QZ_S32 InitDfbFreeze(void) {
    std::printf("frozen-frame zapping is not available in this build\n");
    return 0;
}
QZ_S32 DeInitDfbFreeze(void) { return 1; }
QZ_S32 _DfbFreezeImage(QZ_U32) { return 1; }
void _DtvPostStartFreeze(void) {}
