// Model of the capture engine: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_cap.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& cap() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::CAP, sizeof(QZ_CAP_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_CAP_Init(const QZ_CAP_InitParams_t* pstInitParams) {
    return cap().init(__func__, pstInitParams);
}

QZ_RESULT QZ_CAP_DeInit(void) {
    return cap().deinit(__func__);
}

QZ_RESULT QZ_CAP_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return cap().set_debug(__func__, eCmd, u32Value);
}
