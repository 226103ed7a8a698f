// Model of the cipher engine: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_cipher.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& cipher() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::CIPHER, sizeof(QZ_CIPHER_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_CIPHER_Init(const QZ_CIPHER_InitParams_t* pstInitParams) {
    return cipher().init(__func__, pstInitParams);
}

QZ_RESULT QZ_CIPHER_DeInit(void) {
    return cipher().deinit(__func__);
}

QZ_RESULT QZ_CIPHER_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return cipher().set_debug(__func__, eCmd, u32Value);
}
