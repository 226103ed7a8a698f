// Video monitor model: one monitor per decoder path. It reports on the decoder of its path
// (start done, display change) while started, and keeps the fast-zap signals and attributes.
#include "qz_vmon.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "qz_video.h"
#include "qzsim/qzsim.h"
#include "video_model.h"

namespace {

using qzsim::Module;
constexpr Module kMod = Module::VMON;

struct Monitor {
    uint32_t path = 0;
    QZ_U32 cb_flags = 0;
    QZ_VMON_EventCallback fn = nullptr;
    QZ_HANDLE cb_handle = QZ_INVALID_HANDLE;
    bool started = false;
    bool fast_zap = false;
    uint32_t signals = 0;
    uint32_t attr[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

struct State {
    qzsim::Lifecycle lc{kMod};
    qzsim::ObjectTable<Monitor> table{kMod, QZ_VIDEO_MAX_DECODERS};
    std::mutex mu;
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

std::shared_ptr<Monitor> lookup(QZ_HANDLE h, QZ_RESULT* err) {
    if (!st().lc.inited()) {
        *err = QZ_ERR_NOT_INITED;
        return nullptr;
    }
    auto m = st().table.lookup(h, err);
    if (!m) *err = QZ_ERR_INVALID_HANDLE;
    return m;
}

QZ_RESULT with_monitor(QZ_HANDLE h, const char* fn, const std::string& args,
                       const std::function<QZ_RESULT(Monitor&)>& body) {
    QZ_RESULT r = QZ_OK;
    auto m = lookup(h, &r);
    if (m) {
        std::lock_guard<std::mutex> g(st().mu);
        r = body(*m);
    }
    qzsim::trace(kMod, fn, args, r);
    return r;
}
#define MON(h, args, ...) with_monitor(h, __func__, args, [&](Monitor & m) -> QZ_RESULT __VA_ARGS__)

bool valid_signal(QZ_U32 s) { return s >= 1 && s <= 7; }

void dump(bool) {
    for (uint32_t i = 0; i < QZ_VIDEO_MAX_DECODERS; ++i) {
        auto m = st().table.at(i);
        if (!m) continue;
        std::lock_guard<std::mutex> g(st().mu);
        printf("[VMON] path %u started %d fastzap %d signals 0x%x events 0x%x\n", m->path, m->started, m->fast_zap,
               m->signals, m->cb_flags);
    }
}

}  // namespace

namespace qzsim::vmon {

void notify(uint32_t dec_path, uint32_t events) {
    if (!st().lc.inited() || dec_path >= QZ_VIDEO_MAX_DECODERS) return;
    auto m = st().table.at(dec_path);
    if (!m) return;
    QZ_VMON_EventCallback fn;
    QZ_HANDLE h;
    uint32_t ev;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!m->started || !m->fn) return;
        ev = events & m->cb_flags;
        fn = m->fn;
        h = m->cb_handle;
    }
    if (!ev) return;
    qzsim::post_callback(kMod, dec_path, [fn, h, ev] { fn(h, ev, nullptr); });
}

}  // namespace qzsim::vmon

extern "C" {

QZ_RESULT QZ_VMON_Init(const QZ_VMON_InitParams_t* pstInit) {
    QZ_RESULT r = qzsim::init_record_ok(pstInit, sizeof(QZ_VMON_InitParams_t)) ? st().lc.init()
                                                                                : QZ_ERR_INVALID_PARAMETER;
    return TRACE("", r);
}

QZ_RESULT QZ_VMON_DeInit(void) {
    QZ_RESULT r = st().lc.deinit([] {
        for (uint32_t i = 0; i < QZ_VIDEO_MAX_DECODERS; ++i) qzsim::quiesce_callbacks(kMod, i);
        st().table.clear();
    });
    return TRACE("", r);
}

QZ_RESULT QZ_VMON_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return TRACE(qzsim::fmt("%u, %u", eCmd, u32Value), qzsim::set_debug(st().lc, static_cast<int>(eCmd), u32Value, dump));
}

QZ_RESULT QZ_VMON_Open(QZ_U32 ePath, QZ_HANDLE* phMon) {
    QZ_RESULT r;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!phMon || ePath >= QZ_VIDEO_MAX_DECODERS) r = QZ_ERR_INVALID_PARAMETER;
    else {
        auto m = std::make_shared<Monitor>();
        m->path = ePath;
        m->attr[E_QZ_VMON_PARAMTYPE_DISPLAY_PATH] = ePath;
        r = st().table.open(ePath, m, phMon);
    }
    return TRACE(qzsim::fmt("%u", ePath), r);
}

QZ_RESULT QZ_VMON_GetHandle(QZ_U32 ePath, QZ_HANDLE* phMon) {
    QZ_RESULT r;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!phMon || ePath >= QZ_VIDEO_MAX_DECODERS) r = QZ_ERR_INVALID_PARAMETER;
    else r = st().table.get(ePath, phMon);
    return TRACE(qzsim::fmt("%u", ePath), r);
}

QZ_RESULT QZ_VMON_DupHandle(QZ_HANDLE hMon, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    QZ_RESULT r = QZ_OK;
    if (lookup(hMon, &r)) r = phNew ? st().table.dup(hMon, phNew) : QZ_ERR_INVALID_PARAMETER;
    return TRACE(qzsim::fmt("%s, %u", hx(hMon).c_str(), bStrongRef), r);
}

QZ_RESULT QZ_VMON_Close(QZ_HANDLE hMon) {
    QZ_RESULT r = QZ_OK;
    if (lookup(hMon, &r)) {
        std::shared_ptr<Monitor> last;
        r = st().table.close(hMon, &last);
        if (r == QZ_OK && last) qzsim::quiesce_callbacks(kMod, last->path);
    }
    return TRACE(hx(hMon), r);
}

QZ_RESULT QZ_VMON_Start(QZ_HANDLE hMon) {
    return MON(hMon, hx(hMon), {
        m.started = true;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VMON_Stop(QZ_HANDLE hMon) {
    return MON(hMon, hx(hMon), {
        m.started = false;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VMON_RegisterCallback(QZ_HANDLE hMon, const QZ_VMON_CallbackParams_t* pstCb) {
    return MON(hMon, qzsim::fmt("%s, 0x%x", hx(hMon).c_str(), pstCb ? pstCb->u32EventFlags : 0), {
        if (!pstCb || !pstCb->pfCallback) return QZ_ERR_INVALID_PARAMETER;
        m.cb_flags |= pstCb->u32EventFlags;
        m.fn = pstCb->pfCallback;
        m.cb_handle = hMon;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VMON_UnRegisterCallback(QZ_HANDLE hMon, QZ_U32 u32EventFlags) {
    QZ_RESULT r = MON(hMon, qzsim::fmt("%s, 0x%x", hx(hMon).c_str(), u32EventFlags), {
        m.cb_flags &= ~u32EventFlags;
        if (!m.cb_flags) m.fn = nullptr;
        return QZ_OK;
    });
    uint32_t idx;
    if (r == QZ_OK && st().table.lookup(hMon, nullptr, &idx)) qzsim::quiesce_callbacks(kMod, idx);
    return r;
}

QZ_RESULT QZ_VMON_EnableFastZap(QZ_HANDLE hMon, QZ_U8 bEnable) {
    return MON(hMon, qzsim::fmt("%s, %u", hx(hMon).c_str(), bEnable), {
        m.fast_zap = bEnable != 0;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VMON_SendFastZapSignal(QZ_HANDLE hMon, QZ_U32 eSignal) {
    return MON(hMon, qzsim::fmt("%s, %u", hx(hMon).c_str(), eSignal), {
        if (!valid_signal(eSignal)) return QZ_ERR_INVALID_PARAMETER;
        m.signals |= eSignal;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VMON_ClearFastZapSignal(QZ_HANDLE hMon, QZ_U32 eSignal) {
    return MON(hMon, qzsim::fmt("%s, %u", hx(hMon).c_str(), eSignal), {
        if (!valid_signal(eSignal)) return QZ_ERR_INVALID_PARAMETER;
        m.signals &= ~eSignal;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VMON_GetFastZapSignal(QZ_HANDLE hMon, QZ_U32* pu32Signals) {
    return MON(hMon, hx(hMon), {
        if (!pu32Signals) return QZ_ERR_INVALID_PARAMETER;
        *pu32Signals = m.signals;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VMON_SetAttr(QZ_HANDLE hMon, QZ_U32 eParam, const void* pValue) {
    return MON(hMon, qzsim::fmt("%s, %u", hx(hMon).c_str(), eParam), {
        if (!pValue || eParam >= 8) return QZ_ERR_INVALID_PARAMETER;
        // The A/V-sync flag and the mute type are one byte; the others are 32 bits.
        if (eParam == E_QZ_VMON_PARAMTYPE_AVSYNC_INFO || eParam == E_QZ_VMON_PARAMTYPE_MUTE_TYPE)
            m.attr[eParam] = *static_cast<const uint8_t*>(pValue);
        else
            std::memcpy(&m.attr[eParam], pValue, 4);
        return QZ_OK;
    });
}
QZ_RESULT QZ_VMON_GetAttr(QZ_HANDLE hMon, QZ_U32 eParam, void* pValue) {
    return MON(hMon, qzsim::fmt("%s, %u", hx(hMon).c_str(), eParam), {
        if (!pValue || eParam >= 8) return QZ_ERR_INVALID_PARAMETER;
        if (eParam == E_QZ_VMON_PARAMTYPE_AVSYNC_INFO) *static_cast<uint8_t*>(pValue) = static_cast<uint8_t>(m.attr[eParam]);
        else std::memcpy(pValue, &m.attr[eParam], 4);  // the mute type reads back widened
        return QZ_OK;
    });
}

}  // extern "C"
