// Model of the display outputs: life cycle, debug level, and one output of each type with its
// handles, mute and HDMI timing.
#include "qz_dispout.h"

#include <cstring>

#include "av_model.h"

namespace {

using qzmodel::hx;

struct Output {
    uint32_t type = 0;
    uint32_t mute = 0;
    uint32_t hdmi_timing = 0;
};

struct State : qzmodel::AvModel<Output> {
    State() : AvModel(qzsim::Module::DISPOUT, QZ_DISPOUT_TYPE_COUNT) {}
};

State& st() {
    static State* s = new State;  // immortal: callback threads may outlive main
    return *s;
}

void dump(bool) {
    std::printf("[DISPOUT] init count %d, debug level %u\n", st().lc.count(), qzsim::debug_level_get(st().module()));
    for (uint32_t i = 0; i < QZ_DISPOUT_TYPE_COUNT; ++i)
        if (auto o = st().table.at(i)) std::printf("[DISPOUT] output %u mute 0x%x refs %d\n", i, o->mute, st().table.refs(i));
}

}  // namespace

extern "C" {

QZ_RESULT QZ_DISPOUT_Init(const QZ_DISPOUT_InitParams_t* pstInitParams) {
    return st().init(__func__, pstInitParams, sizeof(QZ_DISPOUT_InitParams_t));
}

QZ_RESULT QZ_DISPOUT_DeInit(void) {
    return st().deinit(__func__, [] { st().table.clear(); });
}

QZ_RESULT QZ_DISPOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_DISPOUT_Open(const QZ_DISPOUT_OpenParams_t* p, QZ_HANDLE* phOut) {
    uint32_t type = p ? p->eType : 0;
    bool valid = p && type < QZ_DISPOUT_TYPE_COUNT && p->u32DeviceId == 0;
    auto o = std::make_shared<Output>();
    o->type = type;
    return st().open(__func__, qzsim::fmt("%u", type), valid, type, o, phOut);
}
QZ_RESULT QZ_DISPOUT_GetHandle(QZ_U32 eType, QZ_U32 u32DeviceId, QZ_HANDLE* phOut) {
    return st().get(__func__, qzsim::fmt("%u, %u", eType, u32DeviceId), eType < QZ_DISPOUT_TYPE_COUNT && u32DeviceId == 0,
                    eType, phOut);
}
QZ_RESULT QZ_DISPOUT_DupHandle(QZ_HANDLE hOut, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hOut, bStrongRef, phNew);
}
QZ_RESULT QZ_DISPOUT_Close(QZ_HANDLE hOut) { return st().close(__func__, hOut, nullptr); }

QZ_RESULT QZ_DISPOUT_EnableMute(QZ_HANDLE hOut, QZ_U32 u32Mute) {
    return st().with(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Mute), [&](Output& o) -> QZ_RESULT {
        o.mute |= u32Mute;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPOUT_DisableMute(QZ_HANDLE hOut, QZ_U32 u32Mute) {
    return st().with(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Mute), [&](Output& o) -> QZ_RESULT {
        o.mute &= ~u32Mute;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPOUT_GetMute(QZ_HANDLE hOut, QZ_U32* pu32Mute) {
    return st().with(hOut, __func__, hx(hOut), [&](Output& o) -> QZ_RESULT {
        if (!pu32Mute) return QZ_ERR_INVALID_PARAMETER;
        *pu32Mute = o.mute;
        return QZ_OK;
    });
}

QZ_RESULT QZ_DISPOUT_HdmiSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue) {
    return st().with(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr), [&](Output& o) -> QZ_RESULT {
        if (o.type != 2 || u32Attr != QZ_DISPOUT_HDMI_ATTR_TIMING || !pValue) return QZ_ERR_INVALID_PARAMETER;
        std::memcpy(&o.hdmi_timing, pValue, 4);
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPOUT_HdmiGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue) {
    return st().with(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr), [&](Output& o) -> QZ_RESULT {
        if (o.type != 2 || u32Attr != QZ_DISPOUT_HDMI_ATTR_TIMING || !pValue) return QZ_ERR_INVALID_PARAMETER;
        std::memcpy(pValue, &o.hdmi_timing, 4);
        return QZ_OK;
    });
}

}  // extern "C"
