// Model of the injector: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_inject.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& inject() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::INJECT, sizeof(QZ_INJECT_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_INJECT_Init(const QZ_INJECT_InitParams_t* pstInitParams) {
    return inject().init(__func__, pstInitParams);
}

QZ_RESULT QZ_INJECT_DeInit(void) {
    return inject().deinit(__func__);
}

QZ_RESULT QZ_INJECT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return inject().set_debug(__func__, eCmd, u32Value);
}
