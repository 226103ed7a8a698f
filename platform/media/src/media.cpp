// libavcodec and libswscale behind the picture path.
#include "qzmedia/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "qz_avlog.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qzmedia {

// Owns the AVFrame behind one picture. wrap() fills it once and the accessors only read it
// afterwards. The MD5 is the exception: it is worked out on first request, hence the mutable
// members.
struct Picture::Impl {
    AVFrame* frame = nullptr;  // a reference to the decoder's buffers (or our own)
    bool has_pts = false;
    uint64_t pts = 0;
    uint32_t rate_x1000 = 0;
    mutable std::once_flag md5_once;
    mutable std::string md5;
    ~Impl() { av_frame_free(&frame); }
};

Picture::Picture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the header, because Impl must be a complete type where its
// unique_ptr is destroyed.
Picture::~Picture() = default;
uint32_t Picture::width() const { return static_cast<uint32_t>(impl_->frame->width); }
uint32_t Picture::height() const { return static_cast<uint32_t>(impl_->frame->height); }
bool Picture::has_pts() const { return impl_->has_pts; }
uint64_t Picture::pts() const { return impl_->pts; }
#if LIBAVUTIL_VERSION_MAJOR >= 58
bool Picture::key() const {
    return impl_->frame->pict_type == AV_PICTURE_TYPE_I || (impl_->frame->flags & AV_FRAME_FLAG_KEY);
}
bool Picture::interlaced() const { return (impl_->frame->flags & AV_FRAME_FLAG_INTERLACED) != 0; }
#else
bool Picture::key() const { return impl_->frame->pict_type == AV_PICTURE_TYPE_I || impl_->frame->key_frame; }
bool Picture::interlaced() const { return impl_->frame->interlaced_frame != 0; }
#endif
uint32_t Picture::frame_rate_x1000() const { return impl_->rate_x1000; }

const std::string& Picture::md5() const {
    // call_once lets several threads share a const Picture: one of them hashes and the others wait
    // for the result. A failure inside returns normally, so it counts as done. The string then
    // stays empty and is not tried again.
    std::call_once(impl_->md5_once, [this] {
        const AVFrame* f = impl_->frame;
        auto fmt = static_cast<AVPixelFormat>(f->format);
        // The final 1 is the row alignment, meaning no padding. The hash therefore depends on the
        // format, the size and the pixels, not on the line sizes the decoder chose.
        int size = av_image_get_buffer_size(fmt, f->width, f->height, 1);
        if (size <= 0) return;
        std::vector<uint8_t> packed(static_cast<size_t>(size));
        if (av_image_copy_to_buffer(packed.data(), size, f->data, f->linesize, fmt, f->width, f->height, 1) < 0) return;
        uint8_t md[16];  // libavutil's own MD5, as framemd5 takes it
        av_md5_sum(md, packed.data(), packed.size());
        static const char hex[] = "0123456789abcdef";
        std::string s;
        for (unsigned i = 0; i < sizeof md; ++i) {
            // High nibble first: a byte of 0xAF adds "af", so 16 bytes give 32 lower-case
            // characters.
            s += hex[md[i] >> 4];
            s += hex[md[i] & 15];
        }
        impl_->md5 = std::move(s);
    });
    return impl_->md5;
}

namespace {

AVPixelFormat pix_fmt(Format f) {
    switch (f) {
        case Format::BGRA: return AV_PIX_FMT_BGRA;
        case Format::RGBA: return AV_PIX_FMT_RGBA;
        case Format::NV12: return AV_PIX_FMT_NV12;
        case Format::YUYV: return AV_PIX_FMT_YUYV422;
    }
    return AV_PIX_FMT_NONE;
}

// The conversion contexts of this thread, most recently used first. A window, a capture and
// the encoder's input each keep their own sizes, so a few contexts cover a thread's work.
struct ScalerCache {
    // The key is both sizes and both formats. The flags need no place in it, because get() derives
    // them from the sizes and the build target.
    struct Entry {
        int sw = 0, sh = 0, dw = 0, dh = 0;
        AVPixelFormat sf = AV_PIX_FMT_NONE, df = AV_PIX_FMT_NONE;
        SwsContext* ctx = nullptr;
    };
    static constexpr size_t kEntries = 6;
    std::vector<Entry> entries;
    ~ScalerCache() {
        for (auto& e : entries) sws_freeContext(e.ctx);
    }
    // The pointer returned stays the cache's. A later get() on this thread may evict and free it,
    // so use it at once and do not store it.
    SwsContext* get(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df) {
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            if (e.sw == sw && e.sh == sh && e.sf == sf && e.dw == dw && e.dh == dh && e.df == df) {
                // A hit trades places with the front entry, which keeps it away from the back,
                // where eviction happens. Hence the return of entries[0] and not of e, which now
                // refers to the other entry.
                if (i) std::swap(entries[0], entries[i]);
                return entries[0].ctx;
            }
        }
        // Same size: a plain colour conversion (libswscale's unscaled paths); scaled: bilinear.
        int flags = (sw == dw && sh == dh) ? SWS_POINT : SWS_BILINEAR;
#if defined(__arm__)
        // libswscale's NEON colour converters fault on this target's alignment (qemu-arm shows
        // it as a bus error): the C paths here.
        flags |= SWS_ACCURATE_RND;
#endif
        qzav::route_log();
        SwsContext* ctx = sws_getContext(sw, sh, sf, dw, dh, df, flags, nullptr, nullptr, nullptr);
        // A failed context is not stored and evicts nothing, so the same request is tried afresh
        // next time.
        if (!ctx) return nullptr;
        // Room is made before the insert, so the list never exceeds kEntries. The evicted context
        // must be freed by hand, because Entry holds a bare pointer with no destructor.
        if (entries.size() >= kEntries) {
            sws_freeContext(entries.back().ctx);
            entries.pop_back();
        }
        entries.insert(entries.begin(), Entry{sw, sh, dw, dh, sf, df, ctx});
        return ctx;
    }
};

ScalerCache& scalers() {
    // One cache for each thread: a SwsContext must not be used by two threads at once, and this
    // way no lock is needed. The contexts are freed when the thread ends.
    thread_local ScalerCache cache;
    return cache;
}

bool scale(const uint8_t* const src[4], const int src_stride[4], AVPixelFormat sf, int sw, int sh, Format fmt,
           uint32_t w, uint32_t h, uint8_t* dst, size_t stride) {
    // Refuses null, empty and oversized requests before any context is made. The limits on the
    // sides and the stride also keep the casts to int below in range.
    if (!dst || sw <= 0 || sh <= 0 || !w || !h || w > 8192 || h > 8192 || stride > (1u << 20)) return false;
    AVPixelFormat df = pix_fmt(fmt);
    SwsContext* ctx = scalers().get(sw, sh, sf, int(w), int(h), df);
    if (!ctx) return false;
    uint8_t* d[4] = {dst, nullptr, nullptr, nullptr};
    int ds[4] = {int(stride), 0, 0, 0};
    if (fmt == Format::NV12) {
        // NV12 output is one block, with the interleaved chroma straight after h luma rows at the
        // same stride. For 640x480 with a stride of 640, chroma starts at byte 307200 and dst must
        // hold 460800 bytes.
        d[1] = dst + stride * h;
        ds[1] = int(stride);
    }
    // The whole source goes in as one slice, so success means that all h output rows were written.
    // A smaller count or a negative error is a failure.
    return sws_scale(ctx, src, src_stride, 0, sh, d, ds) == int(h);
}

}  // namespace

bool convert(const Picture& pic, const Rect& src, Format fmt, uint32_t w, uint32_t h, uint8_t* dst, size_t stride) {
    const AVFrame* f = pic.impl().frame;
    if (!f || f->width <= 0 || f->height <= 0) return false;
    Rect r = src;
    uint32_t fw = uint32_t(f->width), fh = uint32_t(f->height);
    // A rectangle with no width or no height stands for the whole picture, and its x and y are
    // then ignored.
    if (!r.w || !r.h) r = Rect{0, 0, fw, fh};
    // A start outside the picture is refused rather than clamped. This must come before the
    // subtractions below, which are unsigned and would wrap round.
    if (r.x >= fw || r.y >= fh) return false;
    // A rectangle running over the edge is cut back: x 1900 and w 100 in a picture 1920 wide
    // leaves w 20. What remains is still scaled to the full w by h of the output.
    r.w = std::min(r.w, fw - r.x);
    r.h = std::min(r.h, fh - r.y);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!desc) return false;
    // A crop starts the planes further in; chroma planes by their subsampled offsets.
    const uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        int step = 1;
        for (int c = 0; c < desc->nb_components; ++c)
            if (desc->comp[c].plane == p) step = desc->comp[c].step;
        bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        // In a YUV420P picture both shifts are 1, so a crop at (100, 50) starts chroma at (50, 25)
        // while luma starts at (100, 50).
        uint32_t x = chroma ? r.x >> desc->log2_chroma_w : r.x;
        uint32_t y = chroma ? r.y >> desc->log2_chroma_h : r.y;
        planes[p] = f->data[p] + size_t(y) * f->linesize[p] + size_t(x) * step;
        strides[p] = f->linesize[p];
    }
    return scale(planes, strides, static_cast<AVPixelFormat>(f->format), int(r.w), int(r.h), fmt, w, h, dst, stride);
}

bool convert_bgra(const uint8_t* src, uint32_t sw, uint32_t sh, size_t src_stride, Format fmt, uint32_t w, uint32_t h,
                  uint8_t* dst, size_t stride) {
    if (!src) return false;
    const uint8_t* planes[4] = {src, nullptr, nullptr, nullptr};
    int strides[4] = {int(src_stride), 0, 0, 0};
    return scale(planes, strides, AV_PIX_FMT_BGRA, int(sw), int(sh), fmt, w, h, dst, stride);
}

// Lends out the picture's own planes without copying, so the pointers are good only while the
// picture lives. Only planar YUV420P qualifies, and for other formats the caller has to use
// convert(). Read out only after true: a failure part way may have filled some of it.
bool planes_420(const Picture& pic, Planes420* out) {
    const AVFrame* f = pic.impl().frame;
    if (!f || f->format != AV_PIX_FMT_YUV420P || f->width <= 0 || f->height <= 0) return false;
    for (int k = 0; k < 3; ++k) {
        // Strides are handed out unsigned, so a frame stored bottom up, with a negative line size,
        // cannot be described and is refused.
        if (!f->data[k] || f->linesize[k] <= 0) return false;
        out->plane[k] = f->data[k];
        out->stride[k] = size_t(f->linesize[k]);
    }
    out->width = uint32_t(f->width);
    out->height = uint32_t(f->height);
    return true;
}

namespace {

AVCodecID codec_id(uint32_t codec) {
    switch (codec) {
        case 1: return AV_CODEC_ID_MPEG2VIDEO;
        case 11: return AV_CODEC_ID_H264;
        case 12: return AV_CODEC_ID_CAVS;
        case 16: return AV_CODEC_ID_HEVC;
        // A code without a case finds no decoder, which makes Decoder::open() return false.
        default: return AV_CODEC_ID_NONE;
    }
}

uint32_t rate_of(const AVCodecContext* ctx) {
    AVRational r = ctx->framerate;
    // An unknown rate is reported as 0. This test also guards the division below.
    if (r.num <= 0 || r.den <= 0) return 0;
    // Widened to 64 bits before multiplying, then truncated: 30000/1001 gives 29970 and 25/1 gives
    // 25000.
    return static_cast<uint32_t>(int64_t(r.num) * 1000 / r.den);
}

// Takes ownership of the frame: from here on Picture::Impl frees it, and the caller must not.
PicturePtr wrap(AVFrame* moved, uint32_t rate_x1000) {
    auto impl = std::make_unique<Picture::Impl>();
    impl->frame = moved;
    impl->has_pts = moved->pts != AV_NOPTS_VALUE;
    impl->pts = impl->has_pts ? static_cast<uint64_t>(moved->pts) : 0;
    impl->rate_x1000 = rate_x1000;
    return std::make_shared<Picture>(std::move(impl));
}

}  // namespace

struct Decoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> buf;
    int max_w = int(kMaxPictureSide), max_h = int(kMaxPictureSide);
    bool refused = false;  // a picture came out beyond the bounds

    // Takes out every picture the decoder has ready, appending to out in output order. It stops at
    // the first non-zero result, whether more input is wanted, the stream has ended or an error
    // occurred.
    void receive(std::vector<PicturePtr>* out) {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            // An oversized picture is dropped, not handed out, and the flag lets decode() report
            // it. Later pictures are still taken.
            if (frame->width > max_w || frame->height > max_h) refused = true;
            if (frame->width > 0 && frame->height > 0 && frame->width <= max_w && frame->height <= max_h) {
                AVFrame* kept = av_frame_alloc();
                if (kept) {
                    // Moves the buffer references without copying pixels and leaves frame blank,
                    // ready for the next receive.
                    av_frame_move_ref(kept, frame);
                    out->push_back(wrap(kept, rate_of(ctx)));
                }
            }
            av_frame_unref(frame);
        }
    }
};

Decoder::Decoder() : impl_(new Impl) {}
Decoder::~Decoder() { close(); }

// Can be called again on an open decoder: the old stream's state is dropped first, even if the new
// open then fails. After any failure is_open() is false.
bool Decoder::open(uint32_t codec, uint32_t max_width, uint32_t max_height) {
    close();
    const AVCodec* c = avcodec_find_decoder(codec_id(codec));
    if (!c) return false;
    Impl& m = *impl_;
    // A bound of 0 becomes 1, and one above kMaxPictureSide is lowered to it.
    m.max_w = int(std::min(std::max(max_width, 1u), kMaxPictureSide));
    m.max_h = int(std::min(std::max(max_height, 1u), kMaxPictureSide));
    m.ctx = avcodec_alloc_context3(c);
    m.pkt = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.ctx || !m.pkt || !m.frame) {
        close();
        return false;
    }
    m.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    // Together with the bit-exact flag, this fixes the inverse transform, so the pixels and their
    // MD5 do not hang on which faster routine a processor offers.
    m.ctx->idct_algo = FF_IDCT_SIMPLE;
    // With a single thread there is no frame threading, which would hold pictures back by several
    // packets.
    m.ctx->thread_count = 1;
    m.ctx->err_recognition = 0;
    // libavcodec refuses by area before it allocates; the MPEG-2 decoder checks a padded frame of
    // some 3.5 times the picture's, so the area allows a little more. Each side is held to the
    // bound exactly as the picture comes out.
    m.ctx->max_pixels = int64_t(m.max_w) * m.max_h * 15 / 4;
    av_log_set_level(AV_LOG_QUIET);
    qzav::route_log();
    if (avcodec_open2(m.ctx, c, nullptr) < 0) {
        close();
        return false;
    }
    return true;
}

void Decoder::close() {
    Impl& m = *impl_;
    if (m.ctx) avcodec_free_context(&m.ctx);
    if (m.pkt) av_packet_free(&m.pkt);
    if (m.frame) av_frame_free(&m.frame);
}

bool Decoder::is_open() const { return impl_->ctx != nullptr; }

void Decoder::set_intra_only(bool on) {
    // Does nothing while closed, and the setting lives in the context: after a new open() it is
    // back to the default and has to be set again.
    if (impl_->ctx) impl_->ctx->skip_frame = on ? AVDISCARD_NONINTRA : AVDISCARD_DEFAULT;
}

// Pictures are appended to out even when the result is false, so a caller should look at both. A
// picture may also belong to an earlier packet, since the decoder puts them in display order.
bool Decoder::decode(const uint8_t* data, size_t len, bool has_pts, uint64_t pts, std::vector<PicturePtr>* out) {
    Impl& m = *impl_;
    if (!m.ctx || !data || !len || len > (64u << 20)) return false;
    // libavcodec reads a little past the end of the data it is given.
    m.buf.assign(data, data + len);
    // The size passed on stays len, and the zeroed padding lies beyond it, so that over-reading
    // finds defined bytes.
    m.buf.resize(len + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    m.pkt->data = m.buf.data();
    m.pkt->size = static_cast<int>(len);
    m.pkt->pts = has_pts ? static_cast<int64_t>(pts) : AV_NOPTS_VALUE;
    m.pkt->dts = AV_NOPTS_VALUE;
    int r = avcodec_send_packet(m.ctx, m.pkt);
    // EAGAIN means the decoder takes no input until its output is collected. The packet was not
    // consumed, so it is sent again after the pictures are taken.
    if (r == AVERROR(EAGAIN)) {
        m.receive(out);
        r = avcodec_send_packet(m.ctx, m.pkt);
    }
    // The packet only borrowed buf, which the next call may reallocate, so no stale pointer is
    // left in it.
    m.pkt->data = nullptr;
    m.pkt->size = 0;
    m.refused = false;
    m.receive(out);
    return r >= 0 && !m.refused;
}

void Decoder::drain(std::vector<PicturePtr>* out) {
    Impl& m = *impl_;
    if (!m.ctx) return;
    if (avcodec_send_packet(m.ctx, nullptr) >= 0) m.receive(out);
    // The null packet puts the decoder in draining mode, where it refuses further input. The flush
    // ends that, so decode() can go on with a new sequence.
    avcodec_flush_buffers(m.ctx);
}

void Decoder::flush() {
    if (impl_->ctx) avcodec_flush_buffers(impl_->ctx);
}

PicturePtr decode_still(uint32_t codec, const uint8_t* data, size_t len, uint32_t max_width, uint32_t max_height) {
    Decoder d;
    if (!d.open(codec, max_width, max_height)) return nullptr;
    std::vector<PicturePtr> out;
    d.decode(data, len, false, 0, &out);
    // A lone picture usually stays inside the decoder waiting for a successor, so draining is what
    // brings it out. The result of decode() is not needed, because an empty list already tells of
    // failure.
    d.drain(&out);
    return out.empty() ? nullptr : out.front();
}

PicturePtr picture_from_yuy2(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch) {
    // YUY2 takes two bytes a pixel, so a row of 720 pixels needs a pitch of at least 1440.
    if (!data || !width || !height || width > 8192 || height > 8192 || pitch < width * 2) return nullptr;
    AVFrame* f = av_frame_alloc();
    if (!f) return nullptr;
    f->format = AV_PIX_FMT_YUYV422;
    f->width = int(width);
    f->height = int(height);
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    // Copied row by row because the source pitch and the frame's aligned line size may differ. The
    // caller's data is no longer needed afterwards.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(f->data[0] + size_t(y) * f->linesize[0], data + size_t(y) * pitch, size_t(width) * 2);
    f->pts = AV_NOPTS_VALUE;
    return wrap(f, 0);
}

// ---------------------------------------------------------------- encoder

struct H264Encoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    std::vector<uint8_t> header;
    int64_t pts = 0;
    // The FFmpeg free calls accept null and reset the pointers, so this may run on a half-built or
    // already closed encoder.
    void free() {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        header.clear();
        pts = 0;
    }
    ~Impl() { free(); }
};

H264Encoder::H264Encoder() : impl_(new Impl) {}
H264Encoder::~H264Encoder() = default;

bool H264Encoder::open(const EncoderConfig& cfg) {
    Impl& k = *impl_;
    // The old encoder goes before the settings are checked, so a refused open() leaves it closed
    // with an empty header.
    k.free();
    if (!cfg.width || !cfg.height || !cfg.rate_x100 || cfg.width > 8192 || cfg.height > 8192) return false;
    const AVCodec* c = avcodec_find_encoder_by_name("libx264");
    if (!c) return false;
    k.ctx = avcodec_alloc_context3(c);
    k.frame = av_frame_alloc();
    k.pkt = av_packet_alloc();
    if (!k.ctx || !k.frame || !k.pkt) {
        k.free();
        return false;
    }
    AVCodecContext* x = k.ctx;
    x->width = int(cfg.width);
    x->height = int(cfg.height);
    x->pix_fmt = AV_PIX_FMT_NV12;
    // One tick is one picture: a rate_x100 of 2997 gives 100/2997 s, which is why encode() just
    // adds 1 to pts.
    x->time_base = AVRational{100, int(cfg.rate_x100)};
    x->framerate = AVRational{int(cfg.rate_x100), 100};
    x->bit_rate = int64_t(cfg.bitrate_kbps) * 1000;
    // A gop of 0 is taken as 1, which makes every picture a key picture.
    x->gop_size = int(cfg.gop ? cfg.gop : 1);
    // Without B pictures the packets come out in the order the pictures went in.
    x->max_b_frames = 0;
    x->thread_count = 1;  // one core: the console road keeps the encoder busy by design
    // Puts the parameter sets in extradata, copied into header below. As repeat-headers is 0, they
    // are not in the packets, and a receiver must get header() first.
    x->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(x->priv_data, "preset", "ultrafast", 0);
    av_opt_set(x->priv_data, "tune", "zerolatency", 0);
    av_opt_set(x->priv_data, "forced-idr", "1", 0);
    av_opt_set(x->priv_data, "x264-params", "scenecut=0:min-keyint=1:annexb=1:repeat-headers=0:log=-1", 0);
    av_log_set_level(AV_LOG_QUIET);
    qzav::route_log();
    if (avcodec_open2(x, c, nullptr) < 0) {
        k.free();
        return false;
    }
    k.frame->format = AV_PIX_FMT_NV12;
    k.frame->width = x->width;
    k.frame->height = x->height;
    if (av_frame_get_buffer(k.frame, 0) < 0) {
        k.free();
        return false;
    }
    k.header.assign(x->extradata, x->extradata + x->extradata_size);
    return true;
}

uint32_t H264Encoder::width() const { return impl_->ctx ? uint32_t(impl_->ctx->width) : 0; }
uint32_t H264Encoder::height() const { return impl_->ctx ? uint32_t(impl_->ctx->height) : 0; }
const std::vector<uint8_t>& H264Encoder::header() const { return impl_->header; }

// Both inputs are packed NV12 planes with rows of exactly width bytes and no padding. They are
// copied before the call returns.
bool H264Encoder::encode(const uint8_t* luma, const uint8_t* chroma, bool force_idr, const Sink& out) {
    Impl& k = *impl_;
    if (!k.ctx || !luma || !chroma) return false;
    int w = k.ctx->width, h = k.ctx->height;
    // The encoder may still hold a reference to the previous picture's buffer. This gives the
    // frame a fresh one in that case, so the copy below does not alter it.
    if (av_frame_make_writable(k.frame) < 0) return false;
    for (int y = 0; y < h; ++y) std::memcpy(k.frame->data[0] + size_t(y) * k.frame->linesize[0], luma + size_t(y) * w, w);
    for (int y = 0; y < h / 2; ++y)
        std::memcpy(k.frame->data[1] + size_t(y) * k.frame->linesize[1], chroma + size_t(y) * w, w);
    k.frame->pts = k.pts++;
    // Set for each picture, since the frame is reused: otherwise one forced IDR would force all
    // that follow.
    k.frame->pict_type = force_idr ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(k.ctx, k.frame) < 0) return false;
    while (avcodec_receive_packet(k.ctx, k.pkt) == 0) {
        // The bytes are valid only during this call, as the packet is released right after. With
        // an empty sink the packets are still taken out, so the encoder does not fill up.
        if (out) out(k.pkt->data, size_t(k.pkt->size), (k.pkt->flags & AV_PKT_FLAG_KEY) != 0);
        av_packet_unref(k.pkt);
    }
    return true;
}

}  // namespace qzmedia
