// Audio output model: one output object per path; volume and mute are kept per path and
// read back as set.
#include "qz_aout.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "qzsim/qzsim.h"

namespace {

using qzsim::Module;
constexpr Module kMod = Module::AOUT;

struct Output {
    uint32_t path = 0;
    uint32_t value = 0;
};

struct PathState {
    uint8_t volume = 0;
    uint8_t mute = 0;
    uint32_t mute_type = 0;
};

struct State {
    qzsim::Lifecycle lc{kMod};
    qzsim::ObjectTable<Output> table{kMod, QZ_AOUT_PATH_NUM};
    std::mutex mu;
    PathState paths[QZ_AOUT_PATH_NUM];
};

State& st() {
    static State* s = new State;
    return *s;
}

std::string hx(QZ_HANDLE h) { return qzsim::fmt("0x%x", h); }
QZ_RESULT traced(const char* fn, const std::string& args, QZ_RESULT r) {
    qzsim::trace(kMod, fn, args, r);
    return r;
}
#define TRACE(args, r) traced(__func__, args, r)

QZ_RESULT check(QZ_HANDLE h, QZ_U32 path) {
    if (!st().lc.inited()) return QZ_ERR_NOT_INITED;
    QZ_RESULT r = QZ_OK;
    if (!st().table.lookup(h, &r)) return QZ_ERR_INVALID_HANDLE;
    if (path >= QZ_AOUT_PATH_NUM) return QZ_ERR_INVALID_PARAMETER;
    return QZ_OK;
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
    QZ_RESULT r = qzsim::init_record_ok(pstInit, sizeof(QZ_AOUT_InitParams_t))
                      ? st().lc.init([] {
                            std::lock_guard<std::mutex> g(st().mu);
                            for (auto& p : st().paths) p = PathState{};
                            return QZ_OK;
                        })
                      : QZ_ERR_INVALID_PARAMETER;
    return TRACE("", r);
}

QZ_RESULT QZ_AOUT_DeInit(void) {
    return TRACE("", st().lc.deinit([] { st().table.clear(); }));
}

QZ_RESULT QZ_AOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return TRACE(qzsim::fmt("%u, %u", eCmd, u32Value), qzsim::set_debug(st().lc, static_cast<int>(eCmd), u32Value, dump));
}

QZ_RESULT QZ_AOUT_GetCaps(QZ_AOUT_Caps_t* pstCaps) {
    QZ_RESULT r = QZ_OK;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!pstCaps) r = QZ_ERR_INVALID_PARAMETER;
    else pstCaps->u16PathCount = QZ_AOUT_PATH_NUM;
    return TRACE("", r);
}

QZ_RESULT QZ_AOUT_Open(const QZ_AOUT_OpenParams_t* pstOpen, QZ_HANDLE* phAout) {
    QZ_RESULT r;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!pstOpen || !phAout || pstOpen->eOpenPath >= QZ_AOUT_PATH_NUM) r = QZ_ERR_INVALID_PARAMETER;
    else {
        auto o = std::make_shared<Output>();
        o->path = pstOpen->eOpenPath;
        o->value = pstOpen->u32Value;
        r = st().table.open(o->path, o, phAout);
    }
    return TRACE(qzsim::fmt("{path %u}", pstOpen ? pstOpen->eOpenPath : 0), r);
}

QZ_RESULT QZ_AOUT_GetHandle(QZ_HANDLE* phAout, QZ_U32 ePath) {
    QZ_RESULT r;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!phAout || ePath >= QZ_AOUT_PATH_NUM) r = QZ_ERR_INVALID_PARAMETER;
    else r = st().table.get(ePath, phAout);
    return TRACE(qzsim::fmt("%u", ePath), r);
}

QZ_RESULT QZ_AOUT_DupHandle(QZ_HANDLE hAout, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    QZ_RESULT r = QZ_OK;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!st().table.lookup(hAout, &r)) r = QZ_ERR_INVALID_HANDLE;
    else r = phNew ? st().table.dup(hAout, phNew) : QZ_ERR_INVALID_PARAMETER;
    return TRACE(qzsim::fmt("%s, %u", hx(hAout).c_str(), bStrongRef), r);
}

QZ_RESULT QZ_AOUT_Close(QZ_HANDLE hAout) {
    QZ_RESULT r = QZ_OK;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!st().table.lookup(hAout, &r)) r = QZ_ERR_INVALID_HANDLE;
    else r = st().table.close(hAout);
    return TRACE(hx(hAout), r);
}

QZ_RESULT QZ_AOUT_SetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8 u8Volume) {
    QZ_RESULT r = check(hAout, ePath);
    if (r == QZ_OK && u8Volume > 100) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(st().mu);
        st().paths[ePath].volume = u8Volume;
    }
    return TRACE(qzsim::fmt("%s, %u, %u", hx(hAout).c_str(), ePath, u8Volume), r);
}
QZ_RESULT QZ_AOUT_GetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pu8Volume) {
    QZ_RESULT r = check(hAout, ePath);
    if (r == QZ_OK && !pu8Volume) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(st().mu);
        *pu8Volume = st().paths[ePath].volume;
    }
    return TRACE(qzsim::fmt("%s, %u", hx(hAout).c_str(), ePath), r);
}
QZ_RESULT QZ_AOUT_SetMute(QZ_HANDLE hAout, QZ_U32 eMuteType, QZ_U32 ePath, QZ_U8 bMute) {
    QZ_RESULT r = check(hAout, ePath);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(st().mu);
        st().paths[ePath].mute = bMute ? 1 : 0;
        st().paths[ePath].mute_type = eMuteType;
    }
    return TRACE(qzsim::fmt("%s, %u, %u, %u", hx(hAout).c_str(), eMuteType, ePath, bMute), r);
}
QZ_RESULT QZ_AOUT_GetMute(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pbMute) {
    QZ_RESULT r = check(hAout, ePath);
    if (r == QZ_OK && !pbMute) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(st().mu);
        *pbMute = st().paths[ePath].mute;
    }
    return TRACE(qzsim::fmt("%s, %u", hx(hAout).c_str(), ePath), r);
}

}  // extern "C"
