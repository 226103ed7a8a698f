// Model of the analog front end: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_afe.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& afe() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::AFE, sizeof(QZ_AFE_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_AFE_Init(const QZ_AFE_InitParams_t* pstInitParams) {
    return afe().init(__func__, pstInitParams);
}

QZ_RESULT QZ_AFE_DeInit(void) {
    return afe().deinit(__func__);
}

QZ_RESULT QZ_AFE_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return afe().set_debug(__func__, eCmd, u32Value);
}
