// Model of the display outputs: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_dispout.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& dispout() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::DISPOUT, sizeof(QZ_DISPOUT_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_DISPOUT_Init(const QZ_DISPOUT_InitParams_t* pstInitParams) {
    return dispout().init(__func__, pstInitParams);
}

QZ_RESULT QZ_DISPOUT_DeInit(void) {
    return dispout().deinit(__func__);
}

QZ_RESULT QZ_DISPOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return dispout().set_debug(__func__, eCmd, u32Value);
}
