// Model of the external inputs: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_extin.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& extin() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::EXTIN, sizeof(QZ_EXTIN_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_EXTIN_Init(const QZ_EXTIN_InitParams_t* pstInitParams) {
    return extin().init(__func__, pstInitParams);
}

QZ_RESULT QZ_EXTIN_DeInit(void) {
    return extin().deinit(__func__);
}

QZ_RESULT QZ_EXTIN_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return extin().set_debug(__func__, eCmd, u32Value);
}
