// Composition and capture of a 1920 x 1080 display with two windows (a full-screen window and a
// picture-in-picture window, each showing a decoder's 720 x 576 picture), against a memcpy of
// one 1920 x 1080 frame of 32-bit pixels and against libswscale doing the same two scalings
// (bilinear, into 32-bit pixels) plus the blend of the PIP over the full-screen picture, in the
// same run, the two alternating (run by hand; it prints its figures).
// Every composition is of a display that changed: each frame the two decoders show other
// pictures (a set of distinct 720 x 576 pictures, encoded here and decoded by the decoders) and
// the display's colour changes, so nothing composed before can be reused; the bench checks that
// each composed frame differs from the one before. The PIP window is opaque, then half
// transparent. The capture is the capture engine's single frame of a changed display into its
// memory area, start to callback, printed whole and less the composition inside it. Goals: at
// most the peer's time, and within 10 times the copy.
// Usage: bench_compose [frames, default 200]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "display_compose.h"
#include "qz_cap.h"
#include "qz_display.h"
#include "qz_sys.h"
#include "qz_video.h"
#include "qztest.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double median_ms(int n, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        f(i);
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return median(t);
}

// Times `timed(i)` for frames `from` to `from + n`, each after an untimed `prepare(i)`; appends
// the times (ms) to `out`.
template <class P, class F>
void time_frames(int from, int n, P&& prepare, F&& timed, std::vector<double>* out) {
    for (int i = from; i < from + n; ++i) {
        prepare(i);
        auto t0 = Clock::now();
        timed(i);
        out->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
}

// Distinct 720 x 576 pictures: a pattern that moves and changes colour with `k`, each encoded as
// a whole I picture (its parameter sets before it).
std::vector<std::vector<uint8_t>> make_pictures(int count) {
    const uint32_t w = 720, h = 576;
    qzmedia::H264Encoder enc;
    qzmedia::EncoderConfig cfg;
    cfg.width = w;
    cfg.height = h;
    cfg.rate_x100 = 2500;
    cfg.bitrate_kbps = 8000;
    cfg.gop = 1;
    std::vector<std::vector<uint8_t>> out;
    if (!enc.open(cfg)) return out;
    std::vector<uint8_t> luma(size_t(w) * h), chroma(size_t(w) * h / 2);
    for (int k = 0; k < count; ++k) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                luma[size_t(y) * w + x] = uint8_t(((x + 24 * k) ^ (y * 2 + 40 * k)) + ((x / 90 + y / 72 + k) & 1) * 64);
        for (uint32_t y = 0; y < h / 2; ++y)
            for (uint32_t x = 0; x < w; x += 2) {
                chroma[size_t(y) * w + x] = uint8_t(64 + 16 * k + x / 8);
                chroma[size_t(y) * w + x + 1] = uint8_t(200 - 12 * k + y / 4);
            }
        std::vector<uint8_t> pic = enc.header();
        enc.encode(luma.data(), chroma.data(), true, [&](const uint8_t* d, size_t n, bool) { pic.insert(pic.end(), d, d + n); });
        out.push_back(std::move(pic));
    }
    return out;
}

// The peer: the same pictures decoded by libavcodec, then libswscale's two scalings into a
// 1920 x 1080 frame of 32-bit pixels (the PIP into its own buffer when it is blended) and the
// blend, with the flags the picture path uses.
class Peer {
public:
    bool open(const std::vector<std::vector<uint8_t>>& pics) {
        const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(c);
        if (!ctx) return false;
        ctx->flags |= AV_CODEC_FLAG_BITEXACT;
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, c, nullptr) < 0) return false;
        AVPacket* pkt = av_packet_alloc();
        for (const auto& p : pics) {
            std::vector<uint8_t> buf(p);
            buf.resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = buf.data();
            pkt->size = int(p.size());
            AVFrame* f = av_frame_alloc();
            if (avcodec_send_packet(ctx, pkt) < 0 || (avcodec_receive_frame(ctx, f) < 0 &&
                                                      (avcodec_send_packet(ctx, nullptr), avcodec_receive_frame(ctx, f) < 0))) {
                av_frame_free(&f);
                break;
            }
            frames_.push_back(f);
            avcodec_flush_buffers(ctx);
        }
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        if (frames_.size() != pics.size()) return false;
        const AVFrame* f = frames_[0];
        full_ = sws_getContext(f->width, f->height, AVPixelFormat(f->format), 1920, 1080, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
        pip_ = sws_getContext(f->width, f->height, AVPixelFormat(f->format), kPipW, kPipH, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                              nullptr, nullptr, nullptr);
        out_.assign(size_t(1920) * 1080, 0);
        tmp_.assign(size_t(kPipW) * kPipH, 0);
        return full_ && pip_;
    }
    ~Peer() {
        for (AVFrame*& f : frames_) av_frame_free(&f);
        sws_freeContext(full_);
        sws_freeContext(pip_);
    }
    // One frame: `a` full screen, `b` in the PIP, blended with `alpha` (255: opaque).
    void compose(size_t a, size_t b, uint32_t alpha) {
        uint8_t* d[4] = {reinterpret_cast<uint8_t*>(out_.data()), nullptr, nullptr, nullptr};
        int ds[4] = {1920 * 4, 0, 0, 0};
        sws_scale(full_, frames_[a]->data, frames_[a]->linesize, 0, frames_[a]->height, d, ds);
        uint32_t* at = out_.data() + size_t(kPipY) * 1920 + kPipX;
        if (alpha >= 255) {
            d[0] = reinterpret_cast<uint8_t*>(at);
            sws_scale(pip_, frames_[b]->data, frames_[b]->linesize, 0, frames_[b]->height, d, ds);
            return;
        }
        d[0] = reinterpret_cast<uint8_t*>(tmp_.data());
        ds[0] = kPipW * 4;
        sws_scale(pip_, frames_[b]->data, frames_[b]->linesize, 0, frames_[b]->height, d, ds);
        for (uint32_t y = 0; y < kPipH; ++y) {
            uint32_t* o = at + size_t(y) * 1920;
            const uint32_t* c = tmp_.data() + size_t(y) * kPipW;
            for (uint32_t x = 0; x < kPipW; ++x) {
                uint32_t r = 0xFF000000u;
                for (int s = 0; s < 24; s += 8)
                    r |= ((((o[x] >> s) & 0xFF) * (255 - alpha) + ((c[x] >> s) & 0xFF) * alpha) / 255) << s;
                o[x] = r;
            }
        }
    }
    // Reads picture `k`, as a decoder that just made it leaves it in the caches.
    void touch(size_t k) {
        const AVFrame* f = frames_[k];
        uint32_t sum = 0;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < (p ? f->height / 2 : f->height); ++y) {
                const uint8_t* row = f->data[p] + size_t(y) * f->linesize[p];
                for (int x = 0; x < f->linesize[p]; x += 64) sum += row[x];
            }
        sink_ = sum;
    }
    static constexpr uint32_t kPipX = 1280, kPipY = 60, kPipW = 560, kPipH = 315;

private:
    std::vector<AVFrame*> frames_;
    SwsContext* full_ = nullptr;
    SwsContext* pip_ = nullptr;
    std::vector<uint32_t> out_, tmp_;
    volatile uint32_t sink_ = 0;
};

uint64_t frame_hash(const std::vector<uint32_t>& px) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < px.size(); i += 7) h = (h ^ px[i]) * 1099511628211ull;
    return h;
}

std::mutex g_mu;
std::condition_variable g_cv;
int g_frames = 0;
void on_cap(QZ_HANDLE, QZ_U32, void*) {
    std::lock_guard<std::mutex> g(g_mu);
    ++g_frames;
    g_cv.notify_all();
}

bool check(QZ_RESULT r, const char* what) {
    if (r != QZ_OK) std::fprintf(stderr, "bench_compose: %s failed (%u)\n", what, r);
    return r == QZ_OK;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const uint32_t W = 1920, H = 1080;
    qztest::TempDevice dev;  // the private folder: a simulated device of its own

    QZ_DISPLAY_InitParams_t di{2};
    QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
    QZ_HANDLE disp = QZ_INVALID_HANDLE, win[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    QZ_HANDLE dec[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    if (!check(QZ_DISPLAY_Init(&di), "display init") || !check(QZ_DISPLAY_Open(0, &disp), "display open") ||
        !check(QZ_VIDEO_Init(&vi), "video init"))
        return 1;
    const int kPictures = 12;
    const std::vector<std::vector<uint8_t>> pics = make_pictures(kPictures);
    Peer peer;
    if (int(pics.size()) != kPictures || !peer.open(pics)) {
        std::fprintf(stderr, "bench_compose: the pictures could not be made (libx264, libavcodec)\n");
        return 1;
    }
    // The pictures of frame i: the full-screen window's and the PIP's.
    auto pic_a = [&](int i) { return size_t(i) % pics.size(); };
    auto pic_b = [&](int i) { return size_t(i + 5) % pics.size(); };
    auto show = [&](QZ_HANDLE d, size_t k) {
        QZ_VIDEO_IFrameData_t f{pics[k].data(), QZ_U32(pics[k].size()), E_QZ_VIDEO_CODEC_H264};
        return QZ_VIDEO_PlayIFrame(d, &f);
    };
    for (QZ_U8 i = 0; i < 2; ++i) {
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof attr;
        attr.u8DecoderPath = i;
        if (!check(QZ_DISPLAY_OpenWindowHandle(i, disp, &win[i]), "window open") ||
            !check(QZ_VIDEO_Open(&attr, &dec[i]), "decoder open") || !check(show(dec[i], i), "I-frame") ||
            !check(QZ_DISPLAY_ConnectWindowInput(dec[i], win[i]), "connect") ||
            !check(QZ_DISPLAY_EnableWindow(win[i]), "enable"))
            return 1;
    }
    QZ_DISPLAY_Rect_t pip{Peer::kPipX, Peer::kPipY, Peer::kPipW, Peer::kPipH};
    QZ_DISPLAY_UpdateWindowOutputRect(win[1], &pip);
    QZ_DISPLAY_ApplyWindowRect(win[1]);
    QZ_DISPLAY_SetWindowZOrder(win[1], 1);

    std::vector<uint8_t> a(size_t(W) * H * 4, 1), b(a.size());
    const double copy_ms = median_ms(frames, [&](int i) {
        a[size_t(i) % a.size()] = uint8_t(i);
        std::memcpy(b.data(), a.data(), a.size());
    });
    std::vector<uint32_t> px;
    // Frame i of the display: other pictures in both windows and another colour (untimed).
    auto change = [&](int i) {
        show(dec[0], pic_a(i));
        show(dec[1], pic_b(i));
        QZ_DISPLAY_Color_t c{QZ_U32(i & 0xFF), QZ_U32((i >> 8) & 0xFF), 0x40};
        QZ_DISPLAY_SetDisplayColor(disp, &c);
    };
    auto compose_now = [&](int) { qzsim::display::compose(0, W, H, &px); };
    // Alternating rounds of the model and the peer, opaque and blended; each frame of the model
    // is checked (untimed) to differ from the one before.
    std::vector<double> t_model[2], t_peer[2];
    int same_as_before = 0, frame = 0;
    uint64_t last_hash = 0;
    const int rounds = 5, per = std::max(2, frames / rounds);
    for (int r = 0; r < rounds; ++r)
        for (int blended = 0; blended < 2; ++blended) {
            QZ_DISPLAY_SetWindowAlpha(win[1], blended ? 128 : 255);
            for (int i = frame; i < frame + per; ++i) {
                change(i);
                auto t0 = Clock::now();
                compose_now(i);
                t_model[blended].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                const uint64_t hsh = frame_hash(px);
                same_as_before += hsh == last_hash;
                last_hash = hsh;
            }
            // The peer's frames under the same conditions: the decoders' work done before each, its
            // two pictures just read, as the model's were just decoded.
            time_frames(frame, per, [&](int i) { change(i), peer.touch(pic_a(i)), peer.touch(pic_b(i)); },
                        [&](int i) { peer.compose(pic_a(i), pic_b(i), blended ? 128 : 255); }, &t_peer[blended]);
            frame += per;
        }
    QZ_DISPLAY_SetWindowAlpha(win[1], 255);
    const double opaque_ms = median(t_model[0]), blended_ms = median(t_model[1]);
    const double peer_opaque_ms = median(t_peer[0]), peer_blended_ms = median(t_peer[1]);
    const double unchanged_ms = median_ms(frames, [&](int) { qzsim::display::compose(0, W, H, &px); });
    // What was composed is the pictures: the frame is not one colour.
    const size_t differing = size_t(std::count_if(px.begin(), px.end(), [&](uint32_t p) { return p != px[0]; }));

    // The capture engine: one frame of the display, 32-bit, from Start to the data callback.
    QZ_SYS_InitParams_t si{};
    QZ_CAP_InitParams_t ci{sizeof(QZ_CAP_InitParams_t), 0};
    QZ_SYS_MmapInfo_t area{};
    QZ_HANDLE cap = QZ_INVALID_HANDLE;
    QZ_CAP_OpenParams_t o{};
    o.u16SizeofStructure = sizeof o;
    o.u16Alignment = 32;
    o.u16Width = W;
    o.u16Height = H;
    o.eMemFormat = 1;
    QZ_CAP_ConnectParams_t whole{};
    whole.u16SizeofStructure = sizeof whole;
    QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA, on_cap, 0};
    if (!check(QZ_SYS_Init(&si), "sys init") || !check(QZ_CAP_Init(&ci), "capture init") ||
        !check(QZ_SYS_GetMmapInfo("E_MMAP_ID_DIP_10M_1", &area), "memory area"))
        return 1;
    o.u32BufferAddr = area.u32Addr;
    o.u32BufferSize = area.u32Size;
    if (!check(QZ_CAP_Open(&o, &cap), "capture open") || !check(QZ_CAP_ConnectDisplay(cap, disp, &whole), "capture connect") ||
        !check(QZ_CAP_RegisterCallback(cap, &cb), "capture callback"))
        return 1;
    std::vector<double> t_capture;
    time_frames(frame, frames, change, [&](int) {  // a composition of a changed display inside each capture
        int before;
        {
            std::lock_guard<std::mutex> g(g_mu);
            before = g_frames;
        }
        QZ_CAP_Start(cap);
        {
            std::unique_lock<std::mutex> g(g_mu);
            g_cv.wait_for(g, std::chrono::seconds(5), [&] { return g_frames > before; });
        }
        QZ_CAP_ProcessDone(cap, 0);
        QZ_CAP_Stop(cap);
    }, &t_capture);
    const double capture_ms = median(t_capture);
    QZ_CAP_Close(cap);
    QZ_CAP_DeInit();
    QZ_SYS_DeInit();
    for (int i = 0; i < 2; ++i) {
        QZ_DISPLAY_DisconnectWindowInput(win[i]);
        QZ_VIDEO_Close(dec[i]);
        QZ_DISPLAY_CloseWindowHandle(win[i]);
    }
    QZ_VIDEO_DeInit();
    QZ_DISPLAY_Close(disp);
    QZ_DISPLAY_DeInit();

    std::printf("1920x1080 display, two windows of 720x576 pictures (full screen, and 560x315 PIP), %d distinct "
                "pictures, %d frames each way, medians of %d alternating rounds:\n",
                kPictures, int(t_model[0].size()), rounds);
    std::printf("memcpy of one 1920x1080 frame of 32-bit pixels: %.2f ms\n", copy_ms);
    std::printf("the last composed frame: %.1f %% of its pixels differ from its first; composed frames equal to the one "
                "before: %d of %d\n",
                100.0 * differing / px.size(), same_as_before, int(t_model[0].size() + t_model[1].size()));
    auto line = [&](const char* what, double ms, double peer_ms) {
        std::printf("%-44s %6.2f ms = %5.1f times the copy (goal within 10 times: %s)", what, ms, ms / copy_ms,
                    ms <= 10 * copy_ms ? "met" : "missed");
        if (peer_ms > 0)
            std::printf("; libswscale + blend %.2f ms, the model %.2f times it (goal at most: %s)", peer_ms, ms / peer_ms,
                        ms <= peer_ms ? "met" : "missed");
        std::printf("\n");
    };
    line("composition, PIP opaque:", opaque_ms, peer_opaque_ms);
    line("composition, PIP half transparent:", blended_ms, peer_blended_ms);
    line("composition of an unchanged display:", unchanged_ms, 0);
    std::printf("capture of a changed display (start to callback, its composition included): %.2f ms\n", capture_ms);
    line("the capture less its composition:", capture_ms - opaque_ms, 0);
    return 0;
}
