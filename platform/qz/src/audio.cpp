// Audio decoder model: decoders addressed by path and player type, fed by the audio filter
// of the live demultiplexer path of their path. The decoder reads AC-3 and MPEG audio frame
// headers for sample rate and channels, counts frames and keeps the PTS.
#include "qz_audio.h"

#include <cstdio>
#include <cstring>
#include "atv_model.h"
#include "av_feed.h"
#include "av_model.h"
#include "es_parse.h"
#include "qz_video.h"

namespace {

using qzsim::Module;
constexpr Module kMod = Module::AUDIO;
constexpr uint32_t kSlots = QZ_AUDIO_MAX_PATHS * QZ_AUDIO_MAX_PLAYER_TYPES;

struct Decoder {
    uint32_t slot = 0;
    uint32_t path = 0;
    uint32_t player = 0;
    uint32_t input_kind = 0;
    QZ_HANDLE input = QZ_INVALID_HANDLE;
    qzmodel::Registration<QZ_AUDIO_EventCallback> cb;
    bool started = false;
    bool paused = false;
    bool attached = false;
    uint32_t codec = 0;
    uint32_t frames = 0;
    uint64_t pts = 0;
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    bool status_sent = false;
};

struct State : qzmodel::AvModel<Decoder> {
    State() : AvModel(kMod, kSlots) {}
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

using qzmodel::hx;
#define DEC(h, args, ...) st().with(h, __func__, args, [&](Decoder & d) -> QZ_RESULT __VA_ARGS__)

// A decoder fed by the analog front end: its sound-standard attributes are the front end's.
bool on_front_end(const Decoder& d) {
    qzsim::Module m;
    return d.input != QZ_INVALID_HANDLE && qzsim::handle_module(d.input, &m) && m == qzsim::Module::AFE;
}

uint32_t slot_of(uint32_t path, uint32_t player) { return path * QZ_AUDIO_MAX_PLAYER_TYPES + player; }
uint32_t live_path(uint32_t path) { return path == 1 ? QZ_VIDEO_LIVE_PATH_1 : QZ_VIDEO_LIVE_PATH_0; }

void consume_pes(const std::weak_ptr<Decoder>& wd, const uint8_t* data, size_t len) {
    auto d = wd.lock();
    if (!d) return;
    qzsim::es::Pes pes;
    if (!qzsim::es::parse_pes(data, len, &pes)) return;
    QZ_AUDIO_EventCallback fn = nullptr;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!d->started || d->paused) return;
        const uint8_t* p = pes.payload;
        size_t n = pes.payload_len;
        uint32_t got = 0;
        for (size_t i = 0; i + 4 <= n;) {
            qzsim::es::AudioFrame f;
            bool ok = (d->codec == E_QZ_AUDIO_CODEC_AC3 || d->codec == E_QZ_AUDIO_CODEC_EAC3)
                          ? qzsim::es::ac3_parse_frame(p + i, n - i, &f)
                          : qzsim::es::mpa_parse_frame(p + i, n - i, &f);
            if (!ok || f.frame_bytes == 0) {
                ++i;  // resynchronise on the next byte
                continue;
            }
            d->sample_rate = f.sample_rate;
            d->channels = f.channels;
            ++got;
            i += f.frame_bytes;
        }
        d->frames += got;
        if (got && pes.has_pts) d->pts = pes.pts;
        if (got && !d->status_sent) {
            d->status_sent = true;
            if (d->cb.fn && (d->cb.flags & QZ_AUDIO_EVENT_DEC_STATUS)) {
                fn = d->cb.fn;
                h = d->cb.handle;
            }
        }
    }
    if (fn) {
        qzsim::post_callback(kMod, d->slot, [fn, h] {
            QZ_U32 ok = 1;
            fn(h, QZ_AUDIO_EVENT_DEC_STATUS, &ok);
        });
    }
}

void detach(const std::shared_ptr<Decoder>& d) {
    bool attached;
    {
        std::lock_guard<std::mutex> g(st().mu);
        attached = d->attached;
        d->attached = false;
        d->started = false;
    }
    if (attached) qzsim::av::detach_pes_sink(live_path(d->path), qzsim::av::Kind::Audio);
}

void dump(bool) {
    for (uint32_t i = 0; i < kSlots; ++i) {
        auto d = st().table.at(i);
        if (!d) continue;
        std::lock_guard<std::mutex> g(st().mu);
        printf("[AUDIO] path %u player %u started %d codec %u frames %u rate %u ch %u refs %d\n", d->path, d->player,
               d->started, d->codec, d->frames, d->sample_rate, d->channels, st().table.refs(i));
    }
}

}  // namespace

extern "C" {

QZ_RESULT QZ_AUDIO_Init(const QZ_AUDIO_InitParams_t* pstInit) {
    // A repeated Init counts and answers QZ_OK: the sync start requires exactly 0 while the
    // audio environment is already up.
    return st().init(__func__, pstInit, sizeof(QZ_AUDIO_InitParams_t));
}

QZ_RESULT QZ_AUDIO_DeInit(void) {
    return st().deinit(__func__, [] {
        for (uint32_t i = 0; i < kSlots; ++i) {
            if (auto d = st().table.at(i)) detach(d);
            qzsim::quiesce_callbacks(kMod, i);
        }
        st().table.clear();
    });
}

QZ_RESULT QZ_AUDIO_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_AUDIO_GetCaps(QZ_AUDIO_Caps_t* pstCaps) {
    return st().caps(__func__, pstCaps, [](QZ_AUDIO_Caps_t& c) { c.u16MaxDecoders = QZ_AUDIO_MAX_PATHS; });
}

QZ_RESULT QZ_AUDIO_Open(const QZ_AUDIO_OpenParams_t* pstAttr, QZ_HANDLE* phAud) {
    auto d = std::make_shared<Decoder>();
    bool valid = pstAttr && pstAttr->ePath < QZ_AUDIO_MAX_PATHS && pstAttr->ePlayerType < QZ_AUDIO_MAX_PLAYER_TYPES;
    if (valid) {
        d->path = pstAttr->ePath;
        d->player = pstAttr->ePlayerType;
        d->input_kind = pstAttr->eInputKind;
        d->slot = slot_of(d->path, d->player);
    }
    return st().open(__func__,
                     qzsim::fmt("{path %u, player %u, input %u}", pstAttr ? pstAttr->ePath : 0,
                                pstAttr ? pstAttr->ePlayerType : 0, pstAttr ? pstAttr->eInputKind : 0),
                     valid, d->slot, d, phAud);
}

QZ_RESULT QZ_AUDIO_GetHandle(QZ_U32 ePath, QZ_U32 ePlayerType, QZ_HANDLE* phAud) {
    bool valid = ePath < QZ_AUDIO_MAX_PATHS && ePlayerType < QZ_AUDIO_MAX_PLAYER_TYPES;
    return st().get(__func__, qzsim::fmt("%u, %u", ePath, ePlayerType), valid, valid ? slot_of(ePath, ePlayerType) : 0,
                    phAud);
}

QZ_RESULT QZ_AUDIO_DupHandle(QZ_HANDLE hAud, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hAud, bStrongRef, phNew);
}

QZ_RESULT QZ_AUDIO_Close(QZ_HANDLE hAud) {
    return st().close(__func__, hAud, [](const std::shared_ptr<Decoder>& last, uint32_t) { detach(last); });
}

QZ_RESULT QZ_AUDIO_ConnectInput(QZ_HANDLE hAud, QZ_HANDLE hInput) {
    return DEC(hAud, qzsim::fmt("%s, %s", hx(hAud).c_str(), hx(hInput).c_str()), {
        d.input = hInput;  // the invalid handle: no input (demultiplexer or injected data)
        return QZ_OK;
    });
}
QZ_RESULT QZ_AUDIO_DisconnectInput(QZ_HANDLE hAud, QZ_HANDLE hInput) {
    return DEC(hAud, qzsim::fmt("%s, %s", hx(hAud).c_str(), hx(hInput).c_str()), {
        if (hInput != d.input) return QZ_ERR_INVALID_PARAMETER;
        d.input = QZ_INVALID_HANDLE;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AUDIO_Start(QZ_HANDLE hAud, QZ_U8 eCodec) {
    QZ_RESULT r = QZ_OK;
    auto d = st().lookup(hAud, &r);
    if (d) {
        bool attach;
        {
            std::lock_guard<std::mutex> g(st().mu);
            d->started = true;
            d->paused = false;
            d->codec = eCodec;
            d->frames = 0;
            d->pts = 0;
            d->status_sent = false;
            // Only a decoder without an external input takes the demultiplexer's audio.
            attach = d->input == QZ_INVALID_HANDLE && d->player != E_QZ_AUDIO_PLAYER_AD;
            d->attached = attach;
        }
        if (attach) {
            std::weak_ptr<Decoder> wd = d;
            qzsim::av::attach_pes_sink(live_path(d->path), qzsim::av::Kind::Audio,
                                       [wd](const uint8_t* p, size_t n) { consume_pes(wd, p, n); });
        }
    }
    return st().traced(__func__, qzsim::fmt("%s, %u", hx(hAud).c_str(), eCodec), r);
}

QZ_RESULT QZ_AUDIO_Stop(QZ_HANDLE hAud) {
    QZ_RESULT r = QZ_OK;
    if (auto d = st().lookup(hAud, &r)) detach(d);
    return st().traced(__func__, hx(hAud), r);
}
QZ_RESULT QZ_AUDIO_Pause(QZ_HANDLE hAud) {
    return DEC(hAud, hx(hAud), {
        if (!d.started) return QZ_ERR_FAILED;
        d.paused = true;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AUDIO_Resume(QZ_HANDLE hAud) {
    return DEC(hAud, hx(hAud), {
        if (!d.started) return QZ_ERR_FAILED;
        d.paused = false;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AUDIO_RegisterCallback(QZ_HANDLE hAud, const QZ_AUDIO_CallbackParams_t* pstCb) {
    return st().register_callback(__func__, hAud, pstCb);
}
QZ_RESULT QZ_AUDIO_UnRegisterCallback(QZ_HANDLE hAud, QZ_U32 u32EventFlags) {
    return st().unregister_callback(__func__, hAud, u32EventFlags);
}

QZ_RESULT QZ_AUDIO_GetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, void* pValue) {
    return DEC(hAud, qzsim::fmt("%s, %u", hx(hAud).c_str(), eAttr), {
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        QZ_RESULT fe = QZ_OK;
        if (on_front_end(d) && qzmodel::atv::audio_get_attr(eAttr, pValue, &fe)) return fe;
        switch (eAttr) {
        case E_QZ_AUDIO_ATTR_FRAME_COUNT: std::memcpy(pValue, &d.frames, 4); return QZ_OK;
        case E_QZ_AUDIO_ATTR_CURRENT_PTS: std::memcpy(pValue, &d.pts, 8); return QZ_OK;
        case E_QZ_AUDIO_ATTR_SAMPLE_RATE: std::memcpy(pValue, &d.sample_rate, 4); return QZ_OK;
        case E_QZ_AUDIO_ATTR_CHANNELS: std::memcpy(pValue, &d.channels, 4); return QZ_OK;
        case E_QZ_AUDIO_ATTR_CODEC_TYPE: std::memcpy(pValue, &d.codec, 4); return QZ_OK;
        default: return QZ_ERR_NOT_SUPPORT;
        }
    });
}
QZ_RESULT QZ_AUDIO_SetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, const void* pValue) {
    return DEC(hAud, qzsim::fmt("%s, %u", hx(hAud).c_str(), eAttr), {
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        QZ_RESULT fe = QZ_OK;
        if (on_front_end(d) && qzmodel::atv::audio_set_attr(eAttr, pValue, &fe)) return fe;
        return QZ_ERR_NOT_SUPPORT;  // the stream decides what the attributes of the main road read
    });
}

}  // extern "C"
