// Model of the 3D converter: life cycle and debug level.
// The module's own operations join this file with the flows that use them.
#include "qz_v3d.h"

#include "basic_module.h"

namespace {

qzmodel::BasicModule& v3d() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::V3D, sizeof(QZ_V3D_InitParams_t));
    return *m;
}

}  // namespace

QZ_RESULT QZ_V3D_Init(const QZ_V3D_InitParams_t* pstInitParams) {
    return v3d().init(__func__, pstInitParams);
}

QZ_RESULT QZ_V3D_DeInit(void) {
    return v3d().deinit(__func__);
}

QZ_RESULT QZ_V3D_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return v3d().set_debug(__func__, eCmd, u32Value);
}
