// Model of the smart-card interface: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_smc.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& smc() {
    static qzmodel::BasicModule* m = [] {
        auto* m = new qzmodel::BasicModule(qzsim::Module::SMC, sizeof(QZ_SMC_InitParams_t));
        m->check_record_with([](const void* r) { return static_cast<const QZ_SMC_InitParams_t*>(r)->eVccMode < 3; });
        return m;
    }();
    return *m;
}

}  // namespace

QZ_RESULT QZ_SMC_Init(const QZ_SMC_InitParams_t* pstInitParams) {
    return smc().init(__func__, pstInitParams);
}

QZ_RESULT QZ_SMC_DeInit(void) {
    return smc().deinit(__func__);
}

QZ_RESULT QZ_SMC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return smc().set_debug(__func__, eCmd, u32Value);
}
