// Model of the MHL port: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_mhl.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& mhl() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::MHL, sizeof(QZ_MHL_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_MHL_Init(const QZ_MHL_InitParams_t* pstInitParams) {
    return mhl().init(__func__, pstInitParams);
}

QZ_RESULT QZ_MHL_DeInit(void) {
    return mhl().deinit(__func__);
}

QZ_RESULT QZ_MHL_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return mhl().set_debug(__func__, eCmd, u32Value);
}
