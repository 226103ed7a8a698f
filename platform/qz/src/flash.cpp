// Model of the flash devices: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_flash.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& flash() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::FLASH, sizeof(QZ_FLASH_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_FLASH_Init(const QZ_FLASH_InitParams_t* pstInitParams) {
    return flash().init(__func__, pstInitParams);
}

QZ_RESULT QZ_FLASH_DeInit(void) {
    return flash().deinit(__func__);
}

QZ_RESULT QZ_FLASH_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return flash().set_debug(__func__, eCmd, u32Value);
}
