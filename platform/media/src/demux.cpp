// libavformat behind the coprocessor model: the container, its streams, the video's access
// units in start-code form, and the audio decoded (libavcodec) to the model's PCM. libavformat
// (with the dozens of libraries it brings) is loaded by the first container opened, or ahead of
// it, not with the module: the pictures of a channel or a transport stream never need it.
#include "qzmedia/media.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <mutex>
#include <string>

#include "audio_convert.h"
#include "qz_avlog.h"
#include "qz_video.h"

namespace qzmedia {
namespace {

Demuxer::Audio audio_type(const AVCodecParameters* cp) {
    Demuxer::Audio a;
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

uint32_t video_codec_of(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_MPEG2VIDEO: return E_QZ_VIDEO_CODEC_MPEG2;
        case AV_CODEC_ID_H264: return E_QZ_VIDEO_CODEC_H264;
        case AV_CODEC_ID_HEVC: return E_QZ_VIDEO_CODEC_HEVC;
        default: return 0;
    }
}

// True when the container's header gave every stream (and there are streams): the video's
// codec that the player's decoder takes, with the parameters its start code form needs, and
// the audio's codec, rate and channels. A container that finds its streams as they come, or a
// stream short of any of these, is read ahead for its stream information.
bool header_tells_all(const AVFormatContext* fmt) {
    if (!fmt || fmt->nb_streams == 0 || (fmt->ctx_flags & AVFMTCTX_NOHEADER)) return false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* cp = fmt->streams[i]->codecpar;
        if (cp->codec_type == AVMEDIA_TYPE_VIDEO) {
            const bool needs_extradata = cp->codec_id == AV_CODEC_ID_H264 || cp->codec_id == AV_CODEC_ID_HEVC;
            if (!video_codec_of(cp->codec_id) || cp->width <= 0 || cp->height <= 0 ||
                (needs_extradata && cp->extradata_size <= 0))
                return false;
        } else if (cp->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (cp->codec_id == AV_CODEC_ID_NONE || cp->sample_rate <= 0 || cp->ch_layout.nb_channels <= 0) return false;
        } else {
            return false;  // what the stream information would make of it is not known here
        }
    }
    return true;
}

// The entries taken from libavformat, by their own declarations.
struct Avformat {
#define QZ_AVFORMAT_ENTRIES(X)                                                                              \
    X(avio_alloc_context) X(avio_context_free) X(avformat_alloc_context) X(avformat_open_input)             \
    X(avformat_find_stream_info) X(av_find_best_stream) X(av_read_frame) X(avformat_close_input)
#define QZ_AVFORMAT_FIELD(name) decltype(&::name) name = nullptr;
    QZ_AVFORMAT_ENTRIES(QZ_AVFORMAT_FIELD)
    bool ok = false;
    std::string why;  // when not ok
};

const Avformat& avformat() {
    static Avformat* a = new Avformat;  // immortal: a demuxer may be freed after main
    static std::once_flag once;
    std::call_once(once, [] {
        void* h = dlopen(QZ_AVFORMAT_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* e = dlerror();
            a->why = std::string("cannot load ") + QZ_AVFORMAT_SONAME + " (" + (e ? e : "not found") + ")";
            return;
        }
        a->ok = true;
#define QZ_AVFORMAT_LOOKUP(name)                                                  \
    a->name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name));               \
    if (!a->name) a->ok = false, a->why = std::string(QZ_AVFORMAT_SONAME) + " has no " #name;
        QZ_AVFORMAT_ENTRIES(QZ_AVFORMAT_LOOKUP)
    });
    return *a;
}

}  // namespace

bool containers_load() { return avformat().ok; }

struct Demuxer::Impl {
    Read read;
    Seek seek;
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    AVBSFContext* bsf = nullptr;
    AVPacket* pkt = nullptr;
    AVPacket* out = nullptr;
    AVCodecContext* adec = nullptr;  // the file's audio, once started
    AVFrame* frame = nullptr;
    Resampler swr;
    int vs = -1, as = -1;
    bool at_end = false, drained = false;  // the file has ended; its sound's tail was given

    ~Impl() {
        av_packet_free(&pkt);
        av_packet_free(&out);
        avcodec_free_context(&adec);
        av_frame_free(&frame);
        if (bsf) av_bsf_free(&bsf);
        if (fmt) avformat().avformat_close_input(&fmt);
        if (io) {
            av_freep(&io->buffer);
            avformat().avio_context_free(&io);
        }
    }

    static int io_read(void* self, uint8_t* buf, int size) {
        if (size <= 0) return AVERROR(EINVAL);
        int got = static_cast<Impl*>(self)->read(buf, size);
        return got > 0 ? got : got == 0 ? AVERROR_EOF : AVERROR(EIO);
    }
    static int64_t io_seek(void* self, int64_t off, int whence) {
        if (whence & AVSEEK_SIZE) return static_cast<Impl*>(self)->seek(off, 2);
        whence &= ~AVSEEK_FORCE;
        if (whence != SEEK_SET && whence != SEEK_CUR) return -1;
        return static_cast<Impl*>(self)->seek(off, whence == SEEK_SET ? 0 : 1);
    }
};

Demuxer::Demuxer() : impl_(new Impl) {}
Demuxer::~Demuxer() = default;

bool Demuxer::open(Read read, Seek seek, std::string* why) {
    impl_.reset(new Impl);
    Impl& m = *impl_;
    const Avformat& lavf = avformat();
    if (!lavf.ok) {
        if (why) *why = lavf.why;
        return false;
    }
    m.read = std::move(read);
    m.seek = std::move(seek);
    qzav::route_log();
    constexpr int kIoBuffer = 0x10000;
    auto* buf = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buf) return false;
    m.io = lavf.avio_alloc_context(buf, kIoBuffer, 0, &m, Impl::io_read, nullptr, Impl::io_seek);
    if (!m.io) {
        av_free(buf);
        return false;
    }
    m.fmt = lavf.avformat_alloc_context();
    if (!m.fmt) return false;
    m.fmt->pb = m.io;
    m.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (lavf.avformat_open_input(&m.fmt, nullptr, nullptr, nullptr) < 0) {
        m.fmt = nullptr;  // freed by the failed open
        if (why) *why = "no container found";
        return false;
    }
    // A container whose header tells each stream's codec and format needs no decoding ahead
    // (libavformat's stream information decodes pictures and sound only to throw them away).
    if (!header_tells_all(m.fmt) && lavf.avformat_find_stream_info(m.fmt, nullptr) < 0) {
        if (why) *why = "no streams found";
        return false;
    }
    m.vs = lavf.av_find_best_stream(m.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m.as = lavf.av_find_best_stream(m.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    m.pkt = av_packet_alloc();
    m.out = av_packet_alloc();
    return m.pkt && m.out;
}

Demuxer::Audio Demuxer::audio() const {
    const Impl& m = *impl_;
    return audio_type(m.fmt && m.as >= 0 ? m.fmt->streams[m.as]->codecpar : nullptr);
}

uint32_t Demuxer::video_codec() const {
    const Impl& m = *impl_;
    return m.fmt && m.vs >= 0 ? video_codec_of(m.fmt->streams[m.vs]->codecpar->codec_id) : 0;
}

bool Demuxer::start_video() {
    Impl& m = *impl_;
    if (!m.fmt || m.vs < 0) return false;
    const AVStream* st = m.fmt->streams[m.vs];
    const char* name = nullptr;
    const AVCodecParameters* cp = st->codecpar;
    // MP4 and Matroska keep H.264 and HEVC in length-prefixed form; the decoder reads start codes.
    if (cp->extradata_size > 0 && cp->extradata[0] == 1) {
        if (cp->codec_id == AV_CODEC_ID_H264) name = "h264_mp4toannexb";
        if (cp->codec_id == AV_CODEC_ID_HEVC) name = "hevc_mp4toannexb";
    }
    const AVBitStreamFilter* f = av_bsf_get_by_name(name ? name : "null");
    if (!f || av_bsf_alloc(f, &m.bsf) < 0) return false;
    avcodec_parameters_copy(m.bsf->par_in, cp);
    m.bsf->time_base_in = st->time_base;
    return av_bsf_init(m.bsf) >= 0;
}

bool Demuxer::start_audio() {
    Impl& m = *impl_;
    if (!m.fmt || m.as < 0) return false;
    const AVCodecParameters* cp = m.fmt->streams[m.as]->codecpar;
    const AVCodec* dec = avcodec_find_decoder(cp->codec_id);
    if (!dec || !(m.adec = avcodec_alloc_context3(dec)) || !(m.frame = av_frame_alloc())) return false;
    m.adec->thread_count = 1;
    if (avcodec_parameters_to_context(m.adec, cp) < 0 || avcodec_open2(m.adec, dec, nullptr) < 0) {
        avcodec_free_context(&m.adec);
        return false;
    }
    return true;
}

bool Demuxer::next(Packet* p) {
    Impl& m = *impl_;
    *p = Packet{};
    if (!m.fmt || !m.pkt) return false;
    av_packet_unref(m.pkt);
    if (avformat().av_read_frame(m.fmt, m.pkt) < 0) {  // the end of the file (or a read the player could not serve)
        m.at_end = true;
        return false;
    }
    const int si = m.pkt->stream_index;
    if (si != m.vs && si != m.as) return true;
    p->video = si == m.vs;
    p->audio = si == m.as;
    // Each stream's packets on the file's clock.
    int64_t ts = m.pkt->pts != AV_NOPTS_VALUE ? m.pkt->pts : m.pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
        p->has_ms = true;
        p->ms = av_rescale_q(ts, m.fmt->streams[si]->time_base, {1, 1000});
    }
    return true;
}

void Demuxer::sound(uint32_t out_rate, const SoundSink& sink) {
    Impl& m = *impl_;
    if (!m.adec || !m.pkt) return;
    const bool tail = m.at_end && !m.drained;
    if (tail) {
        // The end of the file: what the decoder and then the resampler still hold.
        m.drained = true;
        avcodec_send_packet(m.adec, nullptr);
    } else if (m.pkt->stream_index != m.as || avcodec_send_packet(m.adec, m.pkt) < 0) {
        return;  // a packet that does not decode is skipped
    }
    uint32_t rate = 0, channels = 0;
    while (avcodec_receive_frame(m.adec, m.frame) >= 0) {
        Sound s;
        s.ok = m.swr.convert(m.frame, m.adec->ch_layout.nb_channels, out_rate, &s.pcm, &s.frames);
        s.rate = rate = static_cast<uint32_t>(m.frame->sample_rate);
        s.channels = channels = static_cast<uint32_t>(m.frame->ch_layout.nb_channels);
        if (sink) sink(s);
        av_frame_unref(m.frame);
    }
    if (!tail) return;
    Sound s;
    m.swr.drain(&s.pcm, &s.frames);
    if (!s.frames) return;
    s.ok = true;
    s.rate = rate ? rate : static_cast<uint32_t>(m.adec->sample_rate);
    s.channels = channels ? channels : static_cast<uint32_t>(m.adec->ch_layout.nb_channels);
    if (sink) sink(s);
}

void Demuxer::units(const UnitSink& sink) {
    Impl& m = *impl_;
    if (!m.bsf || !m.pkt || m.pkt->stream_index != m.vs) return;
    if (av_bsf_send_packet(m.bsf, m.pkt) < 0) return;  // the filter took the packet's data
    while (av_bsf_receive_packet(m.bsf, m.out) >= 0) {
        AVRational tb = m.bsf->time_base_out;
        uint64_t pts =
            m.out->pts != AV_NOPTS_VALUE ? static_cast<uint64_t>(av_rescale_q(m.out->pts, tb, {1, 90000})) : 0;
        if (sink) sink(m.out->data, static_cast<size_t>(m.out->size), pts);
        av_packet_unref(m.out);
    }
}

void Demuxer::close() { impl_.reset(new Impl); }

}  // namespace qzmedia
