// Model of the media-codec coprocessor: the other side of the media player's mailbox. It
// takes the shared block, checks it against the memory map, demultiplexes the player's file
// with libavformat through an I/O context whose every byte comes through the player's file
// service (FILE_READ / FILE_SEEK / FILE_SIZE into the bitstream area), tells the player the
// audio codec it found, feeds the video to decoder 0 (opened for memory streams) and decodes
// the audio (libavcodec) for the audio decoder without an input, both at the stream's own
// pace; audio it cannot decode leaves the play to the video. Every answer it waits for has a
// time limit (quvane.answer_timeout_ms); a wrong or missing one ends the decoding with
// DECODE_ERROR.
#include "quvane.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "audio_pcm.h"
#include "av_feed.h"
#include "qz_audio.h"
#include "qz_video.h"
#include "qzsim/qzsim.h"
#include "quvane_msg.h"
#include "video_model.h"
#include "vmbx.h"

namespace {

using namespace quvane;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t le32_at(const uint8_t* block, uint32_t off) {
    uint32_t v;
    std::memcpy(&v, block + off, 4);
    return v;
}

void trace_note(const std::string& what) {
    if (qzsim::trace_enabled()) qzsim::trace(qzsim::Module::KESTRA, "coprocessor", what, 0);
}

// What the coprocessor tells the player about the audio: the codec type word, and for PCM and
// ADPCM the parameters of AUDIO_OPEN.
struct AudioFound {
    uint32_t type = 0;  // 0: no audio
    uint32_t sample_rate = 0, channels = 0, bits = 0, block_align = 0;
};

AudioFound audio_type(const AVCodecParameters* cp) {
    AudioFound a;
    if (!cp) return a;
    a.sample_rate = static_cast<uint32_t>(cp->sample_rate);
    a.channels = static_cast<uint32_t>(cp->ch_layout.nb_channels);
    a.bits = static_cast<uint32_t>(cp->bits_per_coded_sample);
    a.block_align = static_cast<uint32_t>(cp->block_align);
    switch (cp->codec_id) {
        case AV_CODEC_ID_MP2: a.type = 0x2000040; break;
        case AV_CODEC_ID_MP3: a.type = 0x2000041; break;
        case AV_CODEC_ID_COOK: a.type = 0x2000080; break;
        case AV_CODEC_ID_AC3: a.type = 0x2000100; break;
        case AV_CODEC_ID_EAC3: a.type = 0x2000101; break;
        case AV_CODEC_ID_AAC: a.type = 0x2000200; break;
        case AV_CODEC_ID_AAC_LATM: a.type = 0x2000201; break;
        case AV_CODEC_ID_PCM_S16LE: a.type = 0x2000400; break;
        case AV_CODEC_ID_PCM_S16BE: a.type = 0x2000401; break;
        case AV_CODEC_ID_PCM_S24LE: a.type = 0x2000402; break;
        case AV_CODEC_ID_PCM_U8: a.type = 0x2000403; break;
        case AV_CODEC_ID_PCM_S32LE: a.type = 0x2000404; break;
        case AV_CODEC_ID_PCM_ALAW: a.type = 0x2000405; break;
        case AV_CODEC_ID_PCM_MULAW: a.type = 0x2000406; break;
        case AV_CODEC_ID_ADPCM_MS: a.type = 0x2000801; break;
        case AV_CODEC_ID_ADPCM_IMA_WAV: a.type = 0x2000802; break;
        case AV_CODEC_ID_WMAV1: a.type = 0x2001000; break;
        case AV_CODEC_ID_WMAV2: a.type = 0x2001001; break;
        case AV_CODEC_ID_WMAPRO: a.type = 0x2001002; break;
        case AV_CODEC_ID_DTS: a.type = 0x2002000; break;
        case AV_CODEC_ID_FLAC: a.type = 0x2004000; break;
        case AV_CODEC_ID_VORBIS: a.type = 0x2008000; break;
        case AV_CODEC_ID_AMR_NB: a.type = 0x2020000; break;
        case AV_CODEC_ID_AMR_WB: a.type = 0x2040000; break;
        default: a.type = 0x2FFFFFF; break;  // a codec the player does not know
    }
    return a;
}

uint32_t video_codec(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_MPEG2VIDEO: return E_QZ_VIDEO_CODEC_MPEG2;
        case AV_CODEC_ID_H264: return E_QZ_VIDEO_CODEC_H264;
        case AV_CODEC_ID_HEVC: return E_QZ_VIDEO_CODEC_HEVC;
        default: return 0;
    }
}

class Coprocessor {
public:
    std::atomic<bool> stop{false};

    void run() {
        qzsim::block_console_signals();
        timeout_ms_ = qzsim::board_value<uint32_t>("/quvane/answer_timeout_ms");
        if (!play()) send(DECODE_ERROR, {});
        release();
    }

    void wake() {
        {
            std::lock_guard<std::mutex> g(mu_);
        }
        cv_.notify_all();
        kestra::vmbx::remote_wake();
    }

private:
    uint32_t timeout_ms_ = 2000;
    uint8_t* share_ = nullptr;
    uint8_t* bitstream_ = nullptr;
    QZ_PHY bitstream_pa_ = 0;
    uint32_t bitstream_size_ = 0;
    uint8_t tag_ = 0;
    bool playing_ = false;  // reads are non-blocking once the player was told PLAY
    bool force_end_ = false;
    int64_t pos_ = 0;
    std::mutex mu_;
    std::condition_variable cv_;
    AVFormatContext* fmt_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVBSFContext* bsf_ = nullptr;
    AVCodecContext* adec_ = nullptr;  // the file's audio, when the player was told of it

    bool send(uint8_t index, std::initializer_list<uint8_t> params) {
        ZDrv_VMBX_Msg_t m{};
        m.u32Role = 1;
        m.u8Class = kClassMain;
        m.u8Index = index;
        m.u8ParamCount = static_cast<uint8_t>(params.size());
        std::copy(params.begin(), params.end(), m.au8Param);
        return send(m);
    }

    // The player drains its queue every millisecond; a full queue is waited out.
    bool send(const ZDrv_VMBX_Msg_t& m) {
        uint64_t until = qzsim::now_ms() + timeout_ms_;
        for (;;) {
            int r = kestra::vmbx::remote_send(m);
            if (r == ZDRV_VMBX_OK) return true;
            if (stop.load() || qzsim::now_ms() >= until) return false;
            std::unique_lock<std::mutex> g(mu_);
            cv_.wait_for(g, std::chrono::milliseconds(2), [this] { return stop.load(); });
        }
    }

    // The next message of the player that `match` accepts; others are taken note of
    // (FILE_FORCE_END) or dropped. False when none came in time.
    // `forever`: a message the player sends of itself (not an answer) is waited for until stopped.
    template <class Match>
    bool await(Match match, ZDrv_VMBX_Msg_t* out, bool forever = false) {
        uint64_t until = forever ? UINT64_MAX : qzsim::now_ms() + timeout_ms_;
        for (;;) {
            uint64_t now = qzsim::now_ms();
            if (now >= until || stop.load()) break;
            ZDrv_VMBX_Msg_t m;
            const uint64_t wait = std::min<uint64_t>(until - now, 1000);
            if (!kestra::vmbx::remote_recv(&m, static_cast<uint32_t>(wait), stop)) continue;
            if (m.u8Index == FILE_FORCE_END) {
                force_end_ = true;
                continue;
            }
            if (m.u8ParamCount <= ZDRV_VMBX_MAX_PARAMS && match(m)) {
                *out = m;
                return true;
            }
            trace_note("unexpected " + kestra::vmbx::describe(m));
        }
        if (!stop.load()) trace_note("no answer in time");
        return false;
    }

    bool await_index(uint8_t index, ZDrv_VMBX_Msg_t* out, bool forever = false) {
        return await([index](const ZDrv_VMBX_Msg_t& m) { return m.u8Index == index; }, out, forever);
    }

    bool await_reply(uint8_t code, ZDrv_VMBX_Msg_t* out) {
        return await([code](const ZDrv_VMBX_Msg_t& m) {
            return m.u8Class == kClassMain && m.u8Index == REPLY && m.u8ParamCount >= 1 && m.au8Param[0] == code;
        }, out);
    }

    // ------------------------------------------------------------ the shared block
    // An address as the player wrote it, with the interface-1 marks taken off.
    static bool same_area(uint32_t written, QZ_PHY phy, uint32_t interval) {
        return written == phy || written == (phy | 0x80000000u) || (interval && written == (phy | interval));
    }

    bool check_area(const char* name, uint32_t off, uint32_t interval, uint32_t skip = 0) {
        qzsim::MemArea a;
        if (!qzsim::mem_area(name, &a)) {
            trace_note(std::string("no area ") + name);
            return false;
        }
        uint32_t addr = le32_at(share_, off), size = le32_at(share_, off + 4);
        if (!same_area(addr, a.phy + skip, interval) || size != a.size - skip) {
            trace_note(qzsim::fmt("shared block 0x%x: 0x%x, 0x%x for %s", off, addr, size, name));
            return false;
        }
        return true;
    }

    bool take_share(QZ_PHY pa) {
        share_ = static_cast<uint8_t*>(qzsim::phys_range_to_virt(pa, kShareSize));
        if (!share_) {
            trace_note(qzsim::fmt("shared block 0x%x outside the memory map", pa));
            return false;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (le32_at(share_, 0) != kShareMagicHead || le32_at(share_, 0xFFC) != kShareMagicTail) {
            trace_note("shared block without its magic words");
            return false;
        }
        uint32_t interval = qzsim::board_value<uint32_t>("/sys/mif_interval");
        bool ok = check_area("E_MMAP_ID_QUVANE_DATA", 0xC4, interval, 0x11000) &&
                  check_area("E_MMAP_ID_QUVANE_BITSTREAM", 0xCC, interval) &&
                  check_area("E_MMAP_ID_VDEC_CPU", 0xE8, interval) &&
                  check_area("E_MMAP_ID_DMX_SECBUF", 0xF8, interval) &&
                  check_area("E_MMAP_ID_VDEC_BITSTREAM", 0x100, interval) &&
                  check_area("E_MMAP_ID_VDEC_BITSTREAM", 0x118, interval) &&
                  check_area("E_MMAP_ID_QUVANE_BITSTREAM_EXT", 0x12C, interval);
        qzsim::MemArea sd;
        if (ok && qzsim::mem_area("E_MMAP_ID_VDEC_FRAMEBUFFER_SD", &sd)) ok = check_area("E_MMAP_ID_VDEC_FRAMEBUFFER_SD", 0x110, interval);
        else if (ok) ok = le32_at(share_, 0x110) == 0x80000000u && le32_at(share_, 0x114) == 0;
        if (!ok) return false;
        qzsim::MemArea bs;
        qzsim::mem_area("E_MMAP_ID_QUVANE_BITSTREAM", &bs);
        bitstream_pa_ = bs.phy;
        bitstream_size_ = bs.size;
        bitstream_ = static_cast<uint8_t*>(qzsim::phys_range_to_virt(bs.phy, bs.size));
        return bitstream_ != nullptr;
    }

    // ------------------------------------------------------------ the file service
    int read(uint8_t* buf, int size) {
        if (size <= 0) return AVERROR(EINVAL);
        uint32_t len = std::min<uint32_t>(static_cast<uint32_t>(size), bitstream_size_);
        uint8_t tag = ++tag_;
        ZDrv_VMBX_Msg_t m{};
        uint8_t p[9];
        put_be32(p, bitstream_pa_);
        put_be32(p + 4, len);
        p[8] = tag;
        uint32_t not_read;
        if (playing_) {
            if (!send(FILE_READ_NONBLOCKING, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]})) return AVERROR(EIO);
            if (!await([tag](const ZDrv_VMBX_Msg_t& r) {
                    return r.u8Index == FILE_READ_NONBLOCKING_DONE && r.u8ParamCount >= 5 && r.au8Param[4] == tag;
                }, &m))
                return AVERROR(EIO);
            not_read = be32(m.au8Param);
        } else {
            if (!send(FILE_READ, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]})) return AVERROR(EIO);
            if (!await([tag](const ZDrv_VMBX_Msg_t& r) {
                    return r.u8Class == kClassMain && r.u8Index == REPLY && r.u8ParamCount >= 6 &&
                           r.au8Param[0] == FILE_READ && r.au8Param[5] == tag;
                }, &m))
                return AVERROR(EIO);
            not_read = be32(m.au8Param + 1);
        }
        if (not_read > len) return AVERROR(EIO);
        uint32_t got = len - not_read;
        if (got == 0) return AVERROR_EOF;
        std::atomic_thread_fence(std::memory_order_acquire);
        std::memcpy(buf, bitstream_, got);
        pos_ += got;
        return static_cast<int>(got);
    }

    int64_t seek(int64_t off, int whence) {
        if (whence & AVSEEK_SIZE) {
            ZDrv_VMBX_Msg_t m;
            if (!send(FILE_SIZE, {}) || !await_reply(FILE_SIZE, &m)) return -1;
            if (m.u8ParamCount < 9) return -1;
            uint64_t size = 0;
            for (int i = 1; i <= 8; ++i) size = size << 8 | m.au8Param[i];
            return size == ~uint64_t(0) ? -1 : static_cast<int64_t>(size);  // all ones: not known
        }
        whence &= ~AVSEEK_FORCE;
        int64_t to = whence == SEEK_SET ? off : whence == SEEK_CUR ? pos_ + off : -1;
        if (to < 0) return -1;
        uint8_t tag = ++tag_;
        uint8_t p[9];
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(static_cast<uint64_t>(to) >> (56 - 8 * i));
        p[8] = tag;
        ZDrv_VMBX_Msg_t m;
        std::initializer_list<uint8_t> params = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]};
        if (playing_) {
            if (!send(FILE_SEEK_NONBLOCKING, params) ||
                !await([tag](const ZDrv_VMBX_Msg_t& r) {
                    return r.u8Index == FILE_SEEK_NONBLOCKING_DONE && r.u8ParamCount >= 1 && r.au8Param[0] == tag;
                }, &m))
                return -1;
        } else if (!send(FILE_SEEK, params) ||
                   !await([tag](const ZDrv_VMBX_Msg_t& r) {
                       return r.u8Class == kClassMain && r.u8Index == REPLY && r.u8ParamCount >= 2 &&
                              r.au8Param[0] == FILE_SEEK && r.au8Param[1] == tag;
                   }, &m)) {
            return -1;
        }
        pos_ = to;
        return to;
    }

    static int io_read(void* self, uint8_t* buf, int size) { return static_cast<Coprocessor*>(self)->read(buf, size); }
    static int64_t io_seek(void* self, int64_t off, int whence) {
        return static_cast<Coprocessor*>(self)->seek(off, whence);
    }

    // ------------------------------------------------------------ the media player
    bool start_up() {
        ZDrv_VMBX_Msg_t m;
        // The player's set-up takes what it takes; its answers then have their time limit.
        if (!await_index(SET_SHARE_MEMORY, &m, true) || m.u8ParamCount < 4) return false;
        if (!take_share(be32(m.au8Param))) return false;
        if (!await_index(STARTUP_PARAM, &m, true)) return false;
        if (!send(STATE, {STATE_INIT, 1})) return false;
        return await_index(INIT_ACK, &m);
    }

    bool open_file() {
        constexpr int kIoBuffer = 0x10000;
        auto* buf = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        if (!buf) return false;
        io_ = avio_alloc_context(buf, kIoBuffer, 0, this, io_read, nullptr, io_seek);
        if (!io_) {
            av_free(buf);
            return false;
        }
        fmt_ = avformat_alloc_context();
        if (!fmt_) return false;
        fmt_->pb = io_;
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&fmt_, nullptr, nullptr, nullptr) < 0) {
            fmt_ = nullptr;  // freed by the failed open
            trace_note("no container found");
            return false;
        }
        if (avformat_find_stream_info(fmt_, nullptr) < 0) {
            trace_note("no streams found");
            return false;
        }
        return true;
    }

    // True when the player is told to open its audio decoder for the stream.
    bool tell_audio(int stream) {
        AudioFound a = audio_type(stream >= 0 ? fmt_->streams[stream]->codecpar : nullptr);
        if (qzsim::board_value<bool>("/quvane/audio_unsupported") || a.type == 0) {
            send(AUDIO_UNSUPPORT, {});
            return false;
        }
        std::memcpy(share_ + kCodecWord * 4, &a.type, 4);
        std::atomic_thread_fence(std::memory_order_release);
        uint32_t rate = std::min<uint32_t>(a.sample_rate, 0xFFFF);
        return send(AUDIO_OPEN, {0, uint8_t(rate >> 8), uint8_t(rate), 0, uint8_t(a.bits), uint8_t(a.channels),
                                 uint8_t(a.block_align >> 8), uint8_t(a.block_align)});
    }

    // libavcodec's decoder of the audio stream; false (no sound) when there is none.
    bool open_audio(const AVStream* st) {
        const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!dec || !(adec_ = avcodec_alloc_context3(dec))) return false;
        adec_->thread_count = 1;
        if (avcodec_parameters_to_context(adec_, st->codecpar) < 0 || avcodec_open2(adec_, dec, nullptr) < 0) {
            avcodec_free_context(&adec_);
            trace_note("audio not decodable");
            return false;
        }
        return true;
    }

    // One audio packet decoded for the audio decoder of path 0; a packet that does not decode
    // is skipped.
    void sound(const AVPacket* pkt, AVFrame* frame) {
        if (avcodec_send_packet(adec_, pkt) < 0) return;
        while (avcodec_receive_frame(adec_, frame) >= 0) {
            qzsim::audio::feed_frame(0, frame);
            av_frame_unref(frame);
        }
    }

    bool open_bsf(const AVStream* st) {
        const char* name = nullptr;
        const AVCodecParameters* cp = st->codecpar;
        // MP4 and Matroska keep H.264 and HEVC in length-prefixed form; the decoder reads start codes.
        if (cp->extradata_size > 0 && cp->extradata[0] == 1) {
            if (cp->codec_id == AV_CODEC_ID_H264) name = "h264_mp4toannexb";
            if (cp->codec_id == AV_CODEC_ID_HEVC) name = "hevc_mp4toannexb";
        }
        const AVBitStreamFilter* f = av_bsf_get_by_name(name ? name : "null");
        if (!f || av_bsf_alloc(f, &bsf_) < 0) return false;
        avcodec_parameters_copy(bsf_->par_in, cp);
        bsf_->time_base_in = st->time_base;
        return av_bsf_init(bsf_) >= 0;
    }

    // One access unit as a PES packet of decoder 0's live path.
    static void deliver(const AVPacket* pkt, AVRational tb) {
        std::vector<uint8_t> pes(14 + static_cast<size_t>(pkt->size));
        uint64_t pts = pkt->pts != AV_NOPTS_VALUE ? static_cast<uint64_t>(av_rescale_q(pkt->pts, tb, {1, 90000})) : 0;
        uint8_t* h = pes.data();
        h[0] = 0, h[1] = 0, h[2] = 1, h[3] = 0xE0, h[4] = 0, h[5] = 0;  // video, unbounded length
        h[6] = 0x80, h[7] = 0x80, h[8] = 5;
        h[9] = uint8_t(0x21 | ((pts >> 29) & 0x0E));
        h[10] = uint8_t(pts >> 22);
        h[11] = uint8_t(0x01 | ((pts >> 14) & 0xFE));
        h[12] = uint8_t(pts >> 7);
        h[13] = uint8_t(0x01 | ((pts << 1) & 0xFE));
        std::memcpy(h + 14, pkt->data, static_cast<size_t>(pkt->size));
        qzsim::av::deliver_pes(qzsim::video::live_path(0), qzsim::av::Kind::Video, pes.data(), pes.size());
    }

    // Sleeps until `at_ms` of the model clock; false when stopped meanwhile.
    bool wait_until(uint64_t at_ms) {
        std::unique_lock<std::mutex> g(mu_);
        while (!stop.load()) {
            uint64_t now = qzsim::now_ms();
            if (now >= at_ms) return true;
            cv_.wait_for(g, std::chrono::milliseconds(at_ms - now));
        }
        return false;
    }

    bool play() {
        ZDrv_VMBX_Msg_t m;
        if (!start_up() || !open_file()) return false;
        int vs = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        int as = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const bool told = tell_audio(as);
        if (!send(SETUP_DISPLAY, {}) || !await_reply(SETUP_DISPLAY, &m)) return false;
        if (!send(AUDIO_START, {}) || !await_reply(AUDIO_OPEN, &m) || m.u8ParamCount < 2 || m.au8Param[1] != 0) return false;
        if (!send(STATE, {STATE_PLAY, 0})) return false;
        playing_ = true;

        uint32_t vcodec = vs >= 0 ? video_codec(fmt_->streams[vs]->codecpar->codec_id) : 0;
        bool shows = vcodec && qzsim::video::opened_stream_type(0) == E_QZ_VIDEO_STREAM_MEMORY &&
                     qzsim::video::drive(0, vcodec) && open_bsf(fmt_->streams[vs]);
        const bool hears = told && open_audio(fmt_->streams[as]);
        const uint32_t error_at = qzsim::board_value<uint32_t>("/quvane/decode_error_at_ms");
        const uint64_t start = qzsim::now_ms();
        int64_t first_ms = -1;
        bool first_frame = false;
        AVPacket* pkt = av_packet_alloc();
        AVPacket* out = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool ok = pkt && out && frame;
        while (ok && !stop.load() && !force_end_) {
            if (error_at && qzsim::now_ms() - start >= error_at) {
                ok = false;
                break;
            }
            int r = av_read_frame(fmt_, pkt);
            if (r < 0) break;  // the end of the file (or a read the player could not serve)
            const bool video = pkt->stream_index == vs && shows, audio = pkt->stream_index == as && hears;
            if (video || audio) {
                // Each stream's packets leave at their own time on the file's clock.
                AVRational tb = fmt_->streams[pkt->stream_index]->time_base;
                int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                if (ts != AV_NOPTS_VALUE) {
                    int64_t ms = av_rescale_q(ts, tb, {1, 1000});
                    if (first_ms < 0) first_ms = ms;
                    if (ms > first_ms && !wait_until(start + static_cast<uint64_t>(ms - first_ms))) break;
                }
            }
            if (audio) sound(pkt, frame);
            if (video) {
                if (av_bsf_send_packet(bsf_, pkt) >= 0) {
                    while (av_bsf_receive_packet(bsf_, out) >= 0) {
                        deliver(out, bsf_->time_base_out);
                        av_packet_unref(out);
                    }
                }
                if (!first_frame && qzsim::video::decoded_pictures(0) > 0) {
                    first_frame = true;
                    send(FIRST_FRAME_DONE, {});
                }
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        av_packet_free(&out);
        av_frame_free(&frame);
        if (!ok || stop.load()) return stop.load();
        send(FILE_CLOSE, {});
        send(DECODE_DONE, {});
        return true;
    }

    void release() {
        if (bsf_) av_bsf_free(&bsf_);
        avcodec_free_context(&adec_);
        if (fmt_) avformat_close_input(&fmt_);
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }
};

struct Runner {
    std::mutex mu;
    Coprocessor* copro = nullptr;
    qzsim::Worker worker;
};

Runner& runner() {
    static auto* r = new Runner;  // immortal: the worker may outlive main
    return *r;
}

}  // namespace

extern "C" {

int ZApp_MediaCodec_Initialize(void) {
    Runner& r = runner();
    std::lock_guard<std::mutex> g(r.mu);
    if (!r.copro) {
        kestra::vmbx::remote_open(32);
        r.copro = new Coprocessor;
        Coprocessor* c = r.copro;
        r.worker.start("quvane", [c](qzsim::Worker&) { c->run(); });
    }
    qzsim::trace(qzsim::Module::KESTRA, "ZApp_MediaCodec_Initialize", "", 1);
    return 1;
}

void ZApp_MediaCodec_Destroy(void) {
    Runner& r = runner();
    std::lock_guard<std::mutex> g(r.mu);
    if (r.copro) {
        r.copro->stop = true;
        r.copro->wake();
        r.worker.stop();
        delete r.copro;
        r.copro = nullptr;
        kestra::vmbx::remote_close();
    }
    qzsim::trace(qzsim::Module::KESTRA, "ZApp_MediaCodec_Destroy", "", 0);
}

}  // extern "C"
