// Model of the injection player: a path has a transport-stream player, a video and an audio
// elementary-stream player. Each takes buffers from its caller, and a pump plays them out at
// the stream's own pace (the PCR, the units' PTS, the audio's bit rate; scaled by fast and
// slow forward) into the decoders of its path, which it starts while it plays if their owner
// has not. After the end of stream has played out, the registered events follow on the
// module's callback thread, where the handler may stop and close its player.
#include "qz_injplay.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_pcm.h"
#include "av_feed.h"
#include "basic_module.h"
#include "es_parse.h"
#include "model_config.h"
#include "qz_audio.h"
#include "qz_video.h"
#include "ts.h"
#include "video_model.h"

namespace {

using qzsim::Module;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPaths = 2;
constexpr uint32_t kKinds = 3;  // transport stream, video ES, audio ES
constexpr uint32_t kPlayers = kPaths * kKinds;
constexpr double kFallbackAudioBytesPerSecond = 24000;  // audio whose rate its bytes do not tell
constexpr double kFallbackFrameSeconds = 0.04;           // video units without a PTS
constexpr uint64_t kLastPictureWaitMs = 1000;             // for the pictures after the end
constexpr uint64_t kLastSoundWaitMs = 7000;               // for the sound after the end (its output holds 5.5 s)

struct EsUnit {
    Bytes data;
    bool has_pts = false;
    uint64_t pts = 0;
};
constexpr size_t kQueueChunks = 4;               // buffers the player holds at most
constexpr size_t kMaxChunk = 1024 * 1024;
constexpr double kFallbackBytesPerSecond = 1572864;  // a stream without PCR

struct Player {
    uint32_t index = 0;
    uint32_t path = 0;
    uint32_t type = 0;  // 0 TS, 3 video ES, 4 audio ES
    QZ_U16 vpid = QZ_INVALID_PID, apid = QZ_INVALID_PID;
    QZ_U32 vcodec = 0, acodec = 0;
    QZ_U32 mask = 0;
    QZ_INJPLAY_Callback_pfn callback = nullptr;
    QZ_HANDLE handle = QZ_INVALID_HANDLE;  // the handle events name

    std::mutex mu;
    bool started = false, paused = false, step = false;
    double pace = 1.0;
    Bytes staging;
    std::deque<Bytes> queue;
    size_t front_at = 0;  // played bytes of queue.front()
    bool eos = false, done = false;
    // Pacing: the stream time (s) that the play clock has reached, and the PCR it starts from.
    double clock = 0;
    bool have_pcr = false;
    uint64_t first_pcr = 0;
    double stream_time = 0;
    uint64_t last_tick_ms = 0;
    uint32_t pictures = 0, bytes = 0, audio_units = 0;
    QZ_U32 packet_size = qzts::kPacket;
    bool step_done = false;  // a step's picture has been shown
    Bytes vpes, apes;
    // Elementary-stream players: the units written and not played, and the pacing.
    std::deque<EsUnit> es;
    size_t es_bytes = 0, es_front_at = 0;
    bool es_based = false;
    uint64_t es_base_pts = 0;
    double es_base_clock = 0, es_next_due = 0;
    double audio_budget = 0, audio_bps = 0;
    int8_t pcm_channels = 0, pcm_bits = 0;
    int32_t pcm_rate = 0;
    bool drove_video = false, drove_audio = false;
    int video_cc = -1;        // the video PID's last continuity counter
    bool start_done = false;  // START_DONE was posted
    uint32_t decoded_base = 0;  // the path decoder's picture count when the play started
    uint64_t done_ms = 0;       // when the end of stream had played out
    bool video_decided = false, audio_decided = false;  // the playback-done events were decided
    uint32_t decode_errors = 0;  // errors seen, not yet posted
    QZ_U16 pcr_pid = QZ_INVALID_PID;
    QZ_U8 low_delay = 0;
    qzsim::Worker pump;
};

bool is_es(const Player& p) { return p.type != 0; }
uint32_t kind_of(uint32_t type) { return type == 0 ? 0 : type == 3 ? 1 : 2; }

// A PES packet around an elementary-stream unit, so that the decoders take it as they take
// the demultiplexer's.
Bytes wrap_pes(bool video, const uint8_t* data, size_t len, bool has_pts, uint64_t pts) {
    Bytes pes = {0, 0, 1, static_cast<uint8_t>(video ? 0xE0 : 0xC0), 0, 0, 0x80,
                 static_cast<uint8_t>(has_pts ? 0x80 : 0), static_cast<uint8_t>(has_pts ? 5 : 0)};
    if (has_pts) {
        pts &= 0x1FFFFFFFFull;
        pes.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
        pes.push_back(static_cast<uint8_t>(pts >> 22));
        pes.push_back(static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)));
        pes.push_back(static_cast<uint8_t>(pts >> 7));
        pes.push_back(static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)));
    }
    const size_t after = pes.size() - 6 + len;
    if (after <= 0xFFFF) {  // a longer video unit leaves the length 0 (unbounded)
        pes[4] = static_cast<uint8_t>(after >> 8);
        pes[5] = static_cast<uint8_t>(after);
    }
    pes.insert(pes.end(), data, data + len);
    return pes;
}

// The byte rate of audio data: from its first MPEG audio or AC-3 frame, else the PCM format.
double audio_rate(const Player& p, const uint8_t* d, size_t n) {
    if (p.pcm_rate > 0 && p.pcm_channels > 0 && p.pcm_bits > 0)
        return static_cast<double>(p.pcm_rate) * p.pcm_channels * ((p.pcm_bits + 7) / 8);
    for (size_t i = 0; i + 8 <= n && i < 8192; ++i) {
        qzsim::es::AudioFrame f;
        if (d[i] == 0xFF && (d[i + 1] & 0xE0) == 0xE0 && qzsim::es::mpa_parse_frame(d + i, n - i, &f) && f.bitrate_kbps)
            return f.bitrate_kbps * 125.0;
        if (d[i] == 0x0B && d[i + 1] == 0x77 && qzsim::es::ac3_parse_frame(d + i, n - i, &f) && f.bitrate_kbps)
            return f.bitrate_kbps * 125.0;
    }
    return kFallbackAudioBytesPerSecond;
}

// LPCM audio written without its 4-byte header (the injection demo strips it) plays with a
// header made anew from the wave format of the codec data, as the decoder reads it on every
// packet. Empty unless the player is an LPCM one with a format the header can express.
Bytes lpcm_header(const Player& p, size_t payload) {
    if (p.type != 4 || p.acodec != E_QZ_AUDIO_CODEC_LPCM || p.pcm_rate <= 0) return {};
    static const uint8_t kChannelCode[9] = {0, 1, 3, 4, 6, 8, 9, 10, 11};  // by channel count
    const uint8_t rate = p.pcm_rate == 48000 ? 1 : p.pcm_rate == 96000 ? 4 : p.pcm_rate == 192000 ? 5 : 0;
    const uint8_t bits = p.pcm_bits == 16 ? 1 : p.pcm_bits == 20 ? 2 : p.pcm_bits == 24 ? 3 : 0;
    if (p.pcm_channels < 1 || p.pcm_channels > 8 || !rate || !bits) return {};
    return {static_cast<uint8_t>(payload >> 8), static_cast<uint8_t>(payload),
            static_cast<uint8_t>(kChannelCode[p.pcm_channels] << 4 | rate), static_cast<uint8_t>(bits << 6)};
}

// Bytes of one LPCM sample frame as the header's format stores it: channels padded to an even
// count, 16 bits in two bytes and 20 or 24 in three. 1 for anything else.
size_t lpcm_frame_bytes(const Player& p) {
    if (lpcm_header(p, 0).empty()) return 1;
    return static_cast<size_t>((p.pcm_channels + 1) / 2 * 2) * (p.pcm_bits == 16 ? 2 : 3);
}

struct InjplayModel {
    qzmodel::BasicModule basic{Module::INJPLAY, sizeof(QZ_INJPLAY_InitParams_t)};
    qzsim::ObjectTable<Player> players{Module::INJPLAY, kPlayers};
};

InjplayModel& model() {
    static auto* m = new InjplayModel;  // immortal: the pumps may outlive main
    return *m;
}

#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::INJPLAY, fn, args, r); } while (0)

struct Unit {
    qzsim::av::Kind kind;
    Bytes pes;
};

// One packet of the played stream; complete PES packets go to `out`. Under p.mu.
void play_packet(Player& p, const uint8_t* pkt, std::vector<Unit>& out) {
    uint16_t pid = qzts::pid(pkt);
    uint64_t pcr;
    if (qzts::pcr(pkt, &pcr)) {
        if (!p.have_pcr) {
            p.have_pcr = true;
            p.first_pcr = pcr;
            p.clock = 0;
        }
        p.stream_time = pcr >= p.first_pcr ? static_cast<double>(pcr - p.first_pcr) / 27e6 : p.stream_time;
    }
    bool video = pid == p.vpid, audio = pid == p.apid;
    if ((!video && !audio) || !qzts::has_payload(pkt) || qzts::scrambling(pkt) != 0) return;
    size_t off = qzts::payload_offset(pkt);
    if (!off) return;
    if (video) {
        // A packet lost or out of order on the video PID is a decode error; a repeated
        // packet (the same counter) is allowed once by the standard and ignored.
        int cc = pkt[3] & 0x0F;
        if (p.video_cc >= 0 && cc != ((p.video_cc + 1) & 0x0F) && cc != p.video_cc) ++p.decode_errors;
        p.video_cc = cc;
        if (qzts::pusi(pkt) && (off + 3 > qzts::kPacket || pkt[off] != 0 || pkt[off + 1] != 0 || pkt[off + 2] != 1))
            ++p.decode_errors;  // a payload start that is no PES packet
    }
    Bytes& pes = video ? p.vpes : p.apes;
    auto kind = video ? qzsim::av::Kind::Video : qzsim::av::Kind::Audio;
    if (qzts::pusi(pkt)) {
        if (!pes.empty()) out.push_back({kind, std::move(pes)});
        pes.clear();
        if (video) {
            ++p.pictures;
            if (p.step) p.step_done = true;
            p.step = false;  // a step shows one picture
        } else {
            ++p.audio_units;
        }
    }
    if (qzts::pusi(pkt) || !pes.empty()) pes.insert(pes.end(), pkt + off, pkt + qzts::kPacket);
}

void finish_units(Player& p, std::vector<Unit>& out) {
    if (!p.vpes.empty()) out.push_back({qzsim::av::Kind::Video, std::move(p.vpes)});
    if (!p.apes.empty()) out.push_back({qzsim::av::Kind::Audio, std::move(p.apes)});
    p.vpes.clear();
    p.apes.clear();
}

// Elementary-stream units due by the play clock: video by its PTS (relative to the first),
// audio by its byte rate. Under p.mu.
void play_es(Player& p, double dt, std::vector<Unit>& out) {
    const bool video = p.type == 3;
    if (!video) p.audio_budget += dt * p.pace * (p.audio_bps > 0 ? p.audio_bps : kFallbackAudioBytesPerSecond);
    while (!p.es.empty()) {
        EsUnit& u = p.es.front();
        if (video) {
            double due = p.es_next_due;
            if (u.has_pts) {
                if (!p.es_based) {
                    p.es_based = true;
                    p.es_base_pts = u.pts;
                    p.es_base_clock = p.clock;
                }
                const int64_t ticks = static_cast<int64_t>(u.pts - p.es_base_pts);
                due = p.es_base_clock + static_cast<double>(ticks) / 90000.0;
            }
            if ((due > p.clock || p.paused) && !p.step) break;
            p.es_next_due = std::max(due, p.clock) + kFallbackFrameSeconds;
            out.push_back({qzsim::av::Kind::Video, wrap_pes(true, u.data.data(), u.data.size(), u.has_pts, u.pts)});
            ++p.pictures;
            if (p.step) p.step_done = true;
            p.step = false;
            p.bytes += static_cast<uint32_t>(u.data.size());
            p.es_bytes -= u.data.size();
            p.es.pop_front();
            continue;
        }
        if (p.paused) break;
        if (p.audio_bps <= 0) p.audio_bps = audio_rate(p, u.data.data(), u.data.size());
        const size_t left = u.data.size() - p.es_front_at;
        size_t take = std::min(left, static_cast<size_t>(std::max(0.0, p.audio_budget)));
        // LPCM goes in whole sample frames (a unit's tail as it is).
        if (take < left) take -= take % lpcm_frame_bytes(p);
        if (take == 0 && left > 0) break;
        if (take) {
            const uint8_t* data = u.data.data() + p.es_front_at;
            Bytes with_header = lpcm_header(p, take);
            if (!with_header.empty()) {
                with_header.insert(with_header.end(), data, data + take);
                out.push_back({qzsim::av::Kind::Audio, wrap_pes(false, with_header.data(), with_header.size(),
                                                                u.has_pts && p.es_front_at == 0, u.pts)});
            } else {
                out.push_back(
                    {qzsim::av::Kind::Audio, wrap_pes(false, data, take, u.has_pts && p.es_front_at == 0, u.pts)});
            }
            p.audio_budget -= static_cast<double>(take);
            p.es_front_at += take;
            p.bytes += static_cast<uint32_t>(take);
        }
        if (p.es_front_at < u.data.size()) break;
        ++p.audio_units;
        p.es_bytes -= u.data.size();
        p.es_front_at = 0;
        p.es.pop_front();
    }
    // Budget does not pile up while nothing is queued.
    if (p.es.empty()) p.audio_budget = std::min(p.audio_budget, p.audio_bps * 0.1);
}

// The decoders of the path play what a started player hands them; a decoder its application
// opens after the start is taken at the next tick.
void drive_decoders(Player& p) {
    bool want_video, want_audio;
    uint32_t path, vcodec, acodec;
    {
        std::lock_guard<std::mutex> g(p.mu);
        if (!p.started) return;
        want_video = !p.drove_video && p.type != 4 && p.vcodec && (p.type == 3 || p.vpid != QZ_INVALID_PID);
        want_audio = !p.drove_audio && p.type != 3 && p.acodec && (p.type == 4 || p.apid != QZ_INVALID_PID);
        path = p.path;
        vcodec = p.vcodec;
        acodec = p.acodec;
    }
    const bool v = want_video && qzsim::video::drive(path, vcodec);
    const bool a = want_audio && qzsim::audio::drive(path, acodec);
    std::lock_guard<std::mutex> g(p.mu);
    if (v) p.drove_video = true;
    if (a) p.drove_audio = true;
}

// Whether the path's decoder has decoded a picture since the player started (its count is
// reset when the decoder itself starts).
bool decoded_since_start(const Player& p) {
    const uint32_t n = qzsim::video::decoded_pictures(p.path);
    return n > p.decoded_base || (n < p.decoded_base && n > 0);
}

// One tick of the pump: plays what the clock allows.
void tick(const std::shared_ptr<Player>& sp) {
    Player& p = *sp;
    std::vector<Unit> units;
    bool fire = false, video_done = false, audio_done = false;
    drive_decoders(p);
    {
        std::lock_guard<std::mutex> g(p.mu);
        uint64_t now = qzsim::now_ms();
        double dt = p.last_tick_ms ? static_cast<double>(now - p.last_tick_ms) / 1000.0 : 0;
        p.last_tick_ms = now;
        if (!p.started || (p.paused && !p.step)) return;
        p.clock += dt * p.pace;
        double fallback_budget = dt * p.pace * kFallbackBytesPerSecond;
        size_t played = 0;
        if (is_es(p)) play_es(p, dt, units);
        while (!is_es(p) && !p.queue.empty()) {
            Bytes& c = p.queue.front();
            const size_t size = p.packet_size, lead = p.packet_size == 192 ? 4 : 0;
            if (p.front_at + size > c.size()) {
                // The buffers are one byte stream: a packet that runs on into the next buffer
                // waits for it, and its head goes before that buffer's bytes; at the end of the
                // stream an unfinished packet is dropped.
                if (p.queue.size() == 1 && !p.eos) break;
                Bytes head(c.begin() + static_cast<std::ptrdiff_t>(p.front_at), c.end());
                p.queue.pop_front();
                p.front_at = 0;
                if (!p.queue.empty()) p.queue.front().insert(p.queue.front().begin(), head.begin(), head.end());
                continue;
            }
            if (!p.step) {
                if (p.have_pcr && p.stream_time > p.clock) break;
                if (!p.have_pcr && played >= fallback_budget && played > 0) break;
            }
            if (p.paused && !p.step) break;
            const uint8_t* pkt = c.data() + p.front_at + lead;
            if (pkt[0] == qzts::kSync) play_packet(p, pkt, units);
            // A buffer out of step with the packets is played on from its next sync byte;
            // 192- and 204-byte packets play their 188 transport bytes.
            p.front_at += pkt[0] == qzts::kSync ? size : 1;
            played += qzts::kPacket;
            p.bytes += qzts::kPacket;
        }
        if (p.queue.empty() && p.es.empty() && p.eos && !p.done) {
            finish_units(p, units);
            p.done = true;
            p.done_ms = now;
        }
    }
    const uint32_t live = qzsim::video::live_path(p.path);
    for (const auto& u : units) qzsim::av::deliver_pes(live, u.kind, u.pes.data(), u.pes.size());
    uint32_t events = 0;
    {
        std::lock_guard<std::mutex> g(p.mu);
        if (p.decode_errors) {
            events |= E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR;
            p.decode_errors = 0;
        }
        const bool video_player = p.type == 3 || (p.type == 0 && p.vpid != QZ_INVALID_PID);
        if (!p.start_done && video_player && p.pictures > 0 && decoded_since_start(p)) {
            p.start_done = true;
            events |= E_QZ_INJPLAY_VIDEO_EVENT_START_DONE | E_QZ_INJPLAY_VIDEO_EVENT_FIRST_FRAME;
        }
        events &= p.mask;
        // The done events are those of the kinds the player plays (the elementary stream's
        // own, a transport stream's PIDs): none for a kind the stream lacks. Video handed to
        // the decoder is done once a picture of it was decoded and the decoder has taken in all
        // it was handed, the last picture too (both are given a moment); video that never
        // played (cleared away) has nothing to wait for. Audio is done once its decoder has
        // played what it was handed (bounded by what its output holds).
        if (p.done && !p.video_decided) {
            const bool wait = video_player && p.pictures > 0 &&
                              (!p.start_done || !qzsim::video::settle(p.path, 0)) &&
                              qzsim::now_ms() - p.done_ms < kLastPictureWaitMs;
            if (!wait) {
                p.video_decided = fire = true;
                video_done = video_player && (p.start_done || p.pictures == 0);
            }
        }
        if (p.done && !p.audio_decided) {
            const bool audio_player = p.type == 4 || (p.type == 0 && p.apid != QZ_INVALID_PID);
            const bool wait = audio_player && p.drove_audio && !qzsim::audio::played_out(p.path) &&
                              qzsim::now_ms() - p.done_ms < kLastSoundWaitMs;
            if (!wait) {
                p.audio_decided = fire = true;
                audio_done = audio_player;
            }
        }
    }
    if (events && p.callback) {
        QZ_INJPLAY_Callback_pfn cb = p.callback;
        QZ_HANDLE h = p.handle;
        qzsim::post_callback(Module::INJPLAY, p.index, [cb, h, events] {
            for (QZ_U32 e : {E_QZ_INJPLAY_VIDEO_EVENT_START_DONE, E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR,
                             E_QZ_INJPLAY_VIDEO_EVENT_FIRST_FRAME})
                if (events & e) cb(h, e);
        });
    }
    if (fire && p.callback) {
        QZ_INJPLAY_Callback_pfn cb = p.callback;
        QZ_HANDLE h = p.handle;
        QZ_U32 mask = p.mask;
        const bool v = video_done, a = audio_done;
        qzsim::post_callback(Module::INJPLAY, p.index, [cb, h, mask, v, a] {
            if (v && (mask & E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE)) cb(h, E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE);
            if (a && (mask & E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE)) cb(h, E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE);
        });
    }
}

template <class F>
QZ_RESULT on_player(const char* fn, QZ_HANDLE h, const std::string& args, F&& f) {
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Player> p;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if ((p = model().players.lookup(h, &r))) r = f(*p, p);
    TRACE(fn, qzsim::fmt("0x%x", h) + args, r);
    return r;
}

// Stops the pump and the callbacks of a player; from its own callback it does not wait for
// itself.
void halt(const std::shared_ptr<Player>& p) {
    bool video, audio;
    {
        std::lock_guard<std::mutex> g(p->mu);
        p->started = false;
    }
    p->pump.stop();
    qzsim::quiesce_callbacks(Module::INJPLAY, p->index);
    {
        // Read after the pump has stopped: its last tick may have taken a decoder.
        std::lock_guard<std::mutex> g(p->mu);
        video = p->drove_video;
        audio = p->drove_audio;
        p->drove_video = p->drove_audio = false;
    }
    if (video) qzsim::video::release(p->path);
    if (audio) qzsim::audio::release(p->path);
}

}  // namespace

extern "C" {

QZ_RESULT QZ_INJPLAY_Init(const QZ_INJPLAY_InitParams_t* pstInitParams) {
    return model().basic.init(__func__, pstInitParams);
}

QZ_RESULT QZ_INJPLAY_DeInit(void) {
    return model().basic.deinit(__func__, [] {
        for (uint32_t i = 0; i < kPlayers; ++i)
            if (auto p = model().players.at(i)) halt(p);
        model().players.clear();
    });
}

QZ_RESULT QZ_INJPLAY_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return model().basic.set_debug(__func__, eCmd, u32Value); }

QZ_RESULT QZ_INJPLAY_Open(const QZ_INJPLAY_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !out || (p->u16SizeofStructure != 0 && p->u16SizeofStructure != sizeof *p)) r = QZ_ERR_INVALID_PARAMETER;
    else if (p->u32Path >= kPaths) r = QZ_ERR_INVALID_PARAMETER;
    else if (p->eStreamType != 0 && p->eStreamType != 3 && p->eStreamType != 4) r = QZ_ERR_NOT_SUPPORT;
    if (r == QZ_OK) {
        auto pl = std::make_shared<Player>();
        pl->path = p->u32Path;
        pl->type = p->eStreamType;
        pl->index = p->u32Path * kKinds + kind_of(p->eStreamType);
        r = model().players.open(pl->index, pl, out);
        if (r == QZ_OK) pl->handle = *out;
    }
    TRACE(__func__, p ? qzsim::fmt("path %u, type %u", p->u32Path, p->eStreamType) : "null", r);
    return r;
}

QZ_RESULT QZ_INJPLAY_Close(QZ_HANDLE h) {
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Player> last;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else r = model().players.close(h, &last);
    if (last) halt(last);
    TRACE(__func__, qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_INJPLAY_SetVideoCodecData(QZ_HANDLE h, const QZ_INJPLAY_VideoCodecData_t* d) {
    if (!d) return QZ_ERR_INVALID_PARAMETER;
    return on_player(__func__, h, qzsim::fmt(", codec %u, pid 0x%x", d->eCodec, d->u16Pid), [d](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        if (p.type == 4) return QZ_ERR_NOT_SUPPORT;
        if (p.type == 3) {  // an elementary stream has no PID or packets
            p.vcodec = d->eCodec;
            return QZ_OK;
        }
        if (d->u8PacketSize != 188 && d->u8PacketSize != 192 && d->u8PacketSize != 204) return QZ_ERR_NOT_SUPPORT;
        p.packet_size = d->u8PacketSize;
        p.vcodec = d->eCodec;
        p.vpid = d->u16Pid;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_SetAudioCodecData(QZ_HANDLE h, const QZ_VOID* data) {
    if (!data) return QZ_ERR_INVALID_PARAMETER;
    const auto* d = static_cast<const QZ_INJPLAY_AudioCodecData_t*>(data);
    return on_player(__func__, h, qzsim::fmt(", codec %u, pid 0x%x", d->eCodec, d->u16Pid), [data, d](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        if (p.type == 3) return QZ_ERR_NOT_SUPPORT;
        if (p.type == 4) {
            const auto* e = static_cast<const QZ_INJPLAY_EsAudioCodecData_t*>(data);
            p.acodec = e->eCodec;
            p.pcm_channels = e->bLpcm ? e->s8Channels : 0;
            p.pcm_rate = e->bLpcm ? e->s32SampleRate : 0;
            p.pcm_bits = e->bLpcm ? e->s8BitsPerSample : 0;
            p.audio_bps = 0;  // found anew from the format or the data
            return QZ_OK;
        }
        if (d->u8PacketSize != 188 && d->u8PacketSize != 192 && d->u8PacketSize != 204) return QZ_ERR_NOT_SUPPORT;
        p.packet_size = d->u8PacketSize;
        p.acodec = d->eCodec;
        p.apid = d->u16Pid;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_RegisterCallback(QZ_HANDLE h, const QZ_INJPLAY_CallbackParams_t* c) {
    if (!c) return QZ_ERR_INVALID_PARAMETER;
    return on_player(__func__, h, qzsim::fmt(", mask 0x%x", c->u32EventMask), [c](Player& p, auto&) {
        if (!c->pfnCallback) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(p.mu);
        // Registrations add their events; the latest function is the one called.
        p.mask |= c->u32EventMask;
        p.callback = c->pfnCallback;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_Start(QZ_HANDLE h) {
    return on_player(__func__, h, "", [](Player& p, const std::shared_ptr<Player>& sp) {
        {
            std::lock_guard<std::mutex> g(p.mu);
            if (p.started) return QZ_OK;
            p.started = true;
            p.last_tick_ms = 0;
            p.decoded_base = qzsim::video::decoded_pictures(p.path);
        }
        drive_decoders(p);
        std::weak_ptr<Player> w = sp;
        p.pump.start("INJPLAY pump", [w](qzsim::Worker& wk) {
            while (wk.wait_for(5)) {
                auto pl = w.lock();
                if (!pl) return;
                tick(pl);
            }
        });
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_Stop(QZ_HANDLE h) {
    return on_player(__func__, h, "", [](Player&, const std::shared_ptr<Player>& sp) {
        halt(sp);
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_Pause(QZ_HANDLE h) {
    return on_player(__func__, h, "", [](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        p.paused = true;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_Resume(QZ_HANDLE h) {
    return on_player(__func__, h, "", [](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        p.paused = false;
        p.pace = 1.0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_FastForward(QZ_HANDLE h, QZ_U32 level) {
    return on_player(__func__, h, qzsim::fmt(", %u", level), [](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        p.paused = false;
        p.pace = 2.0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_SlowForward(QZ_HANDLE h, QZ_U32 level) {
    return on_player(__func__, h, qzsim::fmt(", %u", level), [level](Player& p, auto&) {
        if (level < 1 || level > 4) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(p.mu);
        p.paused = false;
        p.pace = 1.0 / (level + 1);
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_Clear(QZ_HANDLE h, QZ_U32 flag) {
    return on_player(__func__, h, qzsim::fmt(", %u", flag), [](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        p.queue.clear();
        p.front_at = 0;
        p.vpes.clear();
        p.apes.clear();
        p.es.clear();
        p.es_bytes = p.es_front_at = 0;
        p.es_based = false;
        p.have_pcr = false;  // the next data sets the clock anew
        // An end of stream already given stays: nothing else would end the playback.
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_StepDisp(QZ_HANDLE h) {
    return on_player(__func__, h, "", [](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        p.step = true;
        p.step_done = false;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_QueryFreeBuffer(QZ_HANDLE h, QZ_INJPLAY_BufferInfo_t* b) {
    if (!b) return QZ_ERR_INVALID_PARAMETER;
    return on_player(__func__, h, qzsim::fmt(", %u", b->u32Size), [b](Player& p, auto&) {
        const size_t es_cap = qzmodel::cfg_u32("/inject/es_buffer_bytes", 1024 * 1024);
        if (b->u32Size == 0 || b->u32Size > (is_es(p) ? es_cap : kMaxChunk)) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(p.mu);
        if (is_es(p) ? p.es_bytes + b->u32Size > es_cap : p.queue.size() >= kQueueChunks) {
            b->pu8Buffer = nullptr;
            b->u32Size = 0;
            return QZ_OK;
        }
        p.staging.resize(b->u32Size);
        b->pu8Buffer = p.staging.data();
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_WriteBufferComplete(QZ_HANDLE h, const QZ_INJPLAY_BufferInfo_t* b) {
    if (!b) return QZ_ERR_INVALID_PARAMETER;
    return on_player(__func__, h, qzsim::fmt(", %u bytes, eos %u", b->u32Size, b->bEos), [b](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        if (b->u32Size > p.staging.size()) return QZ_ERR_INVALID_PARAMETER;
        if (b->u32Size && is_es(p)) {
            EsUnit u;
            u.data.assign(p.staging.begin(), p.staging.begin() + b->u32Size);
            u.has_pts = !(b->au32Pts[0] == QZ_INJPLAY_PTS_NONE && b->au32Pts[1] == QZ_INJPLAY_PTS_NONE);
            u.pts = static_cast<uint64_t>(b->au32Pts[1]) << 32 | b->au32Pts[0];
            p.es_bytes += u.data.size();
            p.es.push_back(std::move(u));
        } else if (b->u32Size) {
            p.queue.emplace_back(p.staging.begin(), p.staging.begin() + b->u32Size);
        }
        if (b->bEos) p.eos = true;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_GetAttr(QZ_HANDLE h, QZ_U32 attr, QZ_VOID* value) {
    if (!value) return QZ_ERR_INVALID_PARAMETER;
    return on_player(__func__, h, qzsim::fmt(", %u", attr), [attr, value](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        switch (attr) {
            case E_QZ_INJPLAY_ATTR_STEP_READY:
                *static_cast<QZ_U8*>(value) = (p.started && !p.paused) || p.step_done;
                return QZ_OK;
            case E_QZ_INJPLAY_ATTR_AUDIO_INFO: {
                auto* a = static_cast<QZ_INJPLAY_AudioInfo_t*>(value);
                *a = QZ_INJPLAY_AudioInfo_t{};
                a->u16SizeofStructure = sizeof *a;
                a->u16Pid = p.apid;
                a->eCodec = p.acodec;
                a->u32Units = p.audio_units;
                return QZ_OK;
            }
            case E_QZ_INJPLAY_ATTR_VIDEO_INFO: {
                auto* v = static_cast<QZ_INJPLAY_VideoInfo_t*>(value);
                *v = QZ_INJPLAY_VideoInfo_t{};
                v->u16SizeofStructure = sizeof *v;
                v->u16Pid = p.vpid;
                v->eCodec = p.vcodec;
                v->u32Pictures = p.pictures;
                return QZ_OK;
            }
            case E_QZ_INJPLAY_ATTR_STC:
                *static_cast<QZ_U64*>(value) = static_cast<QZ_U64>(p.stream_time * 90000.0);
                return QZ_OK;
            case E_QZ_INJPLAY_ATTR_PICTURES: *static_cast<QZ_U32*>(value) = p.pictures; return QZ_OK;
            case E_QZ_INJPLAY_ATTR_BYTES: *static_cast<QZ_U32*>(value) = p.bytes; return QZ_OK;
            default: return QZ_ERR_NOT_SUPPORT;
        }
    });
}

QZ_RESULT QZ_INJPLAY_GetCaps(QZ_INJPLAY_Caps_t* c) {
    QZ_RESULT r = QZ_OK;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!c || (c->u16SizeofStructure != 0 && c->u16SizeofStructure != sizeof *c)) r = QZ_ERR_INVALID_PARAMETER;
    else {
        const uint32_t es = qzmodel::cfg_u32("/inject/es_buffer_bytes", 1024 * 1024);
        c->u32TsBufferSize = static_cast<QZ_U32>(kMaxChunk);
        c->u32VpesBufferSize = es;
        c->u32ApesBufferSize = es;
        c->u32VesBufferSize = es;
        c->u32PesBufferSize = es;
    }
    TRACE(__func__, "", r);
    return r;
}

QZ_RESULT QZ_INJPLAY_DupHandle(QZ_HANDLE h, QZ_U8 bStrongRef, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!out) r = QZ_ERR_INVALID_PARAMETER;
    else r = model().players.dup(h, out);
    TRACE(__func__, qzsim::fmt("0x%x, %u", h, bStrongRef), r);
    return r;
}

QZ_RESULT QZ_INJPLAY_UnRegisterCallback(QZ_HANDLE h, QZ_U32 flags) {
    return on_player(__func__, h, qzsim::fmt(", 0x%x", flags), [flags](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        p.mask &= ~flags;
        if (!p.mask) p.callback = nullptr;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_FastBackward(QZ_HANDLE h, QZ_U32 level) {
    return on_player(__func__, h, qzsim::fmt(", %u", level), [](Player&, auto&) { return QZ_ERR_NOT_SUPPORT; });
}

QZ_RESULT QZ_INJPLAY_Seek(QZ_HANDLE h) {
    return on_player(__func__, h, "", [](Player&, auto&) { return QZ_ERR_NOT_SUPPORT; });
}

QZ_RESULT QZ_INJPLAY_GetPlaybackState(QZ_HANDLE h, QZ_U32* state) {
    if (!state) return QZ_ERR_INVALID_PARAMETER;
    return on_player(__func__, h, "", [state](Player& p, auto&) {
        std::lock_guard<std::mutex> g(p.mu);
        if (!p.started) *state = E_QZ_INJPLAY_STATE_STOP;
        else if (p.paused) *state = E_QZ_INJPLAY_STATE_PAUSE;
        else if (p.pace > 1.0) *state = E_QZ_INJPLAY_STATE_FAST_FORWARD;
        else if (p.pace < 1.0) *state = E_QZ_INJPLAY_STATE_SLOW_FORWARD;
        else *state = E_QZ_INJPLAY_STATE_PLAY;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJPLAY_SetAttr(QZ_HANDLE h, QZ_U32 attr, QZ_VOID* value) {
    return on_player(__func__, h, qzsim::fmt(", %u", attr), [attr, value](Player& p, auto&) {
        if (attr != E_QZ_INJPLAY_ATTR_PCR && attr != E_QZ_INJPLAY_ATTR_LOW_DELAY) return QZ_ERR_NOT_SUPPORT;
        if (!value) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(p.mu);
        if (attr == E_QZ_INJPLAY_ATTR_PCR) {
            QZ_INJPLAY_PcrParams_t pcr;
            std::memcpy(&pcr, value, sizeof pcr);
            if (pcr.u16PcrPid > QZ_INVALID_PID) return QZ_ERR_INVALID_PARAMETER;
            p.pcr_pid = pcr.u16PcrPid;
        } else {
            p.low_delay = *static_cast<const QZ_U8*>(value) ? 1 : 0;
        }
        return QZ_OK;
    });
}

}  // extern "C"
