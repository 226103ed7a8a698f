// Video monitor model: one monitor per decoder path. It reports on the decoder of its path
// (start done, display change) while started, and keeps the fast-zap signals and attributes.
#include "qz_vmon.h"

#include <cstdio>
#include <chrono>
#include <cstring>
#include <thread>

#include "av_model.h"
#include "qz_video.h"
#include "video_model.h"

namespace {

using qzsim::Module;
constexpr Module kMod = Module::VMON;

struct Monitor {
    uint32_t path = 0;
    qzmodel::Registration<QZ_VMON_EventCallback> cb;
    bool started = false;
    bool fast_zap = false;
    uint32_t signals = 0;
    uint32_t attr[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t epoch = 0;      // counts starts and stops: a late video on of an earlier start is dropped
    bool info_sent = false;  // the display information of this start was reported
};

struct State : qzmodel::AvModel<Monitor> {
    State() : AvModel(kMod, QZ_VIDEO_MAX_DECODERS) {}
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

using qzmodel::hx;
#define MON(h, args, ...) st().with(h, __func__, args, [&](Monitor & m) -> QZ_RESULT __VA_ARGS__)

// One named signal a call: decoder ready or demultiplexer ready.
bool valid_signal(QZ_U32 s) { return s == E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY || s == E_QZ_VMON_SIGNAL_VIDEO_DEMUX_READY; }

void dump(bool) {
    for (uint32_t i = 0; i < QZ_VIDEO_MAX_DECODERS; ++i) {
        auto m = st().table.at(i);
        if (!m) continue;
        std::lock_guard<std::mutex> g(st().mu);
        printf("[VMON] path %u started %d fastzap %d signals 0x%x events 0x%x\n", m->path, m->started, m->fast_zap,
               m->signals, m->cb.flags);
    }
}

}  // namespace

namespace qzsim::vmon {

// The video on (bit 0) and the display information (bit 2) of a start are two calls, in that
// order; the first picture of every start reports both. Video on comes
// vmon.video_on_delay_ms after the picture, unless the monitor was stopped or restarted since
// (with or without a delay: a late callback thread must not hand an earlier start's video on
// to the next start); the display information follows it.
void notify(uint32_t dec_path, uint32_t events) {
    if (!st().lc.inited() || dec_path >= QZ_VIDEO_MAX_DECODERS) return;
    auto m = st().table.at(dec_path);
    if (!m) return;
    QZ_VMON_EventCallback fn;
    QZ_HANDLE h;
    uint32_t flags, epoch;
    // A decoder opened for memory streams is driven by the media-codec coprocessor, which runs
    // its monitor too: its events need no Start of the monitor.
    const bool driven = qzsim::video::opened_stream_type(dec_path) == E_QZ_VIDEO_STREAM_MEMORY;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if ((!m->started && !driven) || !m->cb.fn) return;
        if ((events & QZ_VMON_EVENT_START_DONE) && !m->info_sent) events |= QZ_VMON_EVENT_DISPLAY_CHANGE;
        if (events & QZ_VMON_EVENT_DISPLAY_CHANGE) m->info_sent = true;
        flags = m->cb.flags;
        fn = m->cb.fn;
        h = m->cb.handle;
        epoch = m->epoch;
    }
    const uint32_t after = events & flags & ~QZ_VMON_EVENT_START_DONE;
    if (!(events & QZ_VMON_EVENT_START_DONE)) {
        if (after) qzsim::post_callback(kMod, dec_path, [fn, h, after] { fn(h, after, nullptr); });
        return;
    }
    const bool start_done = (flags & QZ_VMON_EVENT_START_DONE) != 0;
    uint32_t delay_ms = 0;
    try {
        delay_ms = qzsim::board_value<uint32_t>("/vmon/video_on_delay_ms");
    } catch (...) {
    }
    std::weak_ptr<Monitor> wm = m;
    qzsim::post_callback(kMod, dec_path, [fn, h, wm, epoch, delay_ms, driven, start_done, after] {
        if (delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        {
            auto mm = wm.lock();
            if (!mm) return;
            std::lock_guard<std::mutex> g(st().mu);
            if ((!mm->started && !driven) || mm->epoch != epoch) return;
        }
        if (start_done) fn(h, QZ_VMON_EVENT_START_DONE, nullptr);
        if (after) fn(h, after, nullptr);
    });
}

}  // namespace qzsim::vmon

extern "C" {

QZ_RESULT QZ_VMON_Init(const QZ_VMON_InitParams_t* pstInit) {
    return st().init(__func__, pstInit, sizeof(QZ_VMON_InitParams_t));
}

QZ_RESULT QZ_VMON_DeInit(void) {
    return st().deinit(__func__, [] {
        for (uint32_t i = 0; i < QZ_VIDEO_MAX_DECODERS; ++i) qzsim::quiesce_callbacks(kMod, i);
        st().table.clear();
    });
}

QZ_RESULT QZ_VMON_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_VMON_Open(QZ_U32 ePath, QZ_HANDLE* phMon) {
    auto m = std::make_shared<Monitor>();
    m->path = ePath;
    m->attr[E_QZ_VMON_PARAMTYPE_DISPLAY_PATH] = ePath;
    return st().open(__func__, qzsim::fmt("%u", ePath), ePath < QZ_VIDEO_MAX_DECODERS, ePath, m, phMon);
}

QZ_RESULT QZ_VMON_GetHandle(QZ_U32 ePath, QZ_HANDLE* phMon) {
    return st().get(__func__, qzsim::fmt("%u", ePath), ePath < QZ_VIDEO_MAX_DECODERS, ePath, phMon);
}

QZ_RESULT QZ_VMON_DupHandle(QZ_HANDLE hMon, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hMon, bStrongRef, phNew);
}

QZ_RESULT QZ_VMON_Close(QZ_HANDLE hMon) { return st().close(__func__, hMon, {}); }

QZ_RESULT QZ_VMON_Start(QZ_HANDLE hMon) {
    return MON(hMon, hx(hMon), {
        m.started = true;
        ++m.epoch;
        m.info_sent = false;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VMON_Stop(QZ_HANDLE hMon) {
    return MON(hMon, hx(hMon), {
        m.started = false;
        ++m.epoch;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VMON_RegisterCallback(QZ_HANDLE hMon, const QZ_VMON_CallbackParams_t* pstCb) {
    return st().register_callback(__func__, hMon, pstCb);
}

QZ_RESULT QZ_VMON_UnRegisterCallback(QZ_HANDLE hMon, QZ_U32 u32EventFlags) {
    return st().unregister_callback(__func__, hMon, u32EventFlags);
}

QZ_RESULT QZ_VMON_EnableFastZap(QZ_HANDLE hMon, QZ_U8 bEnable) {
    // A board whose chip has no fast zap answers "not supported".
    bool supported = qzsim::board_value<bool>("/video/fast_zap");
    return MON(hMon, qzsim::fmt("%s, %u", hx(hMon).c_str(), bEnable), {
        if (!supported) return QZ_ERR_NOT_SUPPORT;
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
