// Model of the software demultiplexer: life cycle and debug level.
#include "qz_swdmx.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& swdmx() {
    // The record has no size field: any record is accepted.
    static auto* m = new qzmodel::BasicModule(qzsim::Module::SWDMX, sizeof(QZ_SWDMX_InitParams_t), false);
    return *m;
}

}  // namespace

QZ_RESULT QZ_SWDMX_Init(const QZ_SWDMX_InitParams_t* pstInitParams) { return swdmx().init(__func__, pstInitParams); }

QZ_RESULT QZ_SWDMX_DeInit(void) { return swdmx().deinit(__func__); }

QZ_RESULT QZ_SWDMX_SetDebugLevel(QZ_U32 u32Level) { return swdmx().set_debug(__func__, QZ_DBG_CMD_SET_LEVEL, u32Level); }
