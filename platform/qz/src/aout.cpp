// Audio output model: one output object per path; volume and mute are kept per path and
// read back as set.
#include "qz_aout.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "av_model.h"

namespace {

using qzmodel::hx;

struct Output {
    uint32_t path = 0;
    uint32_t value = 0;
};

struct PathState {
    uint8_t volume = 0;
    uint8_t mute = 0;
    uint32_t mute_type = 0;
};

struct State : qzmodel::AvModel<Output> {
    State() : AvModel(qzsim::Module::AOUT, QZ_AOUT_PATH_NUM) {}
    PathState paths[QZ_AOUT_PATH_NUM];
    std::map<uint32_t, QZ_AOUT_HdmiArcCapability_t> arc;  // by codec
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

// A call on a path through a handle: both must be good; `body` runs under the lock.
QZ_RESULT on_path(const char* fn, const std::string& args, QZ_HANDLE h, QZ_U32 path,
                  const std::function<QZ_RESULT(PathState&)>& body) {
    return st().with(h, fn, args, [&](Output&) {
        if (path >= QZ_AOUT_PATH_NUM) return QZ_ERR_INVALID_PARAMETER;
        return body(st().paths[path]);
    });
}

void dump(bool) {
    std::lock_guard<std::mutex> g(st().mu);
    for (uint32_t i = 0; i < QZ_AOUT_PATH_NUM; ++i)
        if (st().table.is_open(i))
            printf("[AOUT] path %u volume %u mute %u refs %d\n", i, st().paths[i].volume, st().paths[i].mute,
                   st().table.refs(i));
}

}  // namespace

extern "C" {

QZ_RESULT QZ_AOUT_Init(const QZ_AOUT_InitParams_t* pstInit) {
    return st().init(__func__, pstInit, sizeof(QZ_AOUT_InitParams_t), [] {
        std::lock_guard<std::mutex> g(st().mu);
        for (auto& p : st().paths) p = PathState{};
        st().arc.clear();
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_DeInit(void) { return st().deinit(__func__, [] { st().table.clear(); }); }

QZ_RESULT QZ_AOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_AOUT_GetCaps(QZ_AOUT_Caps_t* pstCaps) {
    return st().caps(__func__, pstCaps, [](QZ_AOUT_Caps_t& c) { c.u16PathCount = QZ_AOUT_PATH_NUM; });
}

QZ_RESULT QZ_AOUT_Open(const QZ_AOUT_OpenParams_t* pstOpen, QZ_HANDLE* phAout) {
    auto o = std::make_shared<Output>();
    bool valid = pstOpen && pstOpen->eOpenPath < QZ_AOUT_PATH_NUM;
    if (valid) {
        o->path = pstOpen->eOpenPath;
        o->value = pstOpen->u32Value;
    }
    return st().open(__func__, qzsim::fmt("{path %u}", pstOpen ? pstOpen->eOpenPath : 0), valid, o->path, o, phAout);
}

QZ_RESULT QZ_AOUT_GetHandle(QZ_HANDLE* phAout, QZ_U32 ePath) {
    // HDMI and path 4 exist without an Open: the first Get makes the path's object, and the
    // reference it hands out is the only one a later Close drops.
    if ((ePath == QZ_AOUT_PATH_HDMI || ePath == 4) && phAout && st().lc.inited() && !st().table.is_open(ePath)) {
        auto o = std::make_shared<Output>();
        o->path = ePath;
        if (st().table.open(ePath, o, phAout) == QZ_OK) return st().traced(__func__, qzsim::fmt("%u", ePath), QZ_OK);
    }
    return st().get(__func__, qzsim::fmt("%u", ePath), ePath < QZ_AOUT_PATH_NUM, ePath, phAout);
}

QZ_RESULT QZ_AOUT_DupHandle(QZ_HANDLE hAout, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hAout, bStrongRef, phNew);
}

QZ_RESULT QZ_AOUT_Close(QZ_HANDLE hAout) { return st().close(__func__, hAout, {}); }

QZ_RESULT QZ_AOUT_SetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8 u8Volume) {
    return on_path(__func__, qzsim::fmt("%s, %u, %u", hx(hAout).c_str(), ePath, u8Volume), hAout, ePath, [&](PathState& p) {
        if (u8Volume > 100) return QZ_ERR_INVALID_PARAMETER;
        p.volume = u8Volume;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_GetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pu8Volume) {
    return on_path(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), ePath), hAout, ePath, [&](PathState& p) {
        if (!pu8Volume) return QZ_ERR_INVALID_PARAMETER;
        *pu8Volume = p.volume;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_SetMute(QZ_HANDLE hAout, QZ_U32 eMuteType, QZ_U32 ePath, QZ_U8 bMute) {
    return on_path(__func__, qzsim::fmt("%s, %u, %u, %u", hx(hAout).c_str(), eMuteType, ePath, bMute), hAout, ePath,
                   [&](PathState& p) {
                       p.mute = bMute ? 1 : 0;
                       p.mute_type = eMuteType;
                       return QZ_OK;
                   });
}
QZ_RESULT QZ_AOUT_GetMute(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pbMute) {
    return on_path(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), ePath), hAout, ePath, [&](PathState& p) {
        if (!pbMute) return QZ_ERR_INVALID_PARAMETER;
        *pbMute = p.mute;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_SetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, const void* pValue) {
    return st().with(hAout, __func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eAttr), [&](Output&) {
        if (eAttr != E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY) return QZ_ERR_NOT_SUPPORT;
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        QZ_AOUT_HdmiArcCapability_t c;
        std::memcpy(&c, pValue, sizeof c);
        st().arc[c.u32CodecType] = c;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_GetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, void* pValue) {
    return st().with(hAout, __func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eAttr), [&](Output&) {
        if (eAttr != E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY) return QZ_ERR_NOT_SUPPORT;
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        auto* c = static_cast<QZ_AOUT_HdmiArcCapability_t*>(pValue);
        auto it = st().arc.find(c->u32CodecType);
        QZ_AOUT_HdmiArcCapability_t out{};
        if (it != st().arc.end()) out = it->second;
        else out.u32CodecType = c->u32CodecType;
        std::memcpy(pValue, &out, sizeof out);
        return QZ_OK;
    });
}

}  // extern "C"
