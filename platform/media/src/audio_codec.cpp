// libavcodec and libswresample behind the audio decoder model.
#include "qzmedia/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <vector>

#include "audio_convert.h"
#include "qz_audio.h"
#include "qz_avlog.h"

namespace qzmedia {
namespace {

// libavcodec state of one started decoder.
struct Codec {
    // Codec holds raw libav pointers, freed together by reset(). A non-null ctx is what decode()
    // and is_open() take to mean a started decoder, so ctx must not outlive a failed start.
    AVCodecContext* ctx = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    Resampler swr;

    ~Codec() { reset(); }
    void reset() {
        if (parser) av_parser_close(parser);
        parser = nullptr;
        avcodec_free_context(&ctx);
        av_packet_free(&pkt);
        av_frame_free(&frame);
        swr.reset();
    }
};

// The libavcodec decoder of a codec value; MPEG audio is told apart by its layer.
AVCodecID codec_id(uint32_t codec, const uint8_t* p, size_t n) {
    switch (codec) {
    case E_QZ_AUDIO_CODEC_AC3:
    case E_QZ_AUDIO_CODEC_AD_AC3: return AV_CODEC_ID_AC3;
    case E_QZ_AUDIO_CODEC_EAC3: return AV_CODEC_ID_EAC3;
    // The 11-bit LATM sync 0x2B7 fills the first byte with 0x56 and the top three bits of the
    // second, hence the 0xE0 mask. Only the first two bytes are looked at, and fewer than two
    // bytes select plain AAC.
    case E_QZ_AUDIO_CODEC_AAC:
    case E_QZ_AUDIO_CODEC_AD_AAC:
        // LATM (stream type 0x11) syncs on 0x2B7, ADTS on 0xFFF.
        return n >= 2 && p[0] == 0x56 && (p[1] & 0xE0) == 0xE0 ? AV_CODEC_ID_AAC_LATM : AV_CODEC_ID_AAC;
    case E_QZ_AUDIO_CODEC_LPCM: return AV_CODEC_ID_PCM_BLURAY;
    case E_QZ_AUDIO_CODEC_MPEG:
    case E_QZ_AUDIO_CODEC_MP3:
    case E_QZ_AUDIO_CODEC_AD_MPEG:
        // Scans for a sync of eleven set bits, then reads the two layer bits. FF FD gives (0xFD >>
        // 1) & 3 = 2, so MP2; FF FB gives 1, so MP3. Layer value 0 is reserved, so that match is
        // passed over and the scan goes on.
        for (size_t i = 0; i + 1 < n; ++i) {
            if (p[i] == 0xFF && (p[i + 1] & 0xE0) == 0xE0) {
                switch ((p[i + 1] >> 1) & 3) {
                case 3: return AV_CODEC_ID_MP1;
                case 2: return AV_CODEC_ID_MP2;
                case 1: return AV_CODEC_ID_MP3;
                default: break;
                }
            }
        }
        return AV_CODEC_ID_NONE;
    default: return AV_CODEC_ID_NONE;
    }
}

// The fixed-point decoder where libavcodec has one: it gives the same samples on every
// platform (the float ones differ in the last bit between instruction sets).
const AVCodec* find_decoder(AVCodecID id) {
    const char* fixed = id == AV_CODEC_ID_AC3 ? "ac3_fixed" : id == AV_CODEC_ID_AAC ? "aac_fixed" : nullptr;
    const AVCodec* dec = fixed ? avcodec_find_decoder_by_name(fixed) : nullptr;
    // Falls back to the default decoder for the id when the linked libavcodec was built without
    // the fixed-point one.
    return dec ? dec : avcodec_find_decoder(id);
}

// On failure this returns with whatever was already allocated still in `c`; the caller must call
// c.reset() before the next attempt.
bool open_codec(Codec& c, AVCodecID id) {
    qzav::route_log();
    const AVCodec* dec = find_decoder(id);
    if (!dec) return false;
    c.ctx = avcodec_alloc_context3(dec);
    c.pkt = av_packet_alloc();
    c.frame = av_frame_alloc();
    if (!c.ctx || !c.pkt || !c.frame) return false;
    c.ctx->thread_count = 1;
    if (avcodec_open2(c.ctx, dec, nullptr) < 0) return false;
    c.parser = av_parser_init(id);  // none for LPCM: one PES payload is one packet
    return true;
}

// Converts one decoded frame for `out`; false when the frame cannot be converted.
bool emit(Codec& c, uint32_t out_rate, const AudioDecoder::PcmSink& sink) {
    const int16_t* pcm = nullptr;
    size_t n = 0;
    // `pcm` points into the resampler's own buffer, which the next conversion overwrites, so the
    // sink has to use or copy the samples before it returns. A conversion that yields no samples
    // yet still counts as a success.
    if (!c.swr.convert(c.frame, c.ctx->ch_layout.nb_channels, out_rate, &pcm, &n)) return false;
    if (sink && n) sink(pcm, n);
    return true;
}

// Sends one packet and drains the frames. Counts decoded frames and errors.
void decode_packet(Codec& c, uint32_t out_rate, const AudioDecoder::PcmSink& sink, const uint8_t* p, size_t n,
                   uint32_t* frames, uint32_t* errors) {
    // The packet only borrows `p`. It has no reference-counted buffer, so libavcodec copies what
    // it wants to keep, and the cast is harmless because the decoder does not write to packet
    // data.
    c.pkt->data = const_cast<uint8_t*>(p);
    c.pkt->size = static_cast<int>(n);
    if (avcodec_send_packet(c.ctx, c.pkt) < 0) {
        ++*errors;
        return;
    }
    // One packet can give no frame or several. Draining until EAGAIN also leaves the decoder ready
    // to accept the next packet.
    for (;;) {
        int r = avcodec_receive_frame(c.ctx, c.frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            ++*errors;
            break;
        }
        if (emit(c, out_rate, sink)) ++*frames;
        else ++*errors;
        av_frame_unref(c.frame);
    }
}

}  // namespace

bool Resampler::convert(const AVFrame* f, int channels, uint32_t out_rate, const int16_t** pcm, size_t* frames) {
    *pcm = nullptr;
    *frames = 0;
    if (f->nb_samples <= 0 || f->sample_rate <= 0) return false;
    AVChannelLayout in_layout{};
    if (f->ch_layout.nb_channels > 0) av_channel_layout_copy(&in_layout, &f->ch_layout);
    else av_channel_layout_default(&in_layout, channels > 0 ? channels : 2);
    // A bare channel count has no speaker positions to mix from, so the default layout for that
    // count stands in: 6 channels become 5.1.
    if (in_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        int n = in_layout.nb_channels;
        av_channel_layout_uninit(&in_layout);
        av_channel_layout_default(&in_layout, n);
    }
    // The context is kept between frames because it carries filter history; it is rebuilt only
    // when the input format, rate, layout or output rate differs from the remembered ones.
    if (!swr_ || rate_ != f->sample_rate || fmt_ != f->format || out_rate_ != out_rate ||
        av_channel_layout_compare(&layout_, &in_layout) != 0) {
        swr_free(&swr_);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(out_rate), &in_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            swr_free(&swr_);
            av_channel_layout_uninit(&in_layout);
            return false;
        }
        // Remembered only after swr_init succeeds. After a failure swr_ is null, so the next frame
        // tries the setup again.
        rate_ = f->sample_rate;
        fmt_ = f->format;
        out_rate_ = out_rate;
        av_channel_layout_uninit(&layout_);
        av_channel_layout_copy(&layout_, &in_layout);
    }
    av_channel_layout_uninit(&in_layout);
    // An upper bound that includes samples held from earlier frames. The buffer needs two values
    // per stereo frame: a bound of 1024 takes 2048 int16_t.
    int max_out = swr_get_out_samples(swr_, f->nb_samples);
    if (max_out <= 0) return true;
    if (pcm_.size() < static_cast<size_t>(max_out) * 2) pcm_.resize(static_cast<size_t>(max_out) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(pcm_.data());
    int got = swr_convert(swr_, &dst, max_out, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got < 0) return false;
    *pcm = pcm_.data();
    *frames = static_cast<size_t>(got);
    return true;
}

void Resampler::drain(const int16_t** pcm, size_t* frames) {
    *pcm = nullptr;
    *frames = 0;
    if (!swr_) return;
    const int max_out = swr_get_out_samples(swr_, 0);
    if (max_out <= 0) return;
    if (pcm_.size() < static_cast<size_t>(max_out) * 2) pcm_.resize(static_cast<size_t>(max_out) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(pcm_.data());
    // Null input tells libswresample to flush its delayed samples instead of waiting for more.
    const int got = swr_convert(swr_, &dst, max_out, nullptr, 0);
    if (got <= 0) return;
    *pcm = pcm_.data();
    *frames = static_cast<size_t>(got);
}

void Resampler::reset() {
    swr_free(&swr_);
    av_channel_layout_uninit(&layout_);
    rate_ = 0;
    // -1 matches no valid sample format, and pcm_ keeps its capacity for later use.
    fmt_ = -1;
    out_rate_ = 0;
}

struct AudioDecoder::Impl {
    Codec av;
};

AudioDecoder::AudioDecoder() : impl_(new Impl) {}
AudioDecoder::~AudioDecoder() = default;

void AudioDecoder::decode(uint32_t codec, const uint8_t* p, size_t n, uint32_t out_rate, const PcmSink& sink,
                          uint32_t* frames, uint32_t* errors) {
    Codec& c = impl_->av;
    // The codec is chosen from the first payload that identifies one; after that the `codec`
    // argument is ignored until reset().
    if (!c.ctx) {
        AVCodecID id = codec_id(codec, p, n);
        if (id == AV_CODEC_ID_NONE) {
            ++*errors;
            return;
        }
        if (!open_codec(c, id)) {
            // ctx may already be allocated when opening fails. Clearing it keeps is_open() false
            // and lets the next call start afresh.
            c.reset();
            ++*errors;
            return;
        }
    }
    if (!c.parser) {
        decode_packet(c, out_rate, sink, p, n, frames, errors);
        return;
    }
    // The parser reads ahead of the data: it gets it with libavcodec's zero padding after it.
    std::vector<uint8_t> padded(p, p + n);
    // `n` stays at the payload size, so the padding is readable but is never parsed as data.
    padded.resize(n + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    p = padded.data();
    // The parser joins frames split across calls: a payload ending mid-frame is consumed with
    // out_len 0, and the frame comes out once later data completes it. `out` may point into the
    // parser's buffer or `padded`, so it is decoded before the next parse.
    while (n > 0) {
        uint8_t* out = nullptr;
        int out_len = 0;
        int used = av_parser_parse2(c.parser, c.ctx, &out, &out_len, p, static_cast<int>(n), AV_NOPTS_VALUE,
                                    AV_NOPTS_VALUE, 0);
        if (used < 0) {
            ++*errors;
            return;
        }
        p += used;
        n -= static_cast<size_t>(used);
        if (out_len > 0) decode_packet(c, out_rate, sink, out, static_cast<size_t>(out_len), frames, errors);
        // A frame can come out without input being consumed, so only a step that does neither ends
        // the loop; without this it could spin forever.
        if (used == 0 && out_len == 0) break;
    }
}

bool AudioDecoder::is_open() const { return impl_->av.ctx != nullptr; }
// Read from the live context, so it follows the stream if the decoder updates it, and is 0 before
// a start or after reset().
uint32_t AudioDecoder::sample_rate() const {
    return impl_->av.ctx ? static_cast<uint32_t>(impl_->av.ctx->sample_rate) : 0;
}
uint32_t AudioDecoder::channels() const {
    return impl_->av.ctx ? static_cast<uint32_t>(impl_->av.ctx->ch_layout.nb_channels) : 0;
}
uint32_t AudioDecoder::bit_rate() const { return impl_->av.ctx ? static_cast<uint32_t>(impl_->av.ctx->bit_rate) : 0; }
void AudioDecoder::reset() { impl_->av.reset(); }

}  // namespace qzmedia
