// Model of the injection player: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_injplay.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& injplay() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::INJPLAY, sizeof(QZ_INJPLAY_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_INJPLAY_Init(const QZ_INJPLAY_InitParams_t* pstInitParams) {
    return injplay().init(__func__, pstInitParams);
}

QZ_RESULT QZ_INJPLAY_DeInit(void) {
    return injplay().deinit(__func__);
}

QZ_RESULT QZ_INJPLAY_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return injplay().set_debug(__func__, eCmd, u32Value);
}
