// Audio decoder model: decoders addressed by path and player type, fed by the audio filter
// (main decoders) or the audio-description filter (the AD decoder) of the live
// demultiplexer path of their path. Each PES payload is decoded by the media module (libavcodec,
// then libswresample) into 48 kHz 16-bit stereo in the decoder's PCM ring, which the capture
// model reads. The frame-header readers give sample rate and channels before the first
// decoded frame; the PTS is kept.
#include "qz_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "atv_model.h"
#include "audio_pcm.h"
#include "av_feed.h"
#include "av_model.h"
#include "es_parse.h"
#include "qz_video.h"
#include "qzmedia/media.h"

namespace {

using qzsim::Module;
constexpr Module kMod = Module::AUDIO;
constexpr uint32_t kSlots = QZ_AUDIO_MAX_PATHS * QZ_AUDIO_MAX_PLAYER_TYPES;
// A decoder whose input has been quiet this long has no pending data.
constexpr uint64_t kDryAfterMs = 500;
// How long the standard detection takes.
constexpr uint64_t kDetectMs = 300;

struct Decoder {
    uint32_t slot = 0;
    uint32_t path = 0;
    uint32_t player = 0;
    uint32_t input_kind = 0;
    QZ_HANDLE input = QZ_INVALID_HANDLE;
    qzmodel::Registration<QZ_AUDIO_EventCallback> cb;
    bool started = false;
    bool driven = false;  // started by the injection player, which stops it again
    bool paused = false;
    bool attached = false;
    qzsim::av::Kind sink_kind = qzsim::av::Kind::Audio;
    uint32_t codec = 0;
    uint32_t frames = 0;
    uint32_t decode_errors = 0;
    uint64_t pts = 0;
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    uint32_t bit_rate = 0;
    uint32_t es_level = 0;
    uint32_t status = 0;  // 0 idle, 1 decoding, 2 the last data did not decode
    uint64_t last_data_ms = 0;
    bool status_sent = false;
    bool dry_sent = false;  // the buffer-empty events of the current dry spell went out
    bool ad_enabled = false;
    uint64_t detect_done_ms = 0;  // 0: no detection running
    std::map<uint32_t, uint32_t> attrs;  // what was set, read back
    QZ_AUDIO_CodecParams_t codec_params{};  // attribute 0, whole
    std::shared_ptr<qzsim::pcm::Ring> ring = std::make_shared<qzsim::pcm::Ring>();

    std::mutex dec_mu;
    qzmedia::AudioDecoder av;  // touched only under dec_mu
};

struct State : qzmodel::AvModel<Decoder> {
    State() : AvModel(kMod, kSlots) {}
    qzsim::Worker dry_watch;  // reports the buffers running empty; started with such a callback
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

// A decoder can run dry again (data after a dry spell, a resume): the watch looks at once.
void wake_dry_watch() {
    if (st().dry_watch.running()) st().dry_watch.wake();
}

using qzmodel::hx;
#define DEC(h, args, ...) st().with(h, __func__, args, [&](Decoder & d) -> QZ_RESULT __VA_ARGS__)

// A decoder fed by the analog front end: its sound-standard attributes are the front end's.
bool on_front_end(const Decoder& d) {
    qzsim::Module m;
    return d.input != QZ_INVALID_HANDLE && qzsim::handle_module(d.input, &m) && m == qzsim::Module::AFE;
}

// An input is a live external input or front end; the invalid handle means none.
QZ_RESULT input_ok(QZ_HANDLE h) {
    return h == QZ_INVALID_HANDLE ? QZ_OK : qzsim::handle_check(h, {qzsim::Module::EXTIN, qzsim::Module::AFE});
}

uint32_t slot_of(uint32_t path, uint32_t player) { return path * QZ_AUDIO_MAX_PLAYER_TYPES + player; }
uint32_t live_path(uint32_t path) { return path == 1 ? QZ_VIDEO_LIVE_PATH_1 : QZ_VIDEO_LIVE_PATH_0; }

// What one delivery of data came to: decoded frames and errors, the stream's figures as far
// as known (0: not known), the data's size and PTS.
struct Decoded {
    uint32_t frames = 0, errors = 0, rate = 0, chans = 0, bitrate = 0, es_level = 0;
    bool has_pts = false;
    uint64_t pts = 0;
};

// Books a delivery on a started decoder; its first decoded frame sends the decode-status event.
void note_decoded(const std::shared_ptr<Decoder>& d, const Decoded& r) {
    QZ_AUDIO_EventCallback fn = nullptr;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    bool wake_watch = false;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!d->started) return;
        if (r.rate) d->sample_rate = r.rate;
        if (r.chans) d->channels = r.chans;
        if (r.bitrate) d->bit_rate = r.bitrate;
        d->es_level = r.es_level;
        wake_watch = d->dry_sent || !d->last_data_ms;  // a dry spell can begin again
        d->last_data_ms = qzsim::now_ms();
        d->dry_sent = false;
        d->frames += r.frames;
        d->decode_errors += r.errors;
        d->status = r.frames ? 1 : (r.errors ? 2 : d->status);
        if (r.frames && r.has_pts) d->pts = r.pts;
        if (r.frames && !d->status_sent) {
            d->status_sent = true;
            if (d->cb.fn && (d->cb.flags & QZ_AUDIO_EVENT_DEC_STATUS)) {
                fn = d->cb.fn;
                h = d->cb.handle;
            }
        }
    }
    if (wake_watch) wake_dry_watch();
    if (fn) {
        qzsim::post_callback(kMod, d->slot, [fn, h] {
            QZ_U32 ok = 1;
            fn(h, QZ_AUDIO_EVENT_DEC_STATUS, &ok);
        });
    }
}

void consume_pes(const std::weak_ptr<Decoder>& wd, const uint8_t* data, size_t len) {
    auto d = wd.lock();
    if (!d) return;
    qzsim::es::Pes pes;
    if (!qzsim::es::parse_pes(data, len, &pes)) {
        std::lock_guard<std::mutex> g(st().mu);
        ++d->decode_errors;
        return;
    }
    uint32_t codec;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!d->started || d->paused) return;
        codec = d->codec;
    }
    // The headers give rate and channels as the data arrives, before any frame decodes.
    qzsim::es::AudioFrame hdr;
    bool have_hdr = false;
    const uint8_t* p = pes.payload;
    size_t n = pes.payload_len;
    for (size_t i = 0; i + 4 <= n && !have_hdr; ++i) {
        bool ac3 = codec == E_QZ_AUDIO_CODEC_AC3 || codec == E_QZ_AUDIO_CODEC_EAC3 || codec == E_QZ_AUDIO_CODEC_AD_AC3;
        bool mpa = codec == E_QZ_AUDIO_CODEC_MPEG || codec == E_QZ_AUDIO_CODEC_MP3 || codec == E_QZ_AUDIO_CODEC_AD_MPEG;
        if (ac3) have_hdr = qzsim::es::ac3_parse_frame(p + i, n - i, &hdr);
        else if (mpa) have_hdr = qzsim::es::mpa_parse_frame(p + i, n - i, &hdr);
        else break;
    }
    uint32_t frames = 0, errors = 0;
    uint32_t rate = 0, chans = 0, bitrate = 0;
    {
        std::lock_guard<std::mutex> dg(d->dec_mu);
        qzsim::pcm::Ring& ring = *d->ring;
        d->av.decode(codec, p, n, qzsim::pcm::kRate, [&ring](const int16_t* pcm, size_t f) { ring.write(pcm, f); },
                     &frames, &errors);
        if (d->av.is_open()) {
            rate = d->av.sample_rate();
            chans = d->av.channels();
            bitrate = d->av.bit_rate();
        }
    }
    if (have_hdr) {
        if (!rate) rate = hdr.sample_rate;
        if (!chans) chans = hdr.channels;
        if (!bitrate) bitrate = hdr.bitrate_kbps * 1000;
    }
    note_decoded(d, {frames, errors, rate, chans, bitrate, static_cast<uint32_t>(n), pes.has_pts, pes.pts});
}

// A started decoder whose input has stopped coming has emptied its buffers: once per dry
// spell, the ES and then the PCM buffer-empty events. The watch sleeps until the first decoder
// that can run dry would, or while none can (data after a dry spell, or a resume, wakes it).
void watch_dry(qzsim::Worker& w) {
    uint64_t next = 0;  // ms until a decoder may run dry
    while (next == UINT64_MAX ? w.wait() : w.wait_for(static_cast<uint32_t>(std::min<uint64_t>(next, 60000)))) {
        struct Ev {
            uint32_t slot;
            QZ_AUDIO_EventCallback fn;
            QZ_HANDLE h;
            QZ_U32 event;
        };
        std::vector<Ev> evs;
        uint64_t now = qzsim::now_ms();
        next = UINT64_MAX;
        for (uint32_t i = 0; i < kSlots; ++i) {
            auto d = st().table.at(i);
            if (!d) continue;
            std::lock_guard<std::mutex> g(st().mu);
            if (!d->started || d->paused || d->dry_sent || !d->last_data_ms) continue;
            if (now - d->last_data_ms < kDryAfterMs) {
                next = std::min(next, d->last_data_ms + kDryAfterMs - now);
                continue;
            }
            d->dry_sent = true;
            if (!d->cb.fn) continue;
            if (d->cb.flags & QZ_AUDIO_EVENT_ES_EMPTY) evs.push_back({d->slot, d->cb.fn, d->cb.handle, QZ_AUDIO_EVENT_ES_EMPTY});
            if (d->cb.flags & QZ_AUDIO_EVENT_PCM_EMPTY)
                evs.push_back({d->slot, d->cb.fn, d->cb.handle, QZ_AUDIO_EVENT_PCM_EMPTY});
        }
        for (const Ev& e : evs) {
            auto fn = e.fn;
            QZ_HANDLE h = e.h;
            QZ_U32 ev = e.event;
            qzsim::post_callback(kMod, e.slot, [fn, h, ev] {
                QZ_U32 param = 0;
                fn(h, ev, &param);
            });
        }
    }
}

void start_decoder(const std::shared_ptr<Decoder>& d, QZ_U8 eCodec) {
    bool was_attached;
    qzsim::av::Kind old_kind;
    {
        std::lock_guard<std::mutex> g(st().mu);
        was_attached = d->attached;
        old_kind = d->sink_kind;
        d->attached = false;
    }
    if (was_attached) qzsim::av::detach_pes_sink(live_path(d->path), old_kind);
    {
        std::lock_guard<std::mutex> dg(d->dec_mu);
        d->av.reset();  // a new start decodes from a fresh decoder
    }
    bool attach;
    {
        std::lock_guard<std::mutex> g(st().mu);
        d->started = true;
        d->paused = false;
        d->codec = eCodec;
        d->frames = 0;
        d->decode_errors = 0;
        d->pts = 0;
        d->status = 0;
        d->status_sent = false;
        d->last_data_ms = 0;
        // Only a decoder without an external input takes the demultiplexer's audio; the
        // AD decoder takes the audio-description filter's.
        d->sink_kind = d->player == E_QZ_AUDIO_PLAYER_AD ? qzsim::av::Kind::AudioAd : qzsim::av::Kind::Audio;
        attach = d->input == QZ_INVALID_HANDLE;
        d->attached = attach;
    }
    d->ring->set_live(true);
    if (attach) {
        std::weak_ptr<Decoder> wd = d;
        qzsim::av::attach_pes_sink(live_path(d->path), d->sink_kind,
                                   [wd](const uint8_t* p, size_t n) { consume_pes(wd, p, n); });
    }
}

void detach(const std::shared_ptr<Decoder>& d) {
    bool attached;
    qzsim::av::Kind kind;
    {
        std::lock_guard<std::mutex> g(st().mu);
        attached = d->attached;
        kind = d->sink_kind;
        d->attached = false;
        d->started = false;
        d->driven = false;
        d->status = 0;
    }
    if (attached) qzsim::av::detach_pes_sink(live_path(d->path), kind);
    d->ring->set_live(false);
    std::lock_guard<std::mutex> dg(d->dec_mu);
    d->av.reset();
}

void dump(bool) {
    for (uint32_t i = 0; i < kSlots; ++i) {
        auto d = st().table.at(i);
        if (!d) continue;
        std::lock_guard<std::mutex> g(st().mu);
        printf("[AUDIO] path %u player %u started %d codec %u frames %u errors %u rate %u ch %u refs %d\n", d->path,
               d->player, d->started, d->codec, d->frames, d->decode_errors, d->sample_rate, d->channels,
               st().table.refs(i));
    }
}

// A 32-bit attribute value as the stream or the settings give it (under the lock).
uint32_t attr_u32(Decoder& d, uint32_t attr) {
    switch (attr) {
    case E_QZ_AUDIO_ATTR_ES_LEVEL: return d.started ? d.es_level : 0;
    case E_QZ_AUDIO_ATTR_PCM_LEVEL: {
        uint64_t pos = d.ring->position();
        return static_cast<uint32_t>((pos < 4800 ? pos : 4800) * 4);  // what the last 100 ms hold
    }
    case E_QZ_AUDIO_ATTR_FRAME_COUNT:
    case E_QZ_AUDIO_ATTR_COMM_FRAME_COUNT: return d.frames;
    case E_QZ_AUDIO_ATTR_BIT_RATE: return d.bit_rate;
    case E_QZ_AUDIO_ATTR_STATUS: return d.status;
    case E_QZ_AUDIO_ATTR_SAMPLE_RATE: return d.sample_rate;
    case E_QZ_AUDIO_ATTR_CHANNELS: return d.channels;
    case E_QZ_AUDIO_ATTR_NON_PCM: return 0;  // the model always decodes to PCM
    case E_QZ_AUDIO_ATTR_CODEC_TYPE: return d.codec;
    case E_QZ_AUDIO_ATTR_DETECTED_STANDARD: {
        if (!d.detect_done_ms || qzsim::now_ms() < d.detect_done_ms) return QZ_AUDIO_STANDARD_NONE;
        auto it = d.attrs.find(E_QZ_AUDIO_ATTR_SIF_STANDARD);
        uint32_t sif = it == d.attrs.end() ? 0 : it->second;
        return sif < QZ_AUDIO_STANDARD_NONE ? sif : 0;
    }
    default: {
        auto it = d.attrs.find(attr);
        return it == d.attrs.end() ? 0 : it->second;
    }
    }
}

// Trace text of a SetAttr: the codec parameters are shown field by field.
std::string set_attr_args(QZ_HANDLE h, QZ_U32 attr, const void* value) {
    std::string s = qzsim::fmt("%s, %u", hx(h).c_str(), attr);
    if (attr == E_QZ_AUDIO_ATTR_CODEC_PARAMS && value) {
        QZ_AUDIO_CodecParams_t c;
        std::memcpy(&c, value, sizeof c);
        s += qzsim::fmt(", codec %u, channels %u, rate %u, bits %u, align %u", c.eCodec, c.u8Channels, c.u32SampleRate,
                        c.u8BitsPerSample, c.u16BlockAlign);
    }
    return s;
}

}  // namespace

namespace qzsim::pcm {

void Ring::write(const int16_t* stereo, size_t frames) {
    {
        std::lock_guard<std::mutex> g(mu_);
        // At most two runs: up to the ring's end, then from its start (only the newest
        // capacity's worth of frames can survive).
        size_t cap = buf_.size();
        size_t skip = frames > cap ? frames - cap : 0;
        size_t at = (written_ + skip) % cap;
        for (size_t done = skip; done < frames;) {
            size_t run = std::min(frames - done, cap - at);
            std::memcpy(&buf_[at], stereo + 2 * done, run * 4);
            done += run;
            at = (at + run) % cap;
        }
        written_ += frames;
        // The output plays on from where it stands, never more than the ring holds ahead.
        const uint64_t now = qzsim::now_us(), cap_us = uint64_t(cap) * 1000000ull / kRate;
        play_end_us_ = std::min<uint64_t>(std::max(play_end_us_, now) + uint64_t(frames) * 1000000ull / kRate, now + cap_us);
    }
    cv_.notify_all();
}

bool Ring::played_out() const {
    // A reader that has read nothing for this long no longer listens.
    constexpr uint64_t kReaderGoneUs = 250000;
    std::lock_guard<std::mutex> g(mu_);
    const uint64_t now = qzsim::now_us();
    return now >= play_end_us_ && (read_to_ >= written_ || (waiting_ && claim_ >= written_) ||
                                   now - last_read_us_ > kReaderGoneUs);
}

uint64_t Ring::position() const {
    std::lock_guard<std::mutex> g(mu_);
    return written_;
}

size_t Ring::read(uint64_t* cursor, int16_t* out, size_t frames, uint32_t timeout_ms) {
    std::unique_lock<std::mutex> g(mu_);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    ++waiting_;
    claim_ = std::max(claim_, *cursor + frames);
    last_read_us_ = qzsim::now_us();
    cv_.wait_until(g, until, [&] { return !live_ || written_ >= *cursor + frames; });
    if (--waiting_ == 0) claim_ = 0;
    size_t cap = buf_.size();
    if (written_ > cap && *cursor < written_ - cap) *cursor = written_ - cap;
    size_t avail = written_ > *cursor ? static_cast<size_t>(written_ - *cursor) : 0;
    size_t n = avail < frames ? avail : frames;
    for (size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, &buf_[(*cursor + i) % cap], 4);
    *cursor += n;
    read_to_ = std::max(read_to_, *cursor);
    last_read_us_ = qzsim::now_us();
    return n;
}

void Ring::set_live(bool live) {
    {
        std::lock_guard<std::mutex> g(mu_);
        live_ = live;
    }
    cv_.notify_all();
}

bool Ring::live() const {
    std::lock_guard<std::mutex> g(mu_);
    return live_;
}

std::shared_ptr<Ring> ring_of(uint32_t path, uint32_t player) {
    if (path >= QZ_AUDIO_MAX_PATHS || player >= QZ_AUDIO_MAX_PLAYER_TYPES || !st().lc.inited()) return nullptr;
    auto d = st().table.at(slot_of(path, player));
    if (!d) return nullptr;
    std::lock_guard<std::mutex> g(st().mu);
    return d->started ? d->ring : nullptr;
}

bool ad_mix_enabled() {
    if (!st().lc.inited()) return false;
    auto d = st().table.at(slot_of(0, E_QZ_AUDIO_PLAYER_AD));
    if (!d) return false;
    std::lock_guard<std::mutex> g(st().mu);
    return d->started && d->ad_enabled;
}

}  // namespace qzsim::pcm

namespace qzsim::audio {

namespace {
// The open decoders of `path` that play data rather than an external input, in player order
// (the audio-description decoder aside): what the injection player and the coprocessor feed.
std::vector<std::shared_ptr<Decoder>> data_decoders(uint32_t path) {
    std::vector<std::shared_ptr<Decoder>> out;
    if (path >= QZ_AUDIO_MAX_PATHS || !st().lc.inited()) return out;
    for (uint32_t player = 0; player < QZ_AUDIO_MAX_PLAYER_TYPES; ++player) {
        if (player == E_QZ_AUDIO_PLAYER_AD) continue;
        auto d = st().table.at(slot_of(path, player));
        if (!d) continue;
        std::lock_guard<std::mutex> g(st().mu);
        if (d->input == QZ_INVALID_HANDLE) out.push_back(d);
    }
    return out;
}
}  // namespace

bool drive(uint32_t path, uint32_t codec) {
    if (!qzmedia::available()) return false;
    const auto decoders = data_decoders(path);
    if (decoders.empty()) return false;
    const auto& d = decoders.front();
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (d->started) return true;  // its owner's start stands
        d->driven = true;
    }
    start_decoder(d, static_cast<QZ_U8>(codec));
    return true;
}

bool played_out(uint32_t path) {
    const auto decoders = data_decoders(path);
    if (decoders.empty()) return true;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!decoders.front()->started) return true;
    }
    return decoders.front()->ring->played_out();
}

bool feed_pcm(uint32_t path, const int16_t* pcm, size_t frames, bool ok, uint32_t rate, uint32_t channels) {
    for (const auto& d : data_decoders(path)) {
        {
            std::lock_guard<std::mutex> g(st().mu);
            if (!d->started || d->paused) continue;
        }
        if (ok && pcm && frames) {
            std::lock_guard<std::mutex> dg(d->dec_mu);
            d->ring->write(pcm, frames);
        }
        Decoded r;
        (ok ? r.frames : r.errors) = 1;
        r.rate = rate;
        r.chans = channels;
        note_decoded(d, r);
        return ok;
    }
    return false;
}

void release(uint32_t path) {
    if (path >= QZ_AUDIO_MAX_PATHS || !st().lc.inited()) return;
    for (uint32_t player = 0; player < QZ_AUDIO_MAX_PLAYER_TYPES; ++player) {
        auto d = st().table.at(slot_of(path, player));
        if (!d) continue;
        bool mine;
        {
            std::lock_guard<std::mutex> g(st().mu);
            mine = d->driven;
        }
        if (mine) detach(d);
    }
}

}  // namespace qzsim::audio

extern "C" {

QZ_RESULT QZ_AUDIO_Init(const QZ_AUDIO_InitParams_t* pstInit) {
    // A repeated Init counts and answers QZ_OK: the sync start requires exactly 0 while the
    // audio environment is already up.
    return st().init(__func__, pstInit, sizeof(QZ_AUDIO_InitParams_t), [] {
        qzmedia::load_ahead();  // sound will be decoded: the media module loads meanwhile
        return QZ_OK;
    });
}

QZ_RESULT QZ_AUDIO_DeInit(void) {
    return st().deinit(__func__, [] {
        st().dry_watch.stop();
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
        if (QZ_RESULT r = input_ok(hInput); r != QZ_OK) return r;
        d.input = hInput;  // the invalid handle: no input (demultiplexer or injected data)
        return QZ_OK;
    });
}
QZ_RESULT QZ_AUDIO_DisconnectInput(QZ_HANDLE hAud, QZ_HANDLE hInput) {
    return DEC(hAud, qzsim::fmt("%s, %s", hx(hAud).c_str(), hx(hInput).c_str()), {
        // The input connected may have been closed since: its handle still names the connection.
        if (hInput != d.input) return input_ok(hInput) == QZ_OK ? QZ_ERR_INVALID_PARAMETER : QZ_ERR_INVALID_HANDLE;
        d.input = QZ_INVALID_HANDLE;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AUDIO_Start(QZ_HANDLE hAud, QZ_U8 eCodec) {
    QZ_RESULT r = QZ_OK;
    auto d = st().lookup(hAud, &r);
    if (d && !qzmedia::available()) {
        r = QZ_ERR_FAILED;  // no decoding without the media module (its loader said why)
    } else if (d) {
        start_decoder(d, eCodec);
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
        wake_dry_watch();
        return QZ_OK;
    });
}

QZ_RESULT QZ_AUDIO_EnableAd(QZ_HANDLE hAud, QZ_U8 bEnable) {
    return DEC(hAud, qzsim::fmt("%s, %u", hx(hAud).c_str(), bEnable), {
        d.ad_enabled = bEnable != 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AUDIO_RegisterCallback(QZ_HANDLE hAud, const QZ_AUDIO_CallbackParams_t* pstCb) {
    QZ_RESULT r = st().register_callback(__func__, hAud, pstCb);
    if (r == QZ_OK && (pstCb->u32EventFlags & (QZ_AUDIO_EVENT_ES_EMPTY | QZ_AUDIO_EVENT_PCM_EMPTY)) &&
        !st().dry_watch.running())
        st().dry_watch.start("qz-audio-dry", watch_dry);
    return r;
}
QZ_RESULT QZ_AUDIO_UnRegisterCallback(QZ_HANDLE hAud, QZ_U32 u32EventFlags) {
    return st().unregister_callback(__func__, hAud, u32EventFlags);
}

QZ_RESULT QZ_AUDIO_GetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, void* pValue) {
    return DEC(hAud, qzsim::fmt("%s, %u", hx(hAud).c_str(), eAttr), {
        if (!pValue || eAttr >= E_QZ_AUDIO_ATTR_NUM) return QZ_ERR_INVALID_PARAMETER;
        QZ_RESULT fe = QZ_OK;
        if (on_front_end(d) && qzmodel::atv::audio_get_attr(eAttr, pValue, &fe)) return fe;
        switch (eAttr) {
        case E_QZ_AUDIO_ATTR_CODEC_PARAMS: std::memcpy(pValue, &d.codec_params, sizeof d.codec_params); return QZ_OK;
        case E_QZ_AUDIO_ATTR_CURRENT_PTS: std::memcpy(pValue, &d.pts, 8); return QZ_OK;
        case E_QZ_AUDIO_ATTR_PENDING_DATA: {
            QZ_U8 pending = d.started && d.last_data_ms && qzsim::now_ms() - d.last_data_ms < kDryAfterMs;
            std::memcpy(pValue, &pending, 1);
            return QZ_OK;
        }
        default: {
            uint32_t v = attr_u32(d, eAttr);
            std::memcpy(pValue, &v, 4);
            return QZ_OK;
        }
        }
    });
}
QZ_RESULT QZ_AUDIO_SetAttr(QZ_HANDLE hAud, QZ_U32 eAttr, const void* pValue) {
    return DEC(hAud, set_attr_args(hAud, eAttr, pValue), {
        if (!pValue || eAttr >= E_QZ_AUDIO_ATTR_NUM) return QZ_ERR_INVALID_PARAMETER;
        QZ_RESULT fe = QZ_OK;
        if (on_front_end(d) && qzmodel::atv::audio_set_attr(eAttr, pValue, &fe)) return fe;
        if (eAttr == E_QZ_AUDIO_ATTR_CODEC_PARAMS) {
            std::memcpy(&d.codec_params, pValue, sizeof d.codec_params);
            return QZ_OK;
        }
        if (eAttr == E_QZ_AUDIO_ATTR_START_DETECTION) {
            QZ_U8 go;
            std::memcpy(&go, pValue, 1);
            if (go) d.detect_done_ms = qzsim::now_ms() + kDetectMs;
            d.attrs[eAttr] = go;
            return QZ_OK;
        }
        uint32_t v;
        std::memcpy(&v, pValue, 4);
        d.attrs[eAttr] = v;
        return QZ_OK;
    });
}

}  // extern "C"
