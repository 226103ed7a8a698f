// What a window shows of the decoder, captured as the capture engine sees it (format 1, the
// picture's own size), against this test's own libavcodec decoding of the same picture,
// itself checked against ffmpeg's frame checksums.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "av_feed.h"
#include "capture.h"
#include "display_compose.h"
#include "display/qz_demo_display.h"
#include "qz_cap.h"
#include "qzsim/qzsim.h"
#include "qz_sys.h"
#include "qz_video.h"
#include "qztest.h"
#include "test_paths.h"
#include "ts_reader.h"
#include "video_model.h"
#include "picture_reference.h"
#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_sync.h"
#include "video/qz_demo_cap.h"
#include "video/qz_demo_video.h"
#include "video/qz_demo_video_flow.h"

namespace {

using picref::Frame;
using picref::fixture_md5;
using picref::psnr;
using picref::reference_decode;
using picref::programme_pictures;

std::mutex g_mu;
std::condition_variable g_cv;
int g_frames = 0;
void on_cap(QZ_HANDLE, QZ_U32, void*) {
    std::lock_guard<std::mutex> g(g_mu);
    ++g_frames;
    g_cv.notify_all();
}

class VideoCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &disp_, &win_), 0u);
        QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
        ASSERT_EQ(QZ_VIDEO_Init(&vi), QZ_OK);
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof attr;
        ASSERT_EQ(QZ_VIDEO_Open(&attr, &dec_), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_ConnectWindowInput(dec_, win_), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_EnableWindow(win_), QZ_OK);
        QZ_SYS_InitParams_t si{};
        ASSERT_EQ(QZ_SYS_Init(&si), QZ_OK);
        QZ_CAP_InitParams_t ci{sizeof(QZ_CAP_InitParams_t), 0};
        ASSERT_EQ(QZ_CAP_Init(&ci), QZ_OK);
        ASSERT_EQ(QZ_SYS_GetMmapInfo("E_DFB_JPD_WRITE", &area_), QZ_OK);
    }
    void TearDown() override {
        QZ_CAP_DeInit();
        QZ_SYS_DeInit();
        QZ_DISPLAY_DisconnectWindowInput(win_);
        QZ_VIDEO_Close(dec_);
        QZ_VIDEO_DeInit();
        QZ_DEMO_DISPLAY_UninstallEnv(disp_, win_);
    }
    // A single-frame capture of window `win` at w x h, format 1, with the data callback.
    QZ_HANDLE open_capture(QZ_HANDLE win, int w, int h) {
        QZ_CAP_OpenParams_t o{};
        o.u16SizeofStructure = sizeof o;
        o.u32BufferAddr = area_.u32Addr;
        o.u32BufferSize = area_.u32Size;
        o.u16Alignment = 32;
        o.u16Width = static_cast<QZ_U16>(w);
        o.u16Height = static_cast<QZ_U16>(h);
        o.eMemFormat = 1;
        QZ_HANDLE cap = QZ_INVALID_HANDLE;
        EXPECT_EQ(QZ_CAP_Open(&o, &cap), QZ_OK);
        QZ_CAP_ConnectParams_t c{};
        c.u16SizeofStructure = sizeof c;
        EXPECT_EQ(QZ_CAP_ConnectWindow(cap, win, &c), QZ_OK);
        QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA, on_cap, 0};
        EXPECT_EQ(QZ_CAP_RegisterCallback(cap, &cb), QZ_OK);
        return cap;
    }
    // One frame of the window at w x h, format 1.
    std::vector<uint8_t> capture_window(int w, int h) {
        QZ_HANDLE cap = open_capture(win_, w, h);
        int before;
        {
            std::lock_guard<std::mutex> g(g_mu);
            before = g_frames;
        }
        EXPECT_EQ(QZ_CAP_Start(cap), QZ_OK);
        {
            std::unique_lock<std::mutex> g(g_mu);
            EXPECT_TRUE(g_cv.wait_for(g, std::chrono::seconds(5), [&] { return g_frames > before; }));
        }
        QZ_VIRT va = 0;
        EXPECT_EQ(QZ_SYS_MmapPa2Va(area_.u32Addr, &va, w * h * 4), QZ_OK);
        std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(va), reinterpret_cast<uint8_t*>(va) + size_t(w) * h * 4);
        QZ_CAP_Stop(cap);
        QZ_CAP_Close(cap);
        return out;
    }
    qztest::TempDevice dev_;
    QZ_HANDLE disp_ = QZ_INVALID_HANDLE, win_ = QZ_INVALID_HANDLE, dec_ = QZ_INVALID_HANDLE;
    QZ_SYS_MmapInfo_t area_{};
};

}  // namespace

TEST_F(VideoCapture, PausedPictureOfTheWindowIsTheStreamsPicture) {
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 851, 0x1FFF);
    ASSERT_GT(d.pes.size(), 30u);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    std::vector<std::vector<uint8_t>> units;
    std::vector<int64_t> pts;
    for (size_t i = 0; i < 30; ++i) {
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, d.pes[i].data(), d.pes[i].size());
        const auto& p = d.pes[i];
        size_t hl = 9 + p[8];
        units.emplace_back(p.begin() + hl, p.end());
        pts.push_back((int64_t(p[9] & 0x0E) << 29) | (p[10] << 22) | ((p[11] & 0xFE) << 14) | (p[12] << 7) | (p[13] >> 1));
    }
    ASSERT_TRUE(qzsim::video::settle(0));
    ASSERT_EQ(QZ_VIDEO_Pause(dec_), QZ_OK);
    for (size_t i = 30; i < 40; ++i)
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, d.pes[i].data(), d.pes[i].size());
    ASSERT_TRUE(qzsim::video::settle(0));
    QZ_U64 shown_pts = 0;
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_CURRENT_PTS, &shown_pts), QZ_OK);
    std::vector<Frame> ref = reference_decode(AV_CODEC_ID_H264, units, pts);
    const Frame* want = nullptr;
    for (const auto& f : ref)
        if (f.pts == static_cast<int64_t>(shown_pts)) want = &f;
    ASSERT_NE(want, nullptr) << "PTS " << shown_pts;
    EXPECT_EQ(want->md5, fixture_md5("dvbc_786000.851.framemd5", want->pts));
    std::vector<uint8_t> got = capture_window(want->w, want->h);
    EXPECT_GE(psnr(got, want->bgra), 40.0);
}

// Steps on a paused live decoder: each shows the picture after the one shown, in display
// order, while the stream goes on arriving, and the window shows it.
TEST_F(VideoCapture, StepsWhilePausedShowTheNextPictures) {
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 851, 0x1FFF);
    ASSERT_GT(d.pes.size(), 60u);
    const std::vector<Frame> ref = programme_pictures(851);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    auto deliver = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, d.pes[i].data(), d.pes[i].size());
        ASSERT_TRUE(qzsim::video::settle(0));
    };
    deliver(0, 30);
    ASSERT_EQ(QZ_VIDEO_Pause(dec_), QZ_OK);
    QZ_U64 shown = 0;
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_CURRENT_PTS, &shown), QZ_OK);
    deliver(30, 45);  // live: the stream goes on while paused
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(QZ_VIDEO_StepDisp(dec_), QZ_OK);
        deliver(45 + step, 46 + step);
        auto next = std::upper_bound(ref.begin(), ref.end(), static_cast<int64_t>(shown),
                                     [](int64_t v, const Frame& f) { return v < f.pts; });
        ASSERT_NE(next, ref.end());
        QZ_U64 now = 0;
        ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_CURRENT_PTS, &now), QZ_OK);
        EXPECT_EQ(static_cast<int64_t>(now), next->pts) << "after PTS " << shown;
        EXPECT_EQ(next->md5, fixture_md5("dvbc_786000.851.framemd5", next->pts));
        std::vector<uint8_t> got = capture_window(next->w, next->h);
        EXPECT_GE(psnr(got, next->bgra), 40.0);
        shown = now;
    }
    EXPECT_EQ(QZ_VIDEO_Resume(dec_), QZ_OK);
}

TEST_F(VideoCapture, BuiltInIFramesAsTheWindowShowsThem) {
    struct Case {
        QZ_U32 codec;
        AVCodecID id;
        const char* fixture;
    } cases[] = {{E_QZ_VIDEO_CODEC_MPEG2, AV_CODEC_ID_MPEG2VIDEO, "iframe_mpeg2_720x576.m2v.framemd5"},
                 {E_QZ_VIDEO_CODEC_H264, AV_CODEC_ID_H264, "iframe_h264_720x576.h264.framemd5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        QZ_VIDEO_IFrameData_t rec = QZ_DEMO_VIDEO_BuiltInIFrame(c.codec);
        ASSERT_EQ(QZ_VIDEO_PlayIFrame(dec_, &rec), QZ_OK);
        const auto* p = static_cast<const uint8_t*>(rec.pData);
        std::vector<Frame> ref = reference_decode(c.id, {std::vector<uint8_t>(p, p + rec.u32Size)}, {0});
        ASSERT_EQ(ref.size(), 1u);
        EXPECT_EQ(ref[0].md5, fixture_md5(c.fixture, -1));
        std::vector<uint8_t> got = capture_window(720, 576);
        EXPECT_GE(psnr(got, ref[0].bgra), 40.0);
        ASSERT_EQ(QZ_VIDEO_StopIFrame(dec_), QZ_OK);
    }
}

// Window `win` composed at width x height, as bytes: 0xAARRGGBB in memory is B, G, R, A, the
// references' byte order.
bool window_bgra(QZ_HANDLE win, uint32_t width, uint32_t height, std::vector<uint8_t>* out) {
    std::vector<uint32_t> px;
    if (!qzsim::display::compose_window(win, width, height, &px)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(px.data());
    out->assign(bytes, bytes + px.size() * 4);
    return true;
}

// A window scaled to the full screen and to a picture-in-picture is the picture as libswscale's
// bilinear scaler makes it (enlarged, by the display's own scaler: within the rounding, a few
// levels at most); half transparent over a
// full-screen colour, each of its pixels is that colour and its opaque pixel mixed at its alpha
// (per colour, rounded down), and a transparent one leaves the colour.
TEST_F(VideoCapture, ScaledWindowIsTheBilinearPictureAndBlendsAsItsPixels) {
    QZ_VIDEO_IFrameData_t rec = QZ_DEMO_VIDEO_BuiltInIFrame(E_QZ_VIDEO_CODEC_H264);
    ASSERT_EQ(QZ_VIDEO_PlayIFrame(dec_, &rec), QZ_OK);
    const auto* p = static_cast<const uint8_t*>(rec.pData);
    const std::vector<uint8_t> unit(p, p + rec.u32Size);
    struct Size {
        uint16_t w, h;
    };
    for (Size sz : {Size{1920, 1080}, Size{560, 315}}) {
        SCOPED_TRACE(sz.w);
        std::vector<Frame> ref = reference_decode(AV_CODEC_ID_H264, {unit}, {0}, sz.w, sz.h);
        ASSERT_EQ(ref.size(), 1u);
        std::vector<uint8_t> got;
        ASSERT_TRUE(window_bgra(win_, sz.w, sz.h, &got));
        EXPECT_GE(psnr(got, ref[0].scaled), 40.0);
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (i % 4 != 3) worst = std::max(worst, std::abs(int(got[i]) - int(ref[0].scaled[i])));
        EXPECT_LE(worst, 8) << "PSNR " << psnr(got, ref[0].scaled);  // libswscale's own modes differ by some
    }

    // Window 1 full screen in one colour under the picture in window 0, shown in part of it.
    QZ_HANDLE under = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(1, disp_, &under), QZ_OK);
    const QZ_DISPLAY_Color_t colour{0x37, 0xC4, 0x9A};
    ASSERT_EQ(QZ_DISPLAY_SetWindowMuteColor(under, &colour), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_EnableWindowMute(under, 1), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_EnableWindow(under), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_SetWindowZOrder(under, 0), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_SetWindowZOrder(win_, 1), QZ_OK);
    QZ_DISPLAY_Rect_t part{300, 200, 1200, 700};  // enlarged: scaled and blended in one pass
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(win_, &part), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(win_), QZ_OK);
    auto compose = [&](uint32_t alpha) {
        EXPECT_EQ(QZ_DISPLAY_SetWindowAlpha(win_, alpha), QZ_OK);
        std::vector<uint32_t> px;
        EXPECT_TRUE(qzsim::display::compose(0, 1920, 1080, &px));
        return px;
    };
    const std::vector<uint32_t> opaque = compose(255);
    ASSERT_EQ(opaque.size(), size_t(1920) * 1080);
    const uint32_t bg = 0xFF000000u | 0x37C49Au;
    for (uint32_t alpha : {128u, 77u, 1u, 0u}) {
        SCOPED_TRACE(alpha);
        const std::vector<uint32_t> px = compose(alpha);
        ASSERT_EQ(px.size(), opaque.size());
        size_t wrong = 0, shown = 0;
        for (uint32_t y = 0; y < 1080; ++y)
            for (uint32_t x = 0; x < 1920; ++x) {
                const size_t i = size_t(y) * 1920 + x;
                const bool in = x >= 300 && x < 1500 && y >= 200 && y < 900;
                uint32_t want = bg;
                if (in) {
                    want = 0xFF000000u;
                    for (int s = 0; s < 24; s += 8)
                        want |= ((((bg >> s) & 0xFF) * (255 - alpha) + ((opaque[i] >> s) & 0xFF) * alpha) / 255) << s;
                    shown += opaque[i] != bg;
                }
                wrong += px[i] != want;
            }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(shown, size_t(1200) * 700 / 2) << "the picture shows in its window";
    }
    ASSERT_EQ(QZ_DISPLAY_CloseWindowHandle(under), QZ_OK);
}

// A decoder that knows its stream's headers but has no picture (here: flushed) shows black, and
// a muted window its mute colour, never an invented picture.
TEST_F(VideoCapture, DecoderWithoutAPictureShowsBlackOrTheMuteColour) {
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 851, 0x1FFF);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    for (size_t i = 0; i < 10; ++i)
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, d.pes[i].data(), d.pes[i].size());
    ASSERT_TRUE(qzsim::video::settle(0));
    std::vector<uint32_t> px;
    ASSERT_TRUE(qzsim::display::compose_window(win_, 88, 72, &px));
    EXPECT_NE(std::count(px.begin(), px.end(), 0xFF000000u), std::ptrdiff_t(px.size())) << "the picture shows";
    ASSERT_EQ(QZ_VIDEO_Flush(dec_, E_QZ_VIDEO_FLUSH_ALL), QZ_OK);
    QZ_VIDEO_PictureInfo_t pi{};
    pi.u16Size = sizeof pi;
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK) << "the headers are still known";
    ASSERT_TRUE(qzsim::display::compose_window(win_, 88, 72, &px));
    EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF000000u), std::ptrdiff_t(px.size()));
    QZ_DISPLAY_Color_t blue{0, 0, 255};
    ASSERT_EQ(QZ_DISPLAY_SetWindowMuteColor(win_, &blue), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_EnableWindowMute(win_, 1), QZ_OK);
    ASSERT_TRUE(qzsim::display::compose_window(win_, 88, 72, &px));
    EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF0000FFu), std::ptrdiff_t(px.size()));
    ASSERT_EQ(QZ_DISPLAY_DisableWindowMute(win_, 1), QZ_OK);
}

// A capture whose window was closed delivers no frame (no old buffer passed off as one).
TEST_F(VideoCapture, ClosedWindowGivesNoFrame) {
    QZ_HANDLE win1 = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(1, disp_, &win1), QZ_OK);
    QZ_HANDLE cap = open_capture(win1, 64, 36);
    ASSERT_EQ(QZ_DISPLAY_CloseWindowHandle(win1), QZ_OK);
    int before;
    {
        std::lock_guard<std::mutex> g(g_mu);
        before = g_frames;
    }
    // The model's report on standard error is the event waited for.
    std::string log = dev_.dir() + "/stderr.txt";
    std::fflush(stderr);
    int saved = ::dup(2);
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 2);
    ::close(fd);
    ASSERT_EQ(QZ_CAP_Start(cap), QZ_OK);
    std::string err;
    for (uint64_t until = qzsim::now_ms() + 5000; qzsim::now_ms() < until; qzsim::sleep_ms(10)) {
        err = qztest::read_file(log);
        if (err.find("is no longer open: no frame") != std::string::npos) break;
    }
    EXPECT_EQ(QZ_CAP_Stop(cap), QZ_OK);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_NE(err.find("is no longer open: no frame"), std::string::npos) << err;
    {
        std::lock_guard<std::mutex> g(g_mu);
        EXPECT_EQ(g_frames, before);
    }
    QZ_CAP_Close(cap);
}

TEST_F(VideoCapture, WritesStayInsideTheAreaAndAreasOutsideTheMapAreRefused) {
    QZ_CAP_OpenParams_t o{};
    o.u16SizeofStructure = sizeof o;
    o.u32BufferAddr = 0x200000;  // no area there
    o.u32BufferSize = 4096;
    o.u16Width = 16;
    o.u16Height = 16;
    o.eMemFormat = 1;
    QZ_HANDLE cap = QZ_INVALID_HANDLE;
    EXPECT_NE(QZ_CAP_Open(&o, &cap), QZ_OK);
    o.u32BufferAddr = area_.u32Addr + area_.u32Size - 100;
    o.u32BufferSize = 200;  // runs off the end of the area
    EXPECT_NE(QZ_CAP_Open(&o, &cap), QZ_OK);
}

// The index of the picture of `ref` nearest to the 176 x 144 BGRA frame `got`, found on a
// sample of its pixels (judge it whole with psnr).
size_t nearest_picture(const std::vector<uint8_t>& got, const std::vector<Frame>& ref) {
    size_t best = 0;
    double best_se = 1e300;
    for (size_t r = 0; r < ref.size(); ++r) {
        double se = 0;
        for (size_t i = 0; i < got.size(); i += 4 * 7)
            for (int ch = 0; ch < 3; ++ch) se += std::pow(double(got[i + ch]) - ref[r].bgra[i + ch], 2);
        if (se < best_se) best_se = se, best = r;
    }
    return best;
}

// Whether window 0 of display 0 shows one of the programme's pictures `ref` at 176 x 144: a
// decoded picture reaches the window a little after its decode, and a window captured before
// that is black.
bool window_shows_programme(const std::vector<Frame>& ref) {
    QZ_HANDLE disp = QZ_INVALID_HANDLE, win = QZ_INVALID_HANDLE;
    std::vector<uint8_t> got;
    if (QZ_DISPLAY_GetDisplayHandle(0, &disp) != QZ_OK || QZ_DISPLAY_GetWindowHandle(0, disp, &win) != QZ_OK ||
        !window_bgra(win, 176, 144, &got))
        return false;
    return psnr(got, ref[nearest_picture(got, ref)].bgra) >= 35.0;
}

// Plays the programme and runs the module test's capture of window 0 at `rate` x 100 frames a
// second, 176 x 144 BGRA, until the dump holds `frames` frames; returns the dump. The capture
// starts once the window shows one of the programme's pictures `ref`.
std::string capture_playing_window(qztest::TempDevice& dev, QZ_U32 rate, size_t frames, const std::vector<Frame>& ref) {
    const size_t fs = size_t(176) * 144 * 4;
    std::string path = dev.dir() + "/cap.raw";
    qztest::capture_stdout();
    _u32TunerLockTimeoutMs = 5000;
    char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    EXPECT_EQ(QZ_DEMO_SYNC_InstallTest(s1, s2, s3, s4, 0, 0, 0, 0, 851, 851, 11, 852, 2), 1u);
    QZ_VIDEO_DebugCounters_t c{};
    for (int i = 0; i < 1000 && !(QZ_VIDEO_GetAttr(ghVidDec[0], E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c) == QZ_OK && c.u32Decoded);
         ++i)
        qzsim::sleep_ms(10);
    EXPECT_GT(c.u32Decoded, 0u);
    EXPECT_TRUE(qztest::wait_until([&] { return window_shows_programme(ref); }, 60000));
    EXPECT_EQ(QZ_ModuleTest_Cap_InstallEnv(0, 1, path.c_str()), 1u);
    EXPECT_EQ(QZ_ModuleTest_Cap_Start(rate, E_CAP_MEM_FORMAT_BGRA, 176, 144), 1u);
    // The dump's growth is the event waited on (bounded: a stalled capture fails below).
    for (uint64_t until = qzsim::now_ms() + 20000; qzsim::now_ms() < until;) {
        {
            std::lock_guard<std::mutex> g(_CapDumpMutex);
            if (_pCapDumpFile) std::fflush(_pCapDumpFile);
        }
        if (qztest::read_file(path).size() >= frames * fs) break;
        qzsim::sleep_ms(20);
    }
    EXPECT_EQ(QZ_ModuleTest_Cap_Stop(), 1u);
    EXPECT_EQ(QZ_ModuleTest_Cap_UninstallEnv(), 1u);
    QZ_DEMO_SYNC_UnInstallTest();
    qztest::captured_stdout();
    return qztest::read_file(path);
}

// Each frame of a dump: the index of its nearest picture, judged whole.
std::vector<size_t> nearest_pictures(const std::string& data, const std::vector<Frame>& ref) {
    const size_t fs = size_t(176) * 144 * 4;
    std::vector<size_t> match;
    for (size_t k = 0; k < data.size() / fs; ++k) {
        std::vector<uint8_t> got(data.begin() + k * fs, data.begin() + (k + 1) * fs);
        const size_t best = nearest_picture(got, ref);
        EXPECT_GE(psnr(got, ref[best].bgra), 35.0) << "frame " << k;
        match.push_back(best);
    }
    return match;
}

// The module test's road over a playing programme, at the stream's own size: the dump file
// holds whole BGRA frames of window 0, each one of the programme's pictures as this test's
// libavcodec decodes them, in display order.
TEST(CaptureDump, WindowFramesOfAPlayingProgrammeAreItsPicturesInDisplayOrder) {
    if (qztest::under_emulator()) GTEST_SKIP() << "the live chain's threads are too slow to judge under the emulator";
    std::vector<Frame> ref = programme_pictures(851);
    ASSERT_GT(ref.size(), 30u);
    qztest::TempDevice dev;
    std::string data = capture_playing_window(dev, 3000, 20, ref);
    const size_t fs = size_t(176) * 144 * 4;
    ASSERT_EQ(data.size() % fs, 0u);
    ASSERT_GE(data.size() / fs, 10u);
    std::vector<size_t> match = nearest_pictures(data, ref);
    // Display order: the pictures never go back, except once where the looped stream starts over.
    int backwards = 0;
    for (size_t k = 1; k < match.size(); ++k) backwards += match[k] < match[k - 1];
    EXPECT_LE(backwards, 1);
    EXPECT_GT(match.back() != match.front() || backwards, 0) << "the picture moves";
}

// A capture at the stream's own rate takes each picture once: consecutive frames step by one
// picture (the looped stream starting over counts as one step), with at most one repeat, and
// one skip beside it, in a run of 50.
TEST(CaptureDump, CaptureAtTheStreamsRateStepsByOnePicture) {
    if (qztest::under_emulator()) GTEST_SKIP() << "the live chain's threads are too slow to judge under the emulator";
    std::vector<Frame> ref = programme_pictures(851);
    ASSERT_EQ(ref.size(), 100u);  // 4 s at 25 pictures a second
    qztest::TempDevice dev;
    std::string data = capture_playing_window(dev, 2500, 52, ref);
    std::vector<size_t> match = nearest_pictures(data, ref);
    ASSERT_GE(match.size(), 52u);
    size_t repeats = 0, skips = 0;
    std::string steps;
    for (size_t k = 2; k < 52; ++k) {  // the first frames may still meet the programme's start
        size_t step = (match[k] + ref.size() - match[k - 1]) % ref.size();
        repeats += step == 0;
        skips += step > 1;
        steps += std::to_string(step) + " ";
    }
    EXPECT_LE(repeats, 1u) << steps;
    EXPECT_LE(skips, 1u) << steps;
}
