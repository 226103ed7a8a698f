// Model of the power controller: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_pm.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& pm() {
    static qzmodel::BasicModule* m = [] {
        auto* m = new qzmodel::BasicModule(qzsim::Module::PM, sizeof(QZ_PM_InitParams_t), false);
        // The power controller tells a caller that it is already up.
        m->answer_repeat_init_with(QZ_HAS_INITED);
        return m;
    }();
    return *m;
}

}  // namespace

QZ_RESULT QZ_PM_Init(const QZ_PM_InitParams_t* pstInitParams) {
    return pm().init(__func__, pstInitParams);
}

QZ_RESULT QZ_PM_DeInit(void) {
    return pm().deinit(__func__);
}

QZ_RESULT QZ_PM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return pm().set_debug(__func__, eCmd, u32Value);
}
