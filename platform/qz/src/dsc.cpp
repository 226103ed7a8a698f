// Model of the descrambler: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_dsc.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& dsc() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::DSC, sizeof(QZ_DSC_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_DSC_Init(const QZ_DSC_InitParams_t* pstInitParams) {
    return dsc().init(__func__, pstInitParams);
}

QZ_RESULT QZ_DSC_DeInit(void) {
    return dsc().deinit(__func__);
}

QZ_RESULT QZ_DSC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return dsc().set_debug(__func__, eCmd, u32Value);
}
