// The picture demo on the video path: the default picture rotated by 90 degrees (DirectFB turns
// counter-clockwise), as the window shows it, against ffmpeg's transpose=2 of the same file;
// the refused arguments.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "capture.h"
#include "display_compose.h"
#include "qz_cap.h"
#include "qz_display.h"
#include "qz_sys.h"
#include "qztest.h"
#include "test_paths.h"
#include "ts_reader.h"
#include "video/qz_demo_photo.h"

namespace {

// A PNG file as 32-bit B, G, R, A pixels (libavcodec's own PNG decoder).
bool read_png(const std::string& path, int* w, int* h, std::vector<uint8_t>* bgra) {
    std::vector<uint8_t> data = tstest::read_all(path);
    const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_PNG);
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    bool ok = avcodec_open2(ctx, c, nullptr) == 0;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    // libavcodec may read past the end of its input, so zeroed padding must follow the data. The
    // resize can move the buffer, so the pointer is taken only afterwards, and the packet size
    // leaves the padding out.
    data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    pkt->data = data.data();
    pkt->size = static_cast<int>(data.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    // The whole file goes in as one packet and one frame comes out. The && chain skips decoding
    // when the open failed, and the outputs are then left untouched.
    ok = ok && avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, f) == 0;
    if (ok) {
        *w = f->width;
        *h = f->height;
        bgra->resize(size_t(*w) * *h * 4);
        // Source and target sizes are equal, so this only converts the pixel format and resamples
        // nothing.
        SwsContext* s = sws_getContext(*w, *h, static_cast<AVPixelFormat>(f->format), *w, *h, AV_PIX_FMT_BGRA,
                                       SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* dst[4] = {bgra->data()};
        int ds[4] = {*w * 4};
        sws_scale(s, f->data, f->linesize, 0, *h, dst, ds);
        sws_freeContext(s);
    }
    // Reached on success and on failure alike, so neither path leaks the frame, packet or context.
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok;
}

std::mutex g_mu;
std::condition_variable g_cv;
// Guarded by g_mu. It is set by the capture callback and never cleared, so it serves a single
// capture in the process.
bool g_frame = false;
// The flag is set under the lock that the waiting test holds while it checks, so a frame that
// arrives before the wait begins is not missed.
void on_cap(QZ_HANDLE, QZ_U32, void*) {
    std::lock_guard<std::mutex> g(g_mu);
    g_frame = true;
    g_cv.notify_all();
}

}  // namespace

TEST(PhotoDemo, RotatedPictureOnTheVideoPathIsFfmpegsTranspose) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian\'s armhf DirectFB finds no IDirectFB under qemu-arm";
    qztest::TempDevice dev;
    // 0 selects the video path and 1 the layer path. The choice is made before Init.
    ASSERT_EQ(QZ_DEMO_PHOTO_SetParam(0), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Decode(), 1u) << "the default device's /Customer/boot0.jpg";
    // The second argument is the rotation, 1 being the quarter turn. The 180 x 320 destination
    // equals the reference picture's size, so the two can be compared pixel by pixel.
    ASSERT_EQ(QZ_DEMO_PHOTO_Display(0, 1, 0, 0, 180, 320), 1u);
    // Both refused calls come before the capture, so the comparison below also shows that they did
    // not disturb the picture on show.
    EXPECT_EQ(QZ_DEMO_PHOTO_Display(0, 4, 0, 0, 180, 320), 0u) << "rotation 4";
    EXPECT_EQ(QZ_DEMO_PHOTO_SetParam(2), 0u);

    // One 1920 x 1080 capture of the window: the picture sits at the destination rectangle.
    QZ_SYS_InitParams_t si{};
    ASSERT_EQ(QZ_SYS_Init(&si), QZ_OK);
    QZ_SYS_MmapInfo_t area{};
    ASSERT_EQ(QZ_SYS_GetMmapInfo("E_DFB_JPD_WRITE", &area), QZ_OK);
    QZ_CAP_InitParams_t ci{sizeof(QZ_CAP_InitParams_t), 0};
    ASSERT_EQ(QZ_CAP_Init(&ci), QZ_OK);
    QZ_CAP_OpenParams_t o{};
    o.u16SizeofStructure = sizeof o;
    o.u32BufferAddr = area.u32Addr;
    o.u32BufferSize = area.u32Size;
    o.u16Alignment = 32;
    o.u16Width = 1920;
    o.u16Height = 1080;
    o.eMemFormat = 1;
    QZ_HANDLE cap = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_CAP_Open(&o, &cap), QZ_OK);
    QZ_CAP_ConnectParams_t c{};
    c.u16SizeofStructure = sizeof c;
    ASSERT_EQ(QZ_CAP_ConnectWindow(cap, ghPhotoWindow[0], &c), QZ_OK);
    QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA, on_cap, 0};
    ASSERT_EQ(QZ_CAP_RegisterCallback(cap, &cb), QZ_OK);
    ASSERT_EQ(QZ_CAP_Start(cap), QZ_OK);
    {
        std::unique_lock<std::mutex> g(g_mu);
        // The predicate covers a frame that is already there as well as spurious wakeups. Without
        // a frame the test fails after five seconds.
        ASSERT_TRUE(g_cv.wait_for(g, std::chrono::seconds(5), [] { return g_frame; }));
    }
    QZ_VIRT va = 0;
    ASSERT_EQ(QZ_SYS_MmapPa2Va(area.u32Addr, &va, 1920 * 1080 * 4), QZ_OK);
    const auto* got = reinterpret_cast<const uint8_t*>(va);

    int w = 0, h = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(read_png(tstest::source_dir() + "/tests/video/fixtures/boot0.transpose2.png", &w, &h, &want));
    ASSERT_EQ(w, 180);
    ASSERT_EQ(h, 320);
    double se = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                se += std::pow(double(got[(size_t(y) * 1920 + x) * 4 + k]) - want[(size_t(y) * w + x) * 4 + k], 2);
    // The mean is taken over 3 * 180 * 320 = 172800 samples. Identical pictures would divide by
    // zero, so they count as 99 dB. The limit of 25 dB allows a root mean square error of about 14
    // levels in 255.
    double psnr = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * 3 * w * h / se);
    EXPECT_GE(psnr, 25.0);

    // The capture is connected to the demo's window, so it is stopped and closed before the demo
    // is taken down.
    QZ_CAP_Stop(cap);
    QZ_CAP_Close(cap);
    QZ_CAP_DeInit();
    QZ_SYS_DeInit();
    EXPECT_EQ(QZ_DEMO_PHOTO_DeInit(), 1u);
}

TEST(PhotoDemo, APictureFileThatIsNotAnImageFailsTheCommandOnly) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian\'s armhf DirectFB finds no IDirectFB under qemu-arm";
    qztest::TempDevice dev;
    std::string junk = dev.dir() + "/not_a_picture.jpg";
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("this is text, not a picture", f);
        // Closing flushes the buffered text, so Decode finds the complete file.
        std::fclose(f);
    }
    ASSERT_EQ(QZ_DEMO_PHOTO_Init(), 1u);
    // One file exists but holds no image, the other does not exist. Both must fail in Decode while
    // the demo's context stays usable.
    for (const std::string& file : {junk, dev.dir() + "/missing.jpg"}) {
        setenv("DemoPhotoFile", file.c_str(), 1);
        EXPECT_EQ(QZ_DEMO_PHOTO_Decode(), 0u) << file;
    }
    // The variable belongs to the whole process, and left set it would redirect later decodes from
    // the default picture.
    unsetenv("DemoPhotoFile");
    EXPECT_EQ(QZ_DEMO_PHOTO_Display(0, 0, 0, 0, 10, 10), 0u) << "nothing decoded";
    EXPECT_EQ(QZ_DEMO_PHOTO_DeInit(), 1u);
    // The first DeInit released the context, so a second one reports failure instead of success.
    EXPECT_EQ(QZ_DEMO_PHOTO_DeInit(), 0u) << "no context any more";
}

TEST(PhotoDemo, WindowRectangleIsScaledToTheOutputOrRefused) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian\'s armhf DirectFB finds no IDirectFB under qemu-arm";
    qztest::TempDevice dev;
    ASSERT_EQ(QZ_DEMO_PHOTO_SetParam(0), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Decode(), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Display(0, 0, 0, 0, 320, 180), 1u);
    // A 3840 x 2160 output: the window's 1920 x 1080 rectangle doubles.
    QZ_DISPLAY_OutputTiming_t t{};
    t.u8Size = sizeof t;
    t.eTiming = E_QZ_DISPLAY_TIMING_3840x2160_60;
    ASSERT_EQ(QZ_DISPLAY_SetOutputTiming(ghPhotoDisplay, &t), QZ_OK);
    // Given in 1920 x 1080 terms. On the doubled output 960, 540, 480, 270 becomes 1920, 1080,
    // 960, 540, which is what the checks below expect after the next Display.
    QZ_DISPLAY_Rect_t rc = {960, 540, 480, 270};
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(ghPhotoWindow[0], &rc), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(ghPhotoWindow[0]), QZ_OK);
    ASSERT_EQ(QZ_DEMO_PHOTO_Display(0, 0, 0, 0, 320, 180), 1u);
    QZ_DISPLAY_Rect_t out{};
    ASSERT_EQ(QZ_DISPLAY_GetWindowOutputRect(ghPhotoWindow[0], &out), QZ_OK);
    EXPECT_EQ(out.u16X, 1920);
    EXPECT_EQ(out.u16Y, 1080);
    EXPECT_EQ(out.u16Width, 960);
    EXPECT_EQ(out.u16Height, 540);
    // That rectangle, read back in 1920 x 1080 terms, no longer fits.
    qztest::capture_stdout();
    // Display takes the window's current rectangle as its input each time, so the scaled result of
    // the last call is now the input: 1920 + 960 = 2880 exceeds the width of 1920, and the call is
    // refused.
    EXPECT_EQ(QZ_DEMO_PHOTO_Display(0, 0, 0, 0, 320, 180), 0u);
    std::string said = qztest::captured_stdout();
    EXPECT_NE(said.find("Window rect is not correct: x:1920, y:1080, w:960, h:540"), std::string::npos) << said;
    EXPECT_EQ(QZ_DEMO_PHOTO_DeInit(), 1u);
}

TEST(PhotoDemo, LayerPathShowsThePictureOverTheWindowsOnlyWhenShown) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian\'s armhf DirectFB finds no IDirectFB under qemu-arm";
    qztest::TempDevice dev;
    QZ_DISPLAY_InitParams_t di{};
    di.u16Size = 2;
    ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
    QZ_HANDLE disp = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    ASSERT_EQ(QZ_DEMO_PHOTO_SetParam(1), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Decode(), 1u);
    ASSERT_EQ(QZ_DEMO_PHOTO_Display(0, 0, 0, 0, 1920, 1080), 1u);
    // Composes display 0 at 64 x 36 and counts the pixels that are not black. The mask drops
    // alpha, so opaque black counts as dark.
    auto lit = [] {
        std::vector<uint32_t> px;
        EXPECT_TRUE(qzsim::display::compose(0, 64, 36, &px));
        size_t n = 0;
        for (uint32_t p : px) n += (p & 0xFFFFFF) != 0;
        return n;
    };
    ASSERT_EQ(QZ_DEMO_PHOTO_Hide(0), 1u);
    EXPECT_EQ(lit(), 0u) << "a hidden layer leaves the empty display black";
    ASSERT_EQ(QZ_DEMO_PHOTO_Show(0), 1u);
    // More than half of the 2304 pixels must be lit, that is over 1152, which leaves room for dark
    // parts in the picture itself.
    EXPECT_GT(lit(), 64u * 36 / 2);
    EXPECT_EQ(QZ_DEMO_PHOTO_DeInit(), 1u);  // its display teardown also takes the display module down
    QZ_DISPLAY_Close(disp);
    // The path choice outlives DeInit, so it is set back to the video path for whatever runs next
    // in this process.
    QZ_DEMO_PHOTO_SetParam(0);
}
