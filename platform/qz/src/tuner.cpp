// The tuner model: tuners opened per standard, tuned from the 116-byte record, locked after the
// board's lock delay when the tuning names a channel of the broadcast, which then plays into
// live input 1 of the demultiplexer.
#include "qz_tuner.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include <qzsim/qzsim.h>

#include "atv_model.h"
#include "broadcast.h"
#include "model_config.h"
#include "qzmedia/media.h"

namespace {

using qzsim::Module;

// Slots run from 0 to 3, and the slot number is also what broadcast::hold and release are given.
// With four tuners open, a fifth Open returns QZ_ERR_BUSY.
constexpr uint32_t kTuners = 4;

// One opened front end. The index, mode and open order are set before the table gets the tuner and
// stay fixed, so Tune may read the mode before it takes the lock; the other fields change under
// TunerModel::mu.
struct Tuner {
    uint32_t index = 0;
    uint32_t mode = 0;
    uint64_t opened = 0;  // open order
    QZ_TUNER_TuneParams_t tps{};
    // `tuned` is set by the first accepted Tune and stays set, while `matched` is worked out again
    // by each later one. A tuner on an empty frequency is therefore tuned but not matched, and
    // locked() is false for it.
    bool tuned = false;
    bool matched = false;
    qzsim::broadcast::Channel ch;
    // On the clock of qzsim::now_ms(); locked() compares against it, so no thread or timer has to
    // mark the lock.
    uint64_t lock_at_ms = 0;
    QZ_BOOL power = QZ_TRUE, loop_through = QZ_FALSE, ts_serial = QZ_FALSE;
    QZ_U8 plp = 0, group = 0, demod = 0;
};

struct TunerModel {
    std::mutex mu;
    qzsim::Lifecycle lc{Module::TUNER};
    std::atomic<bool> up{false};
    qzsim::ObjectTable<Tuner> tuners{Module::TUNER, kTuners};
    // Counts upwards and is not reset by DeInit; the first tuner gets 1, so 0 can stand for none
    // in GetHandle.
    uint64_t opens = 0;
};

TunerModel& tmodel() {
    static TunerModel* t = new TunerModel;  // immortal: model threads may outlive main
    return *t;
}

// `args` is expanded inside the test, so its text is formatted only while tracing is on; keep side
// effects out of it. The do-while makes the macro one statement, fit for an unbraced if.
#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::TUNER, fn, args, r); } while (0)

// The names are handed to broadcast::find, so their spelling matters, as in SEC for SECAM. Null
// marks a mode that Open refuses, which is why Tune can pass the name on without a test.
const char* standard_name(uint32_t mode) {
    switch (mode) {
        case E_QZ_TUNER_MODE_DVBT: return "DVBT";
        case E_QZ_TUNER_MODE_DVBC: return "DVBC";
        case E_QZ_TUNER_MODE_DVBS: return "DVBS";
        case E_QZ_TUNER_MODE_DTMB: return "DTMB";
        case E_QZ_TUNER_MODE_ATSC: return "ATSC";
        case E_QZ_TUNER_MODE_PAL: return "PAL";
        case E_QZ_TUNER_MODE_SECAM: return "SEC";
        case E_QZ_TUNER_MODE_NTSC: return "NTSC";
        case E_QZ_TUNER_MODE_ISDBC: return "ISDBC";
        case E_QZ_TUNER_MODE_DVBT2: return "DVBT2";
        case E_QZ_TUNER_MODE_ISDBT: return "ISDBT";
        case E_QZ_TUNER_MODE_ISDBS: return "ISDBS";
        default: return nullptr;
    }
}

bool analog(uint32_t mode) {
    return mode == E_QZ_TUNER_MODE_PAL || mode == E_QZ_TUNER_MODE_SECAM || mode == E_QZ_TUNER_MODE_NTSC;
}

// Checks `up`, then the handle, without taking `mu`; callers lock afterwards. The shared pointer
// keeps the tuner alive if another thread closes it in the meantime.
QZ_RESULT with_tuner(QZ_HANDLE h, std::shared_ptr<Tuner>* out) {
    if (!tmodel().up) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    *out = tmodel().tuners.lookup(h, &err);
    return *out ? QZ_OK : (err ? err : QZ_ERR_INVALID_HANDLE);
}

// Call with `mu` held. Tuned at 5000 ms with a delay of 300, a matched tuner is unlocked at 5299
// and locked from 5300 on.
bool locked(const Tuner& t) { return t.tuned && t.matched && qzsim::now_ms() >= t.lock_at_ms; }

// The calls that act on one tuner under the model's lock: look the handle up, run `body`,
// trace the call with the handle and one value.
template <class F> QZ_RESULT on_tuner(const char* fn, QZ_HANDLE h, unsigned v, F&& body) {
    std::shared_ptr<Tuner> t;
    QZ_RESULT r = with_tuner(h, &t);
    // `body` runs with the plain mutex held, so it must not call anything that takes `mu` again.
    // The trace comes after the guard is gone.
    if (!r) {
        std::lock_guard<std::mutex> g(tmodel().mu);
        r = body(*t);
    }
    TRACE(fn, qzsim::fmt("0x%x, %u", h, v), r);
    return r;
}

// A setter whose one value is stored in one field of the tuner.
template <class T> QZ_RESULT set_field(const char* fn, QZ_HANDLE h, T Tuner::*field, T v) {
    return on_tuner(fn, h, v, [field, v](Tuner& t) {
        t.*field = v;
        return QZ_OK;
    });
}

void dump(bool all) {
    std::lock_guard<std::mutex> g(tmodel().mu);
    for (uint32_t i = 0; i < kTuners; ++i) {
        auto t = tmodel().tuners.at(i);
        if (!t) continue;
        std::printf("[TUNER] #%u mode %u frequency %u %s%s\n", i, t->mode, t->tps.stDvbc.u32Frequency,
                    locked(*t) ? "locked" : "not locked", t->matched ? (" " + t->ch.stream).c_str() : "");
        if (all) std::printf("[TUNER]     refs %d power %u\n", tmodel().tuners.refs(i), t->power);
    }
}

}  // namespace

extern "C" {

QZ_RESULT QZ_TUNER_Init(const QZ_TUNER_InitParams_t* p) {
    QZ_RESULT r = QZ_ERR_INVALID_PARAMETER;
    if (qzsim::init_record_ok(p, sizeof(QZ_TUNER_InitParams_t))) r = tmodel().lc.init([] {
        tmodel().up = true;
        return QZ_OK;
    });
    // A repeated Init counts as success for the caller.
    if (r == QZ_HAS_INITED) r = QZ_OK;
    TRACE("QZ_TUNER_Init", "", r);
    return r;
}

QZ_RESULT QZ_TUNER_DeInit(void) {
    QZ_RESULT r = tmodel().lc.deinit([] {
        std::lock_guard<std::mutex> g(tmodel().mu);
        // Cleared first, so that new calls are turned away with QZ_ERR_NOT_INITED while the slots
        // are emptied. The release covers slots without an open tuner too.
        tmodel().up = false;
        for (uint32_t i = 0; i < kTuners; ++i) qzsim::broadcast::release(i);
        tmodel().tuners.clear();
    });
    TRACE("QZ_TUNER_DeInit", "", r);
    return r;
}

QZ_RESULT QZ_TUNER_SetDebug(QZ_U32 cmd, QZ_U32 value) {
    QZ_RESULT r = qzsim::set_debug(tmodel().lc, static_cast<int>(cmd), value, dump);
    TRACE("QZ_TUNER_SetDebug", qzsim::fmt("%u, %u", cmd, value), r);
    return r;
}

// A record size of 0 is accepted as well as the exact size, and a mode without a standard name is
// reported as not supported.
QZ_RESULT QZ_TUNER_Open(const QZ_TUNER_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!p || !out) r = QZ_ERR_INVALID_PARAMETER;
    else if (!tmodel().up) r = QZ_ERR_NOT_INITED;
    else if (p->u16Size != 0 && p->u16Size != sizeof(QZ_TUNER_OpenParams_t)) r = QZ_ERR_INVALID_PARAMETER;
    else if (!standard_name(p->eMode)) r = QZ_ERR_NOT_SUPPORT;
    else {
        // Held from the search to the table's open, so two threads cannot choose the same free
        // slot.
        std::lock_guard<std::mutex> g(tmodel().mu);
        uint32_t i = 0;
        while (i < kTuners && tmodel().tuners.is_open(i)) ++i;
        if (i == kTuners) {
            r = QZ_ERR_BUSY;  // every front end is in use
        } else {
            auto t = std::make_shared<Tuner>();
            t->index = i;
            t->mode = p->eMode;
            t->opened = ++tmodel().opens;
            r = tmodel().tuners.open(i, std::move(t), out);
        }
    }
    TRACE("QZ_TUNER_Open", p ? qzsim::fmt("mode %u", p->eMode) : "null", r);
    return r;
}

QZ_RESULT QZ_TUNER_Close(QZ_HANDLE h) {
    QZ_RESULT r;
    if (!tmodel().up) r = QZ_ERR_NOT_INITED;
    else {
        std::lock_guard<std::mutex> g(tmodel().mu);
        std::shared_ptr<Tuner> last;
        r = tmodel().tuners.close(h, &last);
        // The channel is let go only when the table hands the tuner back; a close that leaves
        // `last` null does not touch the broadcast.
        if (last) qzsim::broadcast::release(last->index);
    }
    TRACE("QZ_TUNER_Close", qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_TUNER_GetHandle(const QZ_TUNER_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_ERR_FAILED;
    if (!p || !out) r = QZ_ERR_INVALID_PARAMETER;
    else if (!tmodel().up) r = QZ_ERR_NOT_INITED;
    else {
        std::lock_guard<std::mutex> g(tmodel().mu);
        // The latest tuner opened in that mode: the one a flow has just tuned.
        uint32_t best = kTuners;
        uint64_t order = 0;
        // An index of 0xFF accepts any slot. With DVBC tuners in slot 0 (order 5) and slot 2
        // (order 3), 0xFF gives slot 0 and an index of 2 gives slot 2. Without a match `best`
        // stays at kTuners and the call fails.
        for (uint32_t i = 0; i < kTuners; ++i) {
            auto t = tmodel().tuners.at(i);
            if (t && t->mode == p->eMode && (p->u8Index == 0xFF || p->u8Index == i) && t->opened > order) {
                best = i;
                order = t->opened;
            }
        }
        if (best < kTuners) r = tmodel().tuners.get(best, out);
    }
    TRACE("QZ_TUNER_GetHandle", p ? qzsim::fmt("mode %u", p->eMode) : "null", r);
    return r;
}

QZ_RESULT QZ_TUNER_DupHandle(QZ_HANDLE h, QZ_BOOL strong, QZ_HANDLE* out) {
    QZ_RESULT r;
    if (!out) r = QZ_ERR_INVALID_PARAMETER;
    else if (!tmodel().up) r = QZ_ERR_NOT_INITED;
    else r = tmodel().tuners.dup(h, out);
    TRACE("QZ_TUNER_DupHandle", qzsim::fmt("0x%x, %u", h, strong), r);
    return r;
}

QZ_RESULT QZ_TUNER_Tune(QZ_HANDLE h, const QZ_TUNER_TuneParams_t* p, QZ_U32 model) {
    std::shared_ptr<Tuner> t;
    QZ_RESULT r = p ? with_tuner(h, &t) : QZ_ERR_INVALID_PARAMETER;
    if (!r) {
        // Parameters the mode's case does not fill stay 0 in the search; ATSC and the analog modes
        // take the default case and are searched by name and frequency with the rest at 0.
        uint32_t qam = 0, sr = 0, bw = 0, freq = p->stDvbc.u32Frequency;
        // Indexed by the record's eQam and, in the next table, eBandwidth, so the entries must
        // keep the enums' order: index 2 gives 64 here, and index 1 gives 7 there. The range tests
        // must come before the indexing.
        static const uint32_t kQam[] = {16, 32, 64, 128, 256};
        static const uint32_t kBw[] = {6, 7, 8};
        switch (t->mode) {
            case E_QZ_TUNER_MODE_DVBC:
            case E_QZ_TUNER_MODE_ISDBC:
                if (p->stDvbc.eQam > E_QZ_TUNER_QAM_256) r = QZ_ERR_INVALID_PARAMETER;
                else qam = kQam[p->stDvbc.eQam];
                sr = p->stDvbc.u16SymbolRate;
                break;
            case E_QZ_TUNER_MODE_DVBT:
            case E_QZ_TUNER_MODE_DVBT2:
            case E_QZ_TUNER_MODE_DTMB:
            case E_QZ_TUNER_MODE_ISDBT:
                if (p->stDvbt.eBandwidth > E_QZ_TUNER_BW_8M) r = QZ_ERR_INVALID_PARAMETER;
                else bw = kBw[p->stDvbt.eBandwidth];
                break;
            case E_QZ_TUNER_MODE_DVBS:
            case E_QZ_TUNER_MODE_ISDBS:
                sr = p->stDvbs.u16SymbolRate;
                break;
            default:
                break;
        }
        // A refused record changes nothing: the former tuning, channel and lock time stay.
        if (!r) {
            std::lock_guard<std::mutex> g(tmodel().mu);
            t->tps = *p;
            // Set even when no channel is found: Tune then still returns QZ_OK, and the missing
            // signal shows in the lock and the measurements.
            t->tuned = true;
            // A channel whose stream cannot play carries no signal: the tuner does not lock.
            t->matched = qzsim::broadcast::find(standard_name(t->mode), freq, qam, sr, bw, &t->ch) &&
                         qzsim::broadcast::playable(t->ch);
            uint32_t delay = qzmodel::cfg_u32("/tuner/lock_delay_ms", 300);
            // Retuning starts the wait again, even to the same channel, so a locked tuner drops
            // out of lock for the delay.
            t->lock_at_ms = qzsim::now_ms() + delay;
            if (t->matched) qzsim::broadcast::hold(t->index, t->ch, delay);
            else qzsim::broadcast::release(t->index);  // off the old channel, onto nothing
            if (analog(t->mode))  // the analog plan's channel, whatever the record's own mode
                qzmodel::atv::tuned(freq, p->stAtv.eAtvTunerMode, p->stAtv.eAtvAudioStandard);
            // A channel's pictures follow its lock: the media module loads while the tuner
            // locks. Last, after the broadcast's thread is made: a load holds up every thread
            // creation of the process while it maps the libraries.
            if (t->matched) qzmedia::load_ahead();
        }
    }
    TRACE("QZ_TUNER_Tune", qzsim::fmt("0x%x, %u kHz, %u", h, p ? p->stDvbc.u32Frequency : 0, model), r);
    return r;
}

QZ_RESULT QZ_TUNER_GetLock(QZ_HANDLE h) {
    return on_tuner("QZ_TUNER_GetLock", h, 0, [](Tuner& t) {
        // For analog modes the answer comes from the analog front end's model, not from the
        // matched channel or lock_at_ms. vif_locked takes no tuner, so it cannot tell one analog
        // tuner from another.
        if (analog(t.mode)) return t.tuned && qzmodel::atv::vif_locked() ? QZ_OK : QZ_ERR_FAILED;
        return locked(t) ? QZ_OK : QZ_ERR_FAILED;
    });
}

QZ_RESULT QZ_TUNER_GetFrontendType(QZ_HANDLE h, QZ_U32* mode) {
    if (!mode) return QZ_ERR_INVALID_PARAMETER;
    return on_tuner("QZ_TUNER_GetFrontendType", h, 0, [mode](Tuner& t) {
        *mode = t.mode;
        return QZ_OK;
    });
}

QZ_RESULT QZ_TUNER_GetSnr(QZ_HANDLE h, QZ_U16* snr) {
    if (!snr) return QZ_ERR_INVALID_PARAMETER;
    return on_tuner("QZ_TUNER_GetSnr", h, 0, [snr](Tuner& t) {
        *snr = locked(t) ? t.ch.snr : 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_TUNER_GetBer(QZ_HANDLE h, QZ_FLOAT* ber) {
    if (!ber) return QZ_ERR_INVALID_PARAMETER;
    return on_tuner("QZ_TUNER_GetBer", h, 0, [ber](Tuner& t) {
        *ber = locked(t) ? t.ch.ber : 1.0f;  // nothing decodes without lock
        return QZ_OK;
    });
}

QZ_RESULT QZ_TUNER_GetAttr(QZ_HANDLE h, QZ_U32 attr, QZ_U32* value) {
    std::shared_ptr<Tuner> t;
    QZ_RESULT r = value ? with_tuner(h, &t) : QZ_ERR_INVALID_PARAMETER;
    if (!r) {
        std::lock_guard<std::mutex> g(tmodel().mu);
        // Taken once for the whole switch. This is the channel's lock, also for analog tuners,
        // where GetLock asks the analog model instead.
        bool on = locked(*t);
        switch (attr) {
            case E_QZ_TUNER_CMD_GET_SIGNAL_QUALITY: *value = on ? t->ch.quality : 0; break;
            case E_QZ_TUNER_CMD_GET_SIGNAL_STRENGTH: *value = on ? t->ch.strength : 0; break;
            case E_QZ_TUNER_CMD_ATV_GET_STEP:
                if (analog(t->mode)) *value = qzmodel::atv::step_code();
                else r = QZ_ERR_NOT_SUPPORT;
                break;
            case E_QZ_TUNER_CMD_ATV_GET_IF_FREQ:
                // The board's IF, whatever the standard (the analog front end asks through any tuner).
                *value = qzmodel::cfg_u32("/tuner/if_frequency_khz", 38900);
                break;
            case E_QZ_TUNER_CMD_ATV_GET_AFC_DISTANCE:
                // An unlocked analog tuner gets the out-of-range value with QZ_OK; a digital one
                // gets QZ_ERR_NOT_SUPPORT and *value is left alone.
                if (analog(t->mode)) *value = on ? t->ch.afc_distance : QZ_TUNER_AFC_OUT_OF_RANGE;
                else r = QZ_ERR_NOT_SUPPORT;
                break;
            default: r = QZ_ERR_INVALID_PARAMETER;
        }
    }
    TRACE("QZ_TUNER_GetAttr", qzsim::fmt("0x%x, %u", h, attr), r);
    return r;
}

QZ_RESULT QZ_TUNER_GetTpsInfo(QZ_HANDLE h, QZ_TUNER_TuneParams_t* p) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    return on_tuner("QZ_TUNER_GetTpsInfo", h, 0, [p](Tuner& t) {
        // Before the first accepted Tune there is no record to give; afterwards it is returned
        // with or without lock.
        if (!t.tuned) return QZ_ERR_FAILED;
        *p = t.tps;
        return QZ_OK;
    });
}

QZ_RESULT QZ_TUNER_SetPower(QZ_HANDLE h, QZ_BOOL on) {
    return set_field("QZ_TUNER_SetPower", h, &Tuner::power, on);
}
QZ_RESULT QZ_TUNER_SetLoopThrough(QZ_HANDLE h, QZ_BOOL on) {
    return set_field("QZ_TUNER_SetLoopThrough", h, &Tuner::loop_through, on);
}
QZ_RESULT QZ_TUNER_SetPlpGroupId(QZ_HANDLE h, QZ_U8 plp, QZ_U8 group) {
    // on_tuner traces one value, so the trace shows the PLP and not the group.
    return on_tuner("QZ_TUNER_SetPlpGroupId", h, plp, [plp, group](Tuner& t) {
        t.plp = plp;
        t.group = group;
        return QZ_OK;
    });
}
QZ_RESULT QZ_TUNER_SetDemodType(QZ_HANDLE h, QZ_U8 type) {
    return set_field("QZ_TUNER_SetDemodType", h, &Tuner::demod, type);
}
QZ_RESULT QZ_TUNER_SetTsSerial(QZ_HANDLE h, QZ_BOOL serial) {
    return set_field("QZ_TUNER_SetTsSerial", h, &Tuner::ts_serial, serial);
}
QZ_RESULT QZ_TUNER_Reset(QZ_HANDLE h, QZ_BOOL reset) {
    // Either value just checks the handle and traces the call; tuning and lock stay.
    return on_tuner("QZ_TUNER_Reset", h, reset, [](Tuner&) { return QZ_OK; });
}
}  // extern "C"
