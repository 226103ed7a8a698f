// libavcodec and libswscale behind the decoder model.
#include "video_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <openssl/evp.h>

#include <cstring>

namespace qzsim::video {

namespace {

// Turns compressed access units, stills and raw YUY2 frames into 32-bit images. Compressed input
// is copied into a padded buffer and sent to libavcodec; the frames that come out go through
// libswscale and are tagged with an MD5 of their own planes. Decoding needs a successful open
// first and otherwise fails or does nothing. Pictures may lag behind their input, so a stream ends
// with drain, which also readies the decoder for new data.
AVCodecID codec_id(uint32_t codec) {
    switch (codec) {
        case 1: return AV_CODEC_ID_MPEG2VIDEO;
        case 11: return AV_CODEC_ID_H264;
        case 12: return AV_CODEC_ID_CAVS;
        case 16: return AV_CODEC_ID_HEVC;
        default: return AV_CODEC_ID_NONE;
    }
}

// Converts any frame libavcodec or a caller gives into 32-bit pixels, bit-exact.
Picture to_picture(const uint8_t* const src[], const int stride[], AVPixelFormat fmt, int w, int h, bool has_pts,
                   uint64_t pts) {
    // Checked before allocating: the largest picture, 8192 by 8192, takes 256 MiB at 4 bytes a
    // pixel, and the row stride w * 4 stays far inside an int.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    SwsContext* sws = sws_getContext(w, h, fmt, w, h, AV_PIX_FMT_BGRA,
                                     SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                     nullptr, nullptr);
    if (!sws) return nullptr;
    auto im = std::make_shared<qzsim::display::Image>();
    im->width = static_cast<uint32_t>(w);
    im->height = static_cast<uint32_t>(h);
    im->argb.assign(static_cast<size_t>(w) * h, 0);
    im->has_pts = has_pts;
    im->pts = pts;
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(im->argb.data()), nullptr, nullptr, nullptr};
    int dst_stride[4] = {w * 4, 0, 0, 0};
    int rows = sws_scale(sws, src, stride, 0, h, dst, dst_stride);
    sws_freeContext(sws);
    if (rows != h) return nullptr;
    return im;
}

// Hashes the planes as decoded, before colour conversion. Alignment 1 drops the linesize padding,
// so the digest depends on pixels alone: an 8-bit 4:2:0 frame of 1920 by 1080 hashes 3110400
// bytes. A failure gives an empty string.
std::string planes_md5(const AVFrame* f) {
    auto fmt = static_cast<AVPixelFormat>(f->format);
    int size = av_image_get_buffer_size(fmt, f->width, f->height, 1);
    if (size <= 0) return {};
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    if (av_image_copy_to_buffer(packed.data(), size, f->data, f->linesize, fmt, f->width, f->height, 1) < 0) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(packed.data(), packed.size(), md, &n, EVP_md5(), nullptr)) return {};
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        s += hex[md[i] >> 4];
        s += hex[md[i] & 15];
    }
    return s;
}

Picture frame_picture(const AVFrame* f) {
    bool has_pts = f->pts != AV_NOPTS_VALUE;
    Picture p = to_picture(f->data, f->linesize, static_cast<AVPixelFormat>(f->format), f->width, f->height, has_pts,
                           has_pts ? static_cast<uint64_t>(f->pts) : 0);
    if (!p) return p;
    // The cast is legal because to_picture created the image non-const, and nobody else holds it
    // yet.
    auto im = std::const_pointer_cast<qzsim::display::Image>(p);
    im->source_md5 = planes_md5(f);
    return p;
}

}  // namespace

struct PictureDecoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> buf;

    // Takes frames until libavcodec has none ready or reports an error, without telling the two
    // apart. A frame that cannot be converted is left out.
    void receive(std::vector<Picture>* out) {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (Picture p = frame_picture(frame)) out->push_back(std::move(p));
            av_frame_unref(frame);
        }
    }
};

PictureDecoder::PictureDecoder() : impl_(new Impl) {}
PictureDecoder::~PictureDecoder() { close(); }

bool PictureDecoder::open(uint32_t codec) {
    close();
    const AVCodec* c = avcodec_find_decoder(codec_id(codec));
    if (!c) return false;
    Impl& m = *impl_;
    m.ctx = avcodec_alloc_context3(c);
    m.pkt = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.ctx || !m.pkt || !m.frame) {
        close();
        return false;
    }
    m.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    m.ctx->idct_algo = FF_IDCT_SIMPLE;
    m.ctx->thread_count = 1;
    m.ctx->err_recognition = 0;
    av_log_set_level(AV_LOG_QUIET);
    if (avcodec_open2(m.ctx, c, nullptr) < 0) {
        close();
        return false;
    }
    return true;
}

// The libavcodec free calls also null the pointers, so closing twice is harmless and a
// half-finished open can be undone here.
void PictureDecoder::close() {
    Impl& m = *impl_;
    if (m.ctx) avcodec_free_context(&m.ctx);
    if (m.pkt) av_packet_free(&m.pkt);
    if (m.frame) av_frame_free(&m.frame);
}

bool PictureDecoder::is_open() const { return impl_->ctx != nullptr; }

void PictureDecoder::set_intra_only(bool on) {
    // Kept in the context, so it is lost on close and has to be set again after each open.
    if (impl_->ctx) impl_->ctx->skip_frame = on ? AVDISCARD_NONINTRA : AVDISCARD_DEFAULT;
}

bool PictureDecoder::decode(const uint8_t* data, size_t len, bool has_pts, uint64_t pts, std::vector<Picture>* out) {
    Impl& m = *impl_;
    if (!m.ctx || !data || !len || len > (64u << 20)) return false;
    // libavcodec reads a little past the end of the data it is given.
    m.buf.assign(data, data + len);
    m.buf.resize(len + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // The packet only borrows buf: without a reference-counted buffer libavcodec copies what it
    // keeps, so buf can be refilled on the next call.
    m.pkt->data = m.buf.data();
    m.pkt->size = static_cast<int>(len);
    m.pkt->pts = has_pts ? static_cast<int64_t>(pts) : AV_NOPTS_VALUE;
    m.pkt->dts = AV_NOPTS_VALUE;
    int r = avcodec_send_packet(m.ctx, m.pkt);
    // EAGAIN means the packet was not taken because finished frames are waiting; collecting them
    // makes room for the same packet.
    if (r == AVERROR(EAGAIN)) {
        m.receive(out);
        r = avcodec_send_packet(m.ctx, m.pkt);
    }
    m.pkt->data = nullptr;
    m.pkt->size = 0;
    m.receive(out);
    return r >= 0;
}

void PictureDecoder::drain(std::vector<Picture>* out) {
    Impl& m = *impl_;
    if (!m.ctx) return;
    // A null packet starts draining, after which the decoder takes no more input until the flush
    // below resets it.
    if (avcodec_send_packet(m.ctx, nullptr) >= 0) m.receive(out);
    avcodec_flush_buffers(m.ctx);
}

void PictureDecoder::flush() {
    if (impl_->ctx) avcodec_flush_buffers(impl_->ctx);
}

Picture decode_still(uint32_t codec, const uint8_t* data, size_t len) {
    PictureDecoder d;
    if (!d.open(codec)) return nullptr;
    std::vector<Picture> out;
    // The result is not checked, since drain may still bring out a picture that the decoder was
    // holding back.
    d.decode(data, len, false, 0, &out);
    d.drain(&out);
    return out.empty() ? nullptr : out.front();
}

Picture picture_from_yuy2(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch) {
    // Two bytes a pixel: a row 720 wide needs a pitch of at least 1440.
    if (!data || pitch < width * 2) return nullptr;
    const uint8_t* src[4] = {data, nullptr, nullptr, nullptr};
    int stride[4] = {static_cast<int>(pitch), 0, 0, 0};
    return to_picture(src, stride, AV_PIX_FMT_YUYV422, static_cast<int>(width), static_cast<int>(height), false, 0);
}

}  // namespace qzsim::video
