// Model of the common-interface slot: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_pcmcia.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& pcmcia() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::PCMCIA, 1, false);
    return *m;
}

}  // namespace

QZ_RESULT QZ_PCMCIA_Init(QZ_BOOL bHighActiveTrigger) {
    // Kept as the module's record (one byte), for the dump.
    const QZ_U8 record[2] = {bHighActiveTrigger, 0};
    return pcmcia().init(__func__, record);
}

QZ_RESULT QZ_PCMCIA_DeInit(void) {
    return pcmcia().deinit(__func__);
}

QZ_RESULT QZ_PCMCIA_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return pcmcia().set_debug(__func__, eCmd, u32Value);
}
