// Composition and capture of a 1920 x 1080 display with two windows (a full-screen window and a
// picture-in-picture window, each showing a decoder's 720 x 576 picture), against a memcpy of
// one 1920 x 1080 frame of 32-bit pixels in the same run (run by hand; it prints its figures).
// Each composition is a fresh one (the display's colour changes between frames, so nothing
// composed before is reused); the PIP window is opaque, then half transparent. The capture is
// the capture engine's single frame of the display into its memory area, start to callback.
// Goal: within 10 times the copy.
// Usage: bench_compose [frames, default 200]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "display_compose.h"
#include "qz_cap.h"
#include "qz_display.h"
#include "qz_sys.h"
#include "qz_video.h"
#include "qztest.h"
#include "video/qz_demo_video_flow.h"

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
    const QZ_U32 codecs[2] = {E_QZ_VIDEO_CODEC_MPEG2, E_QZ_VIDEO_CODEC_H264};
    for (QZ_U8 i = 0; i < 2; ++i) {
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof attr;
        attr.u8DecoderPath = i;
        QZ_VIDEO_IFrameData_t still = QZ_DEMO_VIDEO_BuiltInIFrame(codecs[i]);
        if (!check(QZ_DISPLAY_OpenWindowHandle(i, disp, &win[i]), "window open") ||
            !check(QZ_VIDEO_Open(&attr, &dec[i]), "decoder open") || !check(QZ_VIDEO_PlayIFrame(dec[i], &still), "I-frame") ||
            !check(QZ_DISPLAY_ConnectWindowInput(dec[i], win[i]), "connect") ||
            !check(QZ_DISPLAY_EnableWindow(win[i]), "enable"))
            return 1;
    }
    QZ_DISPLAY_Rect_t pip{1280, 60, 560, 315};
    QZ_DISPLAY_UpdateWindowOutputRect(win[1], &pip);
    QZ_DISPLAY_ApplyWindowRect(win[1]);
    QZ_DISPLAY_SetWindowZOrder(win[1], 1);

    std::vector<uint8_t> a(size_t(W) * H * 4, 1), b(a.size());
    const double copy_ms = median_ms(frames, [&](int i) {
        a[size_t(i) % a.size()] = uint8_t(i);
        std::memcpy(b.data(), a.data(), a.size());
    });
    std::vector<uint32_t> px;
    auto compose_fresh = [&](int i) {
        QZ_DISPLAY_Color_t c{QZ_U32(i & 1), 0, 0};  // a new background: nothing reused
        QZ_DISPLAY_SetDisplayColor(disp, &c);
        qzsim::display::compose(0, W, H, &px);
    };
    const double opaque_ms = median_ms(frames, compose_fresh);
    QZ_DISPLAY_SetWindowAlpha(win[1], 128);
    const double blended_ms = median_ms(frames, compose_fresh);
    QZ_DISPLAY_SetWindowAlpha(win[1], 255);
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
    const double capture_ms = median_ms(frames, [&](int i) {
        compose_fresh(i);  // a fresh composition inside each capture, the colour changed first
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
    }) - opaque_ms;  // less the composition done before the start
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

    std::printf("1920x1080 display, two windows of 720x576 pictures (full screen, and 560x315 PIP), %d frames, medians:\n",
                frames);
    std::printf("memcpy of one 1920x1080 frame of 32-bit pixels: %.2f ms\n", copy_ms);
    std::printf("the composed frame: %.1f %% of its pixels differ from its first\n", 100.0 * differing / px.size());
    auto line = [&](const char* what, double ms) {
        std::printf("%-44s %6.2f ms = %5.1f times the copy; goal within 10 times: %s\n", what, ms, ms / copy_ms,
                    ms <= 10 * copy_ms ? "met" : "missed");
    };
    line("composition, PIP opaque:", opaque_ms);
    line("composition, PIP half transparent:", blended_ms);
    line("composition of an unchanged display:", unchanged_ms);
    line("capture of the display (start to callback):", capture_ms);
    return 0;
}
