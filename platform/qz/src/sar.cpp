// Model of the SAR converter: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_sar.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& sar() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::SAR, sizeof(QZ_SAR_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_SAR_Init(const QZ_SAR_InitParams_t* pstInitParams) {
    return sar().init(__func__, pstInitParams);
}

QZ_RESULT QZ_SAR_DeInit(void) {
    return sar().deinit(__func__);
}

QZ_RESULT QZ_SAR_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return sar().set_debug(__func__, eCmd, u32Value);
}
