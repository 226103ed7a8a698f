// Model of the PWM channels: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_pwm.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& pwm() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::PWM, sizeof(QZ_PWM_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_PWM_Init(const QZ_PWM_InitParams_t* pstInitParams) {
    return pwm().init(__func__, pstInitParams);
}

QZ_RESULT QZ_PWM_DeInit(void) {
    return pwm().deinit(__func__);
}

QZ_RESULT QZ_PWM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return pwm().set_debug(__func__, eCmd, u32Value);
}
