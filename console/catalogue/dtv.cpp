// Digital TV transport and tuning: the demultiplexer environment and scan flows and the tuner
// module tests.
#include "catalogue.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"

namespace demo_symbols {

void register_dtv();

void register_dtv() {
    using namespace kinds;
    // DMX
    cmd("QZ_DMX_Pat", QZ_DEMO_DMX_Pat, nullptr);
    cmd("QZ_DMX_Scan", QZ_DEMO_DMX_Scan, nullptr);
    cmd("QZ_DMX_SourceSwitch", QZ_DEMO_DMX_SourceSwitch, nullptr, U16);
    cmd("QZ_DMX_DBG", QZ_DEMO_DMX_SetDebug, nullptr, U32);
    cmd("QZ_DMX_Dump", QZ_DEMO_DMX_DumpInfo, nullptr, BOOL);
    cmd("QZ_DMX_ShowScrambleStatus", QZ_DEMO_DMX_ShowScrambleStatus, nullptr);
    cmd("QZ_DMX_Install", QZ_DEMO_DMX_InstallTest, nullptr, STR, STR, STR, STR, U32);
    cmd("QZ_DMX_UnInstall", QZ_DEMO_DMX_UninstallTest, nullptr);
    // TUNER
    cmd("QZ_ModuleTest_TUNER_InstallEnv", QZ_ModuleTest_TUNER_InstallEnv, nullptr, STR, STR, STR, STR);
    cmd("QZ_ModuleTest_TUNER_UninstallEnv", QZ_ModuleTest_TUNER_UninstallEnv, nullptr);
}

} // namespace demo_symbols
