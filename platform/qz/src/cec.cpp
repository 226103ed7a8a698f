// Model of the CEC controller: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_cec.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& cec() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::CEC, sizeof(QZ_CEC_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_CEC_Init(const QZ_CEC_InitParams_t* pstInitParams) {
    return cec().init(__func__, pstInitParams);
}

QZ_RESULT QZ_CEC_DeInit(void) {
    return cec().deinit(__func__);
}

QZ_RESULT QZ_CEC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return cec().set_debug(__func__, eCmd, u32Value);
}
