// A/V sync model: one sync per playback path. In the PCR modes the STC follows the PCR of
// the chosen PID on the mode record's demultiplexer path: each PCR re-anchors the clock and
// the model's time carries it forward at 90 kHz in between. Other modes run free from Start.
#include "qz_sync.h"

#include <cstdio>
#include <cstring>

#include "av_feed.h"
#include "av_model.h"

namespace {

using qzsim::Module;
constexpr Module kMod = Module::SYNC;
// The STC wraps like the 33-bit PCR base: at 90 kHz, 2^33 ticks last about 26.5 hours. Whatever
// goes into anchor_stc or comes out of stc_now must stay within this mask.
constexpr uint64_t kStcMask = (1ull << 33) - 1;

struct Sync {
    uint32_t path = 0;
    uint32_t mode = E_QZ_SYNC_MODE_FREERUN;
    bool mode_set = false;
    uint32_t dmx_path = 0;
    // 0x1FFF, the PID of null packets, stands for no PCR: SetMode stores it for the modes without
    // one and refuses it for the PCR modes.
    uint16_t pcr_pid = 0x1FFF;
    bool started = false;
    // Set by Start when a PCR sink goes on and cleared by detach, so that Stop followed by Close
    // takes the sink off once.
    bool attached = false;
    // STC = anchor_stc + (now - anchor_us) * 90 / 1000
    uint64_t anchor_stc = 0;
    // On the clock of qzsim::now_us. A PCR's arrival time is stored here too, so it must come from
    // that same clock.
    uint64_t anchor_us = 0;
    // Start clears it, so GetPcr and ReSync do not use a PCR left from an earlier run.
    bool have_pcr = false;
    uint64_t last_pcr = 0;      // 90 kHz base
    uint64_t last_pcr_us = 0;
    uint8_t attr1[20] = {};  // attribute 1: a 20-byte block, kept as set
};

struct State : qzmodel::AvModel<Sync> {
    State() : AvModel(kMod, QZ_SYNC_MAX_PATHS) {}
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

using qzmodel::hx;
// The body arrives as __VA_ARGS__ because braces do not shield commas from the preprocessor: a
// comma inside it would split it into several macro arguments. A return in the body leaves the
// lambda, not the API function.
#define SYNC(h, args, ...) st().with(h, __func__, args, [&](Sync & s) -> QZ_RESULT __VA_ARGS__)

bool pcr_mode(uint32_t m) { return m == E_QZ_SYNC_MODE_PCR_MASTER || m == E_QZ_SYNC_MODE_PCR_AUDIO_AUTO; }

// The decoders a mode syncs with must be live: the audio decoder of modes 2 and 3, the video
// and audio decoders of modes 4 to 6. Mode 1's record carries no decoder.
QZ_RESULT mode_handles_ok(uint32_t mode, const QZ_SYNC_ModeParams_t& p) {
    using qzsim::handle_check;
    switch (mode) {
        case E_QZ_SYNC_MODE_PCR_AUDIO_AUTO: return handle_check(p.u32Word3, {Module::AUDIO});
        case E_QZ_SYNC_MODE_AUDIO_MASTER: return handle_check(p.u32Word0, {Module::AUDIO});
        case E_QZ_SYNC_MODE_VIDEO_INIT_AUDIO_MASTER:
        case E_QZ_SYNC_MODE_FPTS_INIT_AUDIO_MASTER:
        case E_QZ_SYNC_MODE_VIDEO_MASTER:
            // A failed video check of whatever kind is reported as an invalid handle, and the
            // audio decoder is looked at only once the video one has passed.
            if (handle_check(p.u32Word0, {Module::VIDEO}) != QZ_OK) return QZ_ERR_INVALID_HANDLE;
            return handle_check(p.u32Word1, {Module::AUDIO});
        default: return QZ_OK;
    }
}

// Has a meaning only after Start has set the anchor, so callers test started first.
uint64_t stc_now(const Sync& s) {
    uint64_t el = qzsim::now_us() - s.anchor_us;
    // Multiplying before dividing keeps the part below a millisecond: with anchor_stc 90,000 and
    // 500,500 us gone by, 45,045 ticks are added, giving 135,045. Dividing first would give
    // 135,000.
    return (s.anchor_stc + el * 90 / 1000) & kStcMask;
}

// Called through the sink that Start attaches. The weak_ptr lets a Sync be freed while a sink
// still refers to it: a late call finds nothing and returns.
void on_pcr(const std::weak_ptr<Sync>& ws, uint16_t pid, uint64_t pcr_27mhz, uint64_t arrival_us) {
    auto s = ws.lock();
    if (!s) return;
    std::lock_guard<std::mutex> g(st().mu);
    // A PCR can still come in during Stop, because detach clears started before it takes the sink
    // off.
    if (!s->started || pid != s->pcr_pid) return;
    // From 27 MHz to 90 kHz: 27,000,000 / 300 = 90,000. The remainder is dropped.
    uint64_t base = (pcr_27mhz / 300) & kStcMask;
    s->have_pcr = true;
    s->last_pcr = base;
    s->last_pcr_us = arrival_us;
    s->anchor_stc = base;
    // The anchor is the moment of arrival, not the present one; otherwise any delay before this
    // call would set the clock back by as much.
    s->anchor_us = arrival_us;
}

// Locks st().mu itself, so it must be called without that lock. The flags are cleared and the path
// copied under the lock, but the sink is taken off after it is released, since on_pcr waits for
// the same lock.
void detach(const std::shared_ptr<Sync>& s) {
    bool attached;
    uint32_t path;
    {
        std::lock_guard<std::mutex> g(st().mu);
        attached = s->attached;
        path = s->dmx_path;
        s->attached = false;
        s->started = false;
    }
    if (attached) qzsim::av::detach_pcr_sink(path);
}

void dump(bool) {
    for (uint32_t i = 0; i < QZ_SYNC_MAX_PATHS; ++i) {
        auto s = st().table.at(i);
        if (!s) continue;
        std::lock_guard<std::mutex> g(st().mu);
        printf("[SYNC] path %u mode %u started %d dmx 0x%x pcr pid 0x%x stc %llu\n", s->path, s->mode, s->started,
               s->dmx_path, s->pcr_pid, static_cast<unsigned long long>(s->started ? stc_now(*s) : 0));
    }
}

}  // namespace

extern "C" {

QZ_RESULT QZ_SYNC_Init(const QZ_SYNC_InitParams_t* pstInit) {
    return st().init(__func__, pstInit, sizeof(QZ_SYNC_InitParams_t));
}

QZ_RESULT QZ_SYNC_DeInit(void) {
    return st().deinit(__func__, [] {
        // The sinks come off before the table is cleared, while each Sync can still be found and
        // tell its demultiplexer path.
        for (uint32_t i = 0; i < QZ_SYNC_MAX_PATHS; ++i)
            if (auto s = st().table.at(i)) detach(s);
        st().table.clear();
    });
}

QZ_RESULT QZ_SYNC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_SYNC_Open(const QZ_SYNC_OpenParams_t* pstOpen, QZ_HANDLE* phSync) {
    auto s = std::make_shared<Sync>();
    bool valid = pstOpen && pstOpen->ePlaybackPath < QZ_SYNC_MAX_PATHS;
    // A null record or a path out of range leaves s->path at 0 and goes on as valid = false.
    if (valid) s->path = pstOpen->ePlaybackPath;
    return st().open(__func__, qzsim::fmt("{path %u}", pstOpen ? pstOpen->ePlaybackPath : 0), valid, s->path, s, phSync);
}

QZ_RESULT QZ_SYNC_DupHandle(QZ_HANDLE hSync, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hSync, bStrongRef, phNew);
}

QZ_RESULT QZ_SYNC_Close(QZ_HANDLE hSync) {
    return st().close(__func__, hSync, [](const std::shared_ptr<Sync>& last, uint32_t) { detach(last); });
}

// Refused while started, so that dmx_path is still the one Start attached to when detach needs it.
// The PID counts by its low 13 bits: 0xE100 is taken as 0x100, and 0xFFFF becomes 0x1FFF, which a
// PCR mode refuses. The fields change only after the checks have passed.
QZ_RESULT QZ_SYNC_SetMode(QZ_HANDLE hSync, QZ_U32 eMode, const QZ_SYNC_ModeParams_t* pstMode) {
    return SYNC(hSync,
                qzsim::fmt("%s, %u, {0x%x, 0x%x, 0x%x, 0x%x}", hx(hSync).c_str(), eMode, pstMode ? pstMode->u32Word0 : 0,
                           pstMode ? pstMode->u32Word1 : 0, pstMode ? pstMode->u16PcrPid : 0, pstMode ? pstMode->u32Word3 : 0),
                {
                    if (eMode >= E_QZ_SYNC_MODE_NUM || (eMode != E_QZ_SYNC_MODE_FREERUN && !pstMode))
                        return QZ_ERR_INVALID_PARAMETER;
                    if (s.started) return QZ_ERR_BUSY;
                    if (pcr_mode(eMode) && (pstMode->u16PcrPid & 0x1FFF) == 0x1FFF) return QZ_ERR_INVALID_PARAMETER;
                    if (QZ_RESULT r = mode_handles_ok(eMode, *pstMode); r != QZ_OK) return r;
                    // What the record names is copied now: its handles may be closed after Start.
                    s.mode = eMode;
                    s.mode_set = true;
                    s.dmx_path = pcr_mode(eMode) ? pstMode->u32Word0 : 0;
                    s.pcr_pid = pcr_mode(eMode) ? static_cast<uint16_t>(pstMode->u16PcrPid & 0x1FFF) : 0x1FFF;
                    return QZ_OK;
                });
}

// Needs an earlier SetMode, else QZ_ERR_FAILED. Starting a Sync that already runs gives QZ_OK and
// leaves its clock as it is.
QZ_RESULT QZ_SYNC_Start(QZ_HANDLE hSync) {
    QZ_RESULT r = QZ_OK;
    auto s = st().lookup(hSync, &r);
    if (s) {
        bool attach = false;
        uint32_t path = 0;
        {
            std::lock_guard<std::mutex> g(st().mu);
            if (!s->mode_set) r = QZ_ERR_FAILED;
            else if (!s->started) {
                s->started = true;
                s->have_pcr = false;
                // The clock starts from 0 at this moment; in a PCR mode the first matching PCR
                // then replaces this anchor.
                s->anchor_stc = 0;
                s->anchor_us = qzsim::now_us();
                attach = pcr_mode(s->mode);
                s->attached = attach;
                path = s->dmx_path;
            }
        }
        if (attach) {
            // A shared_ptr in the sink would keep the Sync alive for as long as the sink is
            // attached.
            std::weak_ptr<Sync> ws = s;
            qzsim::av::attach_pcr_sink(path, [ws](uint16_t pid, uint64_t pcr, uint64_t at) { on_pcr(ws, pid, pcr, at); });
        }
    }
    return st().traced(__func__, hx(hSync), r);
}

// The mode, PID and path are kept, so Start may follow without another SetMode.
QZ_RESULT QZ_SYNC_Stop(QZ_HANDLE hSync) {
    QZ_RESULT r = QZ_OK;
    if (auto s = st().lookup(hSync, &r)) detach(s);
    return st().traced(__func__, hx(hSync), r);
}

QZ_RESULT QZ_SYNC_ReSync(QZ_HANDLE hSync) {
    return SYNC(hSync, hx(hSync), {
        if (!s.started) return QZ_ERR_FAILED;
        if (s.have_pcr) {
            // Back to the last PCR, which undoes a SetStc made since. If no PCR has come yet, the
            // clock stays as it is and the result is still QZ_OK.
            s.anchor_stc = s.last_pcr;
            s.anchor_us = s.last_pcr_us;
        }
        return QZ_OK;
    });
}

QZ_RESULT QZ_SYNC_GetStc(QZ_HANDLE hSync, QZ_U64* pu64Stc) {
    return SYNC(hSync, hx(hSync), {
        if (!pu64Stc) return QZ_ERR_INVALID_PARAMETER;
        if (!s.started) return QZ_ERR_FAILED;
        *pu64Stc = stc_now(s);
        return QZ_OK;
    });
}

// In a PCR mode the value set here lasts until the next PCR re-anchors the clock.
QZ_RESULT QZ_SYNC_SetStc(QZ_HANDLE hSync, QZ_U64 u64Stc) {
    return SYNC(hSync, qzsim::fmt("%s, %llu", hx(hSync).c_str(), static_cast<unsigned long long>(u64Stc)), {
        if (!s.started) return QZ_ERR_FAILED;
        s.anchor_stc = u64Stc & kStcMask;
        s.anchor_us = qzsim::now_us();
        return QZ_OK;
    });
}

// Gives the last PCR's 90 kHz base as it arrived, not carried forward as GetStc does.
QZ_RESULT QZ_SYNC_GetPcr(QZ_HANDLE hSync, QZ_U64* pu64Pcr) {
    return SYNC(hSync, hx(hSync), {
        if (!pu64Pcr) return QZ_ERR_INVALID_PARAMETER;
        if (!s.started || !s.have_pcr) return QZ_ERR_NOT_AVAILABLE;
        *pu64Pcr = s.last_pcr;
        return QZ_OK;
    });
}

// Attribute 1 is a 20-byte block (the zapping demo sets +16 to 2 before free run); others are
// not supported.
QZ_RESULT QZ_SYNC_SetAttr(QZ_HANDLE hSync, QZ_U32 eAttr, const void* pValue) {
    return SYNC(hSync, qzsim::fmt("%s, %u", hx(hSync).c_str(), eAttr), {
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        if (eAttr != QZ_SYNC_ATTR_BLOCK) return QZ_ERR_NOT_SUPPORT;
        std::memcpy(s.attr1, pValue, sizeof s.attr1);
        return QZ_OK;
    });
}

// Reads as zeros until the first SetAttr. No size is passed, so the caller's buffer must have room
// for 20 bytes.
QZ_RESULT QZ_SYNC_GetAttr(QZ_HANDLE hSync, QZ_U32 eAttr, void* pValue) {
    return SYNC(hSync, qzsim::fmt("%s, %u", hx(hSync).c_str(), eAttr), {
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        if (eAttr != QZ_SYNC_ATTR_BLOCK) return QZ_ERR_NOT_SUPPORT;
        std::memcpy(pValue, s.attr1, sizeof s.attr1);
        return QZ_OK;
    });
}

}  // extern "C"
