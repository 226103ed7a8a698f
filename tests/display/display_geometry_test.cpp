// Aspect walks and overscan: the 4:3 fit and zoom crop read back from the model, the timing
// remaps and crops, and the signal watch over an external input whose signal comes and goes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture.h"
#include "console_run.h"
#include "display/qz_demo_display.h"
#include "display/qz_demo_display_watch.h"
#include "qztest.h"
#include "qzsim/qzsim.h"

namespace {

// Rectangles are equal when all four fields match. The operator sits in the unnamed namespace,
// where GoogleTest's own templates would not find it by argument-dependent lookup, so the tests
// write the == themselves inside EXPECT_TRUE and add str() for a readable failure.
bool operator==(const QZ_DISPLAY_Rect_t& a, const QZ_DISPLAY_Rect_t& b) {
    return a.u16X == b.u16X && a.u16Y == b.u16Y && a.u16Width == b.u16Width && a.u16Height == b.u16Height;
}
std::string str(const QZ_DISPLAY_Rect_t& r) {
    return "{" + std::to_string(r.u16X) + ", " + std::to_string(r.u16Y) + ", " + std::to_string(r.u16Width) + ", " +
           std::to_string(r.u16Height) + "}";
}

TEST(DisplayGeometry, FitAndZoomArithmetic) {
    const struct {
        // A fit keeps the rectangle centred and shrinks one side to 4:3. With 1920 x 1080 the
        // width becomes 1080 * 4 / 3 = 1440 and the spare 480 is split into 240 a side; the square
        // instead loses height, 1000 * 3 / 4 = 750. The third row shows that the input's origin is
        // kept: 100 + 120 = 220.
        QZ_DISPLAY_Rect_t in, out;
    } fit[] = {{{0, 0, 1920, 1080}, {240, 0, 1440, 1080}}, {{0, 0, 1000, 1000}, {0, 125, 1000, 750}},
               {{100, 50, 960, 540}, {220, 50, 720, 540}}};
    for (const auto& c : fit) {
        QZ_DISPLAY_Rect_t r = c.in;
        QZ_DEMO_DISPLAY_Fit43(&r);
        EXPECT_TRUE(r == c.out) << str(c.in) << " -> " << str(r);
    }
    // The zoom rows agree with margins of 5% across and 6% down, each rounded down to an even
    // number: 1080 gives 64.8, so 64, and the height is 1080 - 2 * 64 = 952. In the last row the
    // origin 10, 10 is replaced and not added to, giving 4, 6.
    const struct {
        QZ_DISPLAY_Rect_t in, out;
    } zoom[] = {{{0, 0, 1920, 1080}, {96, 64, 1728, 952}}, {{0, 0, 720, 576}, {36, 34, 648, 508}},
                {{10, 10, 100, 100}, {4, 6, 92, 88}}};
    for (const auto& c : zoom) {
        QZ_DISPLAY_Rect_t r = c.in;
        QZ_DEMO_DISPLAY_ZoomCrop(&r);
        EXPECT_TRUE(r == c.out) << str(c.in) << " -> " << str(r);
    }
}

TEST(DisplayGeometry, TimingRemapsAndCrops) {
    // The rate is in tenths of a hertz here, 600 for 60 Hz, while the video format records below
    // carry 60000 for the same rate. YPbPr answers 0 both for 720 x 480 interlaced and for sizes
    // such as 1024 x 768, so a 0 does not identify a timing on that side.
    const struct {
        QZ_U16 w, h;
        QZ_U8 i;
        QZ_U16 f;
        QZ_U32 hdmi, ypbpr;
    } rows[] = {
        {1920, 1080, 0, 600, 8, 8}, {1920, 1080, 0, 500, 9, 9}, {1920, 1080, 1, 500, 7, 7}, {720, 480, 1, 600, 0, 0},
        {1280, 720, 1, 600, 4, 0},  {720, 576, 0, 500, 3, 3},   {1024, 768, 0, 600, 27, 0}, {3840, 2160, 0, 600, 47, 0},
    };
    for (const auto& r : rows) {
        qztest::capture_stdout();
        EXPECT_EQ(HDMI_ResolutionRemapping(r.w, r.h, r.i, r.f), r.hdmi) << r.w << "x" << r.h << " " << r.f;
        EXPECT_EQ(YpbprResolutionRemapping(r.w, r.h, r.i, r.f), r.ypbpr) << r.w << "x" << r.h << " " << r.f;
        qztest::captured_stdout();
    }
    // Crops of the two tables; rows past the HDMI table (PC and 3840 x 2160 timings) crop nothing.
    const struct {
        QZ_U32 w, h, fps;
        bool interlaced, hdmi;
        QZ_U16 l, r, u, d;
    } crops[] = {
        {720, 480, 60000, true, true, 16, 16, 13, 13},  {720, 480, 60000, true, false, 50, 50, 20, 20},
        {1920, 1080, 24000, false, false, 10, 0, 11, 11}, {1024, 768, 60000, false, true, 0, 0, 0, 0},
        {3840, 2160, 60000, false, true, 0, 0, 0, 0},
    };
    for (const auto& c : crops) {
        QZ_EXTIN_VideoFormat_t f{};
        f.u32Width = c.w;
        f.u32Height = c.h;
        f.bInterlace = c.interlaced;
        f.u32FrameRate = c.fps;
        // Each side starts at 9, a value no row expects, so a crop of nothing passes only if the
        // function really writes the zeros.
        QZ_U16 l = 9, r = 9, u = 9, d = 9;
        qztest::capture_stdout();
        if (c.hdmi) GetCropInfoFromHDMIOverScanTable(&l, &r, &u, &d, &f, 0);
        else GetCropInfoFromYpbprOverScanTable(&l, &r, &u, &d, &f, 0);
        qztest::captured_stdout();
        EXPECT_EQ((std::vector<QZ_U16>{l, r, u, d}), (std::vector<QZ_U16>{c.l, c.r, c.u, c.d})) << c.w << "x" << c.h;
    }
    // Crops count in thousandths of the rectangle's size: 50 of 1920 is 96 a side, leaving 1728,
    // and 20 of 1080 is 21.6, which comes out as 22 and leaves 1036.
    QZ_DISPLAY_Rect_t rc = {0, 0, 1920, 1080};
    qztest::capture_stdout();
    GetOverScanInfo(&rc, {50, 50, 20, 20, 0});
    qztest::captured_stdout();
    EXPECT_TRUE(rc == (QZ_DISPLAY_Rect_t{96, 22, 1728, 1036})) << str(rc);
    rc = {0, 0, 1920, 1080};
    qztest::capture_stdout();
    // The crop fields run left, right, up, down. Only right and down are set, so the origin stays
    // at 0, 0 and each size loses one margin: 1920 - 96 = 1824 and 1080 - 22 = 1058.
    GetOverScanInfo(&rc, {0, 50, 0, 20, 0});
    qztest::captured_stdout();
    EXPECT_TRUE(rc == (QZ_DISPLAY_Rect_t{0, 0, 1824, 1058})) << "a side of 0 stays: " << str(rc);
}

class DisplayWindow : public ::testing::Test {
protected:
    // The board description goes to the device at construction, before SetUp installs the
    // environment, so a derived fixture can supply inputs of its own.
    explicit DisplayWindow(const nlohmann::json& board = nlohmann::json()) : dev_(board) {}
    void SetUp() override {
        dev_.enable_trace();
        // The capture stays open through the whole test and ends in TearDown, which GoogleTest
        // runs even after a failed ASSERT here, so the two calls stay paired.
        qztest::capture_stdout();
        ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &disp_, &win_), 0u);
        ASSERT_EQ(QZ_DISPLAY_EnableWindow(win_), QZ_OK);
    }
    void TearDown() override {
        QZ_DEMO_DISPLAY_UninstallEnv(disp_, win_);
        qztest::captured_stdout();
    }
    // Counts traced calls of exactly this function whose line contains the given text. The default
    // empty text is found in any line, so leaving it out counts every call of the function.
    size_t calls(const std::string& fn, const std::string& with = "") const {
        size_t n = 0;
        for (const auto& c : qztest::trace_calls(dev_)) n += c.fn == fn && c.line.find(with) != std::string::npos;
        return n;
    }
    qztest::TempDevice dev_;
    QZ_HANDLE disp_ = QZ_INVALID_HANDLE, win_ = QZ_INVALID_HANDLE;
};

TEST_F(DisplayWindow, AspectWalkEndsWholeAndTheZoomCropsWhatWasShown) {
    QZ_DISPLAY_Rect_t in = {0, 0, 720, 576}, out = {0, 0, 1920, 1080};
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowInputRect(win_, &in), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(win_, &out), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(win_), QZ_OK);
    EXPECT_EQ(QZ_DEMO_DISPLAY_SetAspectRatio_STB(win_), 1u);
    // Mode 0 fitted the output, mode 1 cropped the whole source read back as pixels.
    EXPECT_EQ(calls("QZ_DISPLAY_UpdateWindowOutputRect", "{240, 0, 1440, 1080}"), 1u);
    // A 720 x 576 source would have given {36, 34, 648, 508}; this crop is the one for 1920 x
    // 1080, so the input rectangle set above is not what the zoom worked from.
    EXPECT_EQ(calls("QZ_DISPLAY_UpdateWindowInputRect", "{96, 64, 1728, 952}"), 1u);
    QZ_DISPLAY_Rect_t r{};
    ASSERT_EQ(QZ_DISPLAY_GetWindowOutputRect(win_, &r), QZ_OK);
    EXPECT_TRUE(r == (QZ_DISPLAY_Rect_t{0, 0, 1920, 1080})) << str(r);
    // Starts as muted so that the check below cannot pass on a value the call never wrote.
    QZ_U32 flags = 1;
    QZ_DISPLAY_Color_t c{};
    ASSERT_EQ(QZ_DISPLAY_GetWindowMuteStatus(win_, &flags, &c), QZ_OK);
    EXPECT_EQ(flags, 0u) << "unmuted at the end";
}

// An HDMI port stable from the start, lost at 4 s and stable again at 8 s: the watch's first
// poll comes after its 1 s pause, which a busy machine stretches, and the loss is long enough for
// its polls to see.
nlohmann::json losing_hdmi() {
    return nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "width": 1920, "height": 1080, "interlaced": false, "frame_rate": 60000,
         "timeline": [{"at_ms": 0, "status": 0}, {"at_ms": 4000, "status": 1}, {"at_ms": 8000, "status": 0}]}]}})");
}

class DisplayWatch : public DisplayWindow {
protected:
    DisplayWatch() : DisplayWindow(losing_hdmi()) {}
};

TEST_F(DisplayWatch, MutesOnceOnLossAndShowsCroppedOnceOnEachStableSignal) {
    QZ_EXTIN_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    ASSERT_EQ(QZ_EXTIN_Init(&init), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Open(2, 0, &_hDispExtinHandle), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ConnectWindowInput(_hDispExtinHandle, win_), QZ_OK);
    // The watch works through these globals, so they are set before its thread starts and cleared
    // again after it has been stopped.
    _hMainWinHandle = win_;
    _eInputSrc = 2;
    QZ_DEMO_DISPLAY_WatchSignalArg_t arg = {0, 2};
    ASSERT_EQ(CreateThreadDispWatchSignal(&arg), 1u);
    const std::string h = qzsim::fmt("0x%x", win_);
    // An unmute of this window stands for one completed show; matching on the handle leaves out
    // calls made through other handles.
    auto shown = [&] { return calls("QZ_DISPLAY_DisableWindowMute", h); };
    // The second show cannot come before the signal returns at 8 s, so the limit is well above
    // that. Running out of time ends the loop and lets the counts below report the failure.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A few more polls on the stable signal change nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(shown(), 2u);
    EXPECT_EQ(calls("QZ_DISPLAY_EnableWindowMute", h), 1u);
    EXPECT_EQ(calls("QZ_DISPLAY_UpdateWindowInputRect", "{96, 22, 1728, 1036}"), 2u) << "HDMI 1080p60 crops 50, 50, 20, 20";

    ASSERT_EQ(DestroyThreadDispWatchSignal(&arg), 1u);
    // The cleared thread id is what marks the slot as stopped, while the exit flag stays at 1
    // afterwards.
    EXPECT_EQ(pthrDisplayWatchSignal[0], pthread_t{});
    ASSERT_EQ(DestroyThreadDispWatchSignal(&arg), 1u) << "a second stop has nothing to join";
    EXPECT_EQ(bDisplayWatchSignalExit[0].load(), 1);
    QZ_DISPLAY_DisconnectWindowInput(win_);
    QZ_EXTIN_Close(_hDispExtinHandle);
    _hDispExtinHandle = QZ_INVALID_HANDLE;
    _hMainWinHandle = QZ_INVALID_HANDLE;
    QZ_EXTIN_DeInit();
}

// A failed display call does not end the watch: with no main window the show fails, and once
// the window is there the next poll shows the input.
TEST_F(DisplayWatch, AFailedShowIsTriedAgainAtTheNextPoll) {
    QZ_EXTIN_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    ASSERT_EQ(QZ_EXTIN_Init(&init), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Open(2, 0, &_hDispExtinHandle), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ConnectWindowInput(_hDispExtinHandle, win_), QZ_OK);
    // With the invalid handle here the show's calls are traced with 0xffffffff, which is the text
    // the wait below counts.
    _hMainWinHandle = QZ_INVALID_HANDLE;
    _eInputSrc = 2;
    QZ_DEMO_DISPLAY_WatchSignalArg_t arg = {0, 2};
    ASSERT_EQ(CreateThreadDispWatchSignal(&arg), 1u);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Three failed tries are awaited because a single one would not prove that the watch goes on
    // after a failure.
    while (calls("QZ_DISPLAY_UpdateWindowInputRect", "0xffffffff") < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(calls("QZ_DISPLAY_UpdateWindowInputRect", "0xffffffff"), 3u) << "tried at every poll";
    _hMainWinHandle = win_;
    const std::string h = qzsim::fmt("0x%x", win_);
    // This loop shares the deadline of the first one and gets only the time that is left of the 20
    // s.
    while (calls("QZ_DISPLAY_DisableWindowMute", h) < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls("QZ_DISPLAY_DisableWindowMute", h), 1u);
    DestroyThreadDispWatchSignal(&arg);
    QZ_DISPLAY_DisconnectWindowInput(win_);
    QZ_EXTIN_Close(_hDispExtinHandle);
    _hDispExtinHandle = QZ_INVALID_HANDLE;
    _hMainWinHandle = QZ_INVALID_HANDLE;
    QZ_EXTIN_DeInit();
}

}  // namespace
