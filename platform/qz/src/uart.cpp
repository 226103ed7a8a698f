// Model of the serial port: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_uart.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& uart() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::UART, sizeof(QZ_UART_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_UART_Init(const QZ_UART_InitParams_t* pstInitParams) {
    return uart().init(__func__, pstInitParams);
}

QZ_RESULT QZ_UART_DeInit(void) {
    return uart().deinit(__func__);
}

QZ_RESULT QZ_UART_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return uart().set_debug(__func__, eCmd, u32Value);
}
