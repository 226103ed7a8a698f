// Video decoding: the decoder environment's flows.
#include "catalogue.h"
#include "video/qz_demo_video.h"

namespace demo_symbols {

void register_video();

void register_video() {
    using namespace kinds;
    cmd("QZ_VIDEO_Init", QZ_DEMO_VIDEO_Init, nullptr);
    cmd("QZ_VIDEO_DeInit", QZ_DEMO_VIDEO_DeInit, nullptr);
    // The commands take bytes where the flows take 32-bit paths: a thunk widens them.
    cmd("QZ_VIDEO_Open", +[](QZ_U8 p, QZ_U8 t) { return QZ_DEMO_VIDEO_Open(p, t); }, nullptr, U8, U8);
    cmd("QZ_VIDEO_DupHandle", +[](QZ_U8 p) { return QZ_DEMO_VIDEO_DupHandle(p); }, nullptr, U8);
    cmd("QZ_VIDEO_Close", +[](QZ_U8 p) { return QZ_DEMO_VIDEO_Close(p); }, nullptr, U8);
    cmd("QZ_VIDEO_SwitchDec", +[](QZ_U8 p) { return QZ_DEMO_VIDEO_SwitchDecoder(p); }, nullptr, U8);
    cmd("QZ_VIDEO_RegCallback", QZ_DEMO_VIDEO_RegisterCallback, nullptr, U32);
    // The command takes one word that the flow has no use for.
    cmd("QZ_VIDEO_UnRegCallback", +[](QZ_U32) { return QZ_DEMO_VIDEO_UnRegisterCallback(); }, nullptr, U32);
    cmd("QZ_VIDEO_Start", QZ_DEMO_VIDEO_Start, nullptr, U32, U32, U32);
    cmd("QZ_VIDEO_Stop", QZ_DEMO_VIDEO_Stop, nullptr);
    cmd("QZ_VIDEO_GetCaps", QZ_DEMO_VIDEO_GetCaps, nullptr);
}

} // namespace demo_symbols
