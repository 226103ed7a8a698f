// Audio: the environment installers and the decoder flows.
#include "audio/qz_demo_audio.h"
#include "catalogue.h"

namespace demo_symbols {

void register_audio();

void register_audio() {
    using namespace kinds;
    cmd("QZ_AUDIO_InstallEnv", QZ_ModuleTest_AUDIO_InstallEnv, nullptr, STR, STR, STR, STR, STR);
    cmd("QZ_AUDIO_UninstallEnv", QZ_ModuleTest_AUDIO_UninstallEnv, nullptr, STR);
    // The commands take 32-bit words where the flows take a byte path, a 16-bit PID and a
    // byte codec: a thunk narrows them as the flows would.
    cmd("QZ_AUDIO_Start", +[](QZ_U32 p, QZ_U32 pid, QZ_U32 c) { return QZ_DEMO_AUDIO_Start(QZ_U8(p), QZ_U16(pid), QZ_U8(c)); }, nullptr, U32, U32, U32);
    cmd("QZ_AUDIO_Stop", +[](QZ_U32 p) { return QZ_DEMO_AUDIO_Stop(QZ_U8(p)); }, nullptr, U32);
    cmd("QZ_AUDIO_Pause", +[](QZ_U32 p) { return QZ_DEMO_AUDIO_Pause(QZ_U8(p)); }, nullptr, U32);
    cmd("QZ_AUDIO_Resume", +[](QZ_U32 p) { return QZ_DEMO_AUDIO_Resume(QZ_U8(p)); }, nullptr, U32);
    cmd("QZ_AUDIO_SetEventNotify", +[](QZ_U32 p, QZ_U32 e, QZ_U32 f) { return QZ_DEMO_AUDIO_SetEventNotify(QZ_U8(p), QZ_U8(e), f); }, nullptr, U32, U32, U32);
    cmd("QZ_AOUT_InstallEnv", QZ_ModuleTest_AOUT_InstallEnv, nullptr, U16, U32, U32);
    cmd("QZ_AOUT_UninstallEnv", QZ_ModuleTest_AOUT_UninstallEnv, nullptr);
}

} // namespace demo_symbols
