// A/V sync: the sync flows and the DTV chain's install and uninstall tests.
#include "catalogue.h"
#include "playback/qz_demo_sync.h"

namespace demo_symbols {

void register_playback();

void register_playback() {
    using namespace kinds;
    cmd("QZ_SYNC_Init", QZ_DEMO_SYNC_Init, nullptr);
    cmd("QZ_SYNC_DeInit", QZ_DEMO_SYNC_DeInit, nullptr);
    cmd("QZ_SYNC_Start", QZ_DEMO_SYNC_Start, nullptr, U32, U32, U32);
    cmd("QZ_SYNC_Stop", QZ_DEMO_SYNC_Stop, nullptr, U32);
    cmd("QZ_SYNC_ReSync", QZ_DEMO_SYNC_Resync, nullptr, U32);
    cmd("QZ_SYNC_Dbg", QZ_DEMO_SYNC_SetDebug, nullptr, U32);
    // Display, window and decoder indices come as 32-bit words; the test takes bytes.
    cmd("QZ_SYNC_Install", +[](char* a, char* b, char* c, char* d, QZ_U32 dmx, QZ_U32 disp, QZ_U32 win, QZ_U32 vdec, QZ_U32 vpid, QZ_U32 pcr, QZ_U32 vcodec, QZ_U32 apid, QZ_U32 acodec) { return QZ_DEMO_SYNC_InstallTest(a, b, c, d, dmx, QZ_U8(disp), QZ_U8(win), QZ_U8(vdec), vpid, pcr, vcodec, apid, acodec); }, nullptr, STR, STR, STR, STR, U32, U32, U32, U32, U32, U32, U32, U32, U32);
    cmd("QZ_SYNC_UnInstall", QZ_DEMO_SYNC_UnInstallTest, nullptr);
}

} // namespace demo_symbols
