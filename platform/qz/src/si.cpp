// Model of the SI parser: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_si.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& si() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::SI, sizeof(QZ_SI_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_SI_Init(const QZ_SI_InitParams_t* pstInitParams) {
    return si().init(__func__, pstInitParams);
}

QZ_RESULT QZ_SI_DeInit(void) {
    return si().deinit(__func__);
}

QZ_RESULT QZ_SI_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return si().set_debug(__func__, eCmd, u32Value);
}
