// External inputs, analog TV and HDMI control: the external-input environment and source flows.
#include "catalogue.h"
#include "inputs/qz_demo_extin.h"

namespace demo_symbols {

void register_inputs();

void register_inputs() {
    using namespace kinds;
    // EXTIN
    cmd("QZ_ModuleTest_EXTIN_InstallEnv", QZ_ModuleTest_EXTIN_InstallEnv, nullptr, U8, U8);
    cmd("QZ_ModuleTest_EXTIN_UninstallEnv", QZ_ModuleTest_EXTIN_UninstallEnv, nullptr, U8, U8);
    cmd("QZ_ModuleTest_EXTIN_OpenSource", QZ_ModuleTest_EXTIN_OpenSource, nullptr, STR, U8, U8, U16, U16, U16, U16);
    cmd("QZ_ModuleTest_EXTIN_CloseSource", QZ_ModuleTest_EXTIN_CloseSource, nullptr, STR, U8, U8);
}

} // namespace demo_symbols
