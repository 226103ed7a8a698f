// The display model: what is set reads back, two windows keep their own state, the
// whole-area markers resolve to pixels, and callbacks may call back into the display.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "display_compose.h"
#include "qz_display.h"
#include "qztest.h"

namespace {

// Drives the QZ_DISPLAY calls on a temporary device, with display 0 and its windows 0 and 1 open
// before each test body. Tests change state through those handles and check it either with the
// matching Get call or by composing the display into pixels. Rectangles take two steps, an update
// and then an apply, and a Get before the apply still shows the old one. The callback test gets
// its results from the callback through two atomics at namespace scope. Teardown closes the
// windows, then the display, then the module, so a test that closes a handle itself must leave a
// live one in its place.
class DisplayModel : public ::testing::Test {
protected:
    // A failed ASSERT here leaves SetUp early and gtest skips the test body, but TearDown still
    // runs.
    void SetUp() override {
        QZ_DISPLAY_InitParams_t init = {2};
        ASSERT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_Open(0, &disp_), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(0, disp_, &main_), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(1, disp_, &sub_), QZ_OK);
    }
    // Results are ignored because, after a failed SetUp, some of these handles were never opened.
    void TearDown() override {
        QZ_DISPLAY_CloseWindowHandle(sub_);
        QZ_DISPLAY_CloseWindowHandle(main_);
        QZ_DISPLAY_Close(disp_);
        QZ_DISPLAY_DeInit();
    }
    // Built before SetUp and destroyed after TearDown, so the device exists from the first Init to
    // the last DeInit.
    qztest::TempDevice dev_;
    // The invalid start value gives TearDown a defined handle to pass when SetUp stopped halfway.
    QZ_HANDLE disp_ = QZ_INVALID_HANDLE, main_ = QZ_INVALID_HANDLE, sub_ = QZ_INVALID_HANDLE;
};

// Each Set with its Get, on the main window, while the sub window holds other values: the
// two windows must not share state.
TEST_F(DisplayModel, EverySetReadsBackPerWindow) {
    // Squeezes one setting into a single number each way, so that one loop can test them all.
    // std::function lets plain API functions and adapting lambdas share the table.
    struct Pair {
        const char* what;
        std::function<QZ_RESULT(QZ_HANDLE, uint32_t)> set;
        std::function<QZ_RESULT(QZ_HANDLE, uint32_t*)> get;
    };
    // Settings that travel in a struct or come with a second output are wrapped to carry one
    // value. The loop writes only 0 and 1, so each entry must accept both and give them back
    // unchanged; for the enable and game mode entries they select the Disable or the Enable call.
    const std::vector<Pair> pairs = {
        {"zorder", QZ_DISPLAY_SetWindowZOrder, QZ_DISPLAY_GetWindowZOrder},
        {"alpha", QZ_DISPLAY_SetWindowAlpha, QZ_DISPLAY_GetWindowAlpha},
        {"enable", [](QZ_HANDLE w, uint32_t v) { return v ? QZ_DISPLAY_EnableWindow(w) : QZ_DISPLAY_DisableWindow(w); },
         QZ_DISPLAY_GetWindowEnableStatus},
        {"mute", QZ_DISPLAY_EnableWindowMute,
         [](QZ_HANDLE w, uint32_t* v) { return QZ_DISPLAY_GetWindowMuteStatus(w, v, nullptr); }},
        {"mute colour", [](QZ_HANDLE w, uint32_t v) { QZ_DISPLAY_Color_t c = {v, v + 1, v + 2}; return QZ_DISPLAY_SetWindowMuteColor(w, &c); },
         [](QZ_HANDLE w, uint32_t* v) {
             // Value 1 was stored as {1, 2, 3}. Red is returned only if green and blue still
             // follow it by one and two; otherwise 0xDEAD comes back, which matches neither
             // expected value, so a mixed-up channel fails the test.
             QZ_DISPLAY_Color_t c{};
             // The mute flag is not wanted here, so its pointer is null, just as the mute entry
             // passes null for the colour.
             QZ_RESULT r = QZ_DISPLAY_GetWindowMuteStatus(w, nullptr, &c);
             *v = (c.u32Green == c.u32Red + 1 && c.u32Blue == c.u32Red + 2) ? c.u32Red : 0xDEAD;
             return r;
         }},
        {"nr level", [](QZ_HANDLE w, uint32_t v) { return QZ_DISPLAY_SetNR(w, 1, v); },
         [](QZ_HANDLE w, uint32_t* v) { QZ_U32 e; return QZ_DISPLAY_GetNR(w, &e, v); }},
        {"game mode", [](QZ_HANDLE w, uint32_t v) { return v ? QZ_DISPLAY_EnableGameMode(w) : QZ_DISPLAY_DisableGameMode(w); },
         QZ_DISPLAY_GetGameMode},
        {"xvycc format", QZ_DISPLAY_EnableXVYCC, [](QZ_HANDLE w, uint32_t* v) { QZ_U32 e; return QZ_DISPLAY_GetXVYCC(w, &e, v); }},
        {"picture contrast",
         [](QZ_HANDLE w, uint32_t v) { QZ_DISPLAY_PictureModeParams_t p{24, 0, v, 1, 2, 3, 4}; return QZ_DISPLAY_SetWindowPictureMode(w, 31, &p); },
         [](QZ_HANDLE w, uint32_t* v) { QZ_DISPLAY_PictureModeParams_t p{}; QZ_RESULT r = QZ_DISPLAY_GetWindowPictureMode(w, &p); *v = p.u32Contrast; return r; }},
        {"colour temperature",
         [](QZ_HANDLE w, uint32_t v) { QZ_DISPLAY_ColorTemperature_t t{{v, 0, 0, 0, 0, v}}; return QZ_DISPLAY_SetWindowColorTemperature(w, &t); },
         [](QZ_HANDLE w, uint32_t* v) { QZ_DISPLAY_ColorTemperature_t t{}; QZ_RESULT r = QZ_DISPLAY_GetWindowColorTemperature(w, &t); *v = t.u32Value[0] == t.u32Value[5] ? t.u32Value[0] : 0xDEAD; return r; }},
        {"hdr", [](QZ_HANDLE w, uint32_t v) { QZ_U8 b = static_cast<QZ_U8>(v); return QZ_DISPLAY_SetWindowAttr(w, 3, &b); },
         [](QZ_HANDLE w, uint32_t* v) { QZ_U8 b = 0xEE; QZ_RESULT r = QZ_DISPLAY_GetWindowAttr(w, 3, &b); *v = b; return r; }},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        // The sub window is written first and the main window second. If they shared the setting,
        // the later 1 would replace the 0 and the sub window's check would fail.
        ASSERT_EQ(p.set(sub_, 0), QZ_OK);
        ASSERT_EQ(p.set(main_, 1), QZ_OK);
        // Neither expected value, so a Get that reports success without writing its output is
        // caught.
        uint32_t m = 0xFFFF, s = 0xFFFF;
        ASSERT_EQ(p.get(main_, &m), QZ_OK);
        ASSERT_EQ(p.get(sub_, &s), QZ_OK);
        EXPECT_EQ(m, 1u);
        EXPECT_EQ(s, 0u);
    }
}

TEST_F(DisplayModel, DisplaySettingsReadBack) {
    QZ_DISPLAY_Color_t c = {1, 2, 3}, back{};
    ASSERT_EQ(QZ_DISPLAY_SetDisplayColor(disp_, &c), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_GetDisplayColor(disp_, &back), QZ_OK);
    EXPECT_EQ(back.u32Blue, 3u);
    // The block used for reading starts with value 0, so the 7 can only come from GetAttr.
    QZ_DISPLAY_AttrParams_t a = {8, 0, 7}, ab = {8, 0, 0};
    ASSERT_EQ(QZ_DISPLAY_SetAttr(disp_, E_QZ_DISPLAY_ATTR_OPCOLORFORMAT, &a), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_GetAttr(disp_, E_QZ_DISPLAY_ATTR_OPCOLORFORMAT, &ab), QZ_OK);
    EXPECT_EQ(ab.u32Value, 7u);
    ASSERT_EQ(QZ_DISPLAY_SetPixelShift(disp_, 5, 6), QZ_OK);
    QZ_U32 x = 0, y = 0;
    ASSERT_EQ(QZ_DISPLAY_GetPixelShift(disp_, &x, &y), QZ_OK);
    // Checks both numbers and their order at once: 5 * 10 + 6 is 56, while swapped values would
    // give 65.
    EXPECT_EQ(x * 10 + y, 56u);
    // The resolution fields start at 0, so the 720 read from t below was written by the call
    // itself.
    QZ_DISPLAY_OutputTiming_t t = {12, {0, 0, 0}, E_QZ_DISPLAY_TIMING_720x576, 0, 0}, tb{};
    ASSERT_EQ(QZ_DISPLAY_SetOutputTiming(disp_, &t), QZ_OK);
    EXPECT_EQ(t.u16HResolution, 720);  // the module fills the resolution
    ASSERT_EQ(QZ_DISPLAY_GetOutputTiming(disp_, &tb), QZ_OK);
    EXPECT_EQ(tb.eTiming, static_cast<QZ_U32>(E_QZ_DISPLAY_TIMING_720x576));
    EXPECT_EQ(tb.u16VResolution, 576);
    // Only the timing changes in a block that was just accepted, so the refusal must come from the
    // end-of-list value.
    t.eTiming = E_QZ_DISPLAY_TIMING_NUM;
    EXPECT_EQ(QZ_DISPLAY_SetOutputTiming(disp_, &t), QZ_ERR_INVALID_PARAMETER);
}

TEST_F(DisplayModel, RectanglesApplyAndResolveMarkers) {
    QZ_DISPLAY_Rect_t r{};
    // Before any apply the window takes the whole output.
    ASSERT_EQ(QZ_DISPLAY_GetWindowOutputRect(main_, &r), QZ_OK);
    EXPECT_EQ(r.u16Width, 1920);
    EXPECT_EQ(r.u16Height, 1080);
    QZ_DISPLAY_Rect_t part = {100, 50, 640, 360};
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(main_, &part), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_GetWindowOutputRect(main_, &r), QZ_OK);
    EXPECT_EQ(r.u16Width, 1920) << "a pending rectangle is not yet in effect";
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(main_), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_GetWindowOutputRect(main_, &r), QZ_OK);
    EXPECT_EQ(r.u16X, 100);
    EXPECT_EQ(r.u16Width, 640);
    // The whole-output marker reads back as the output's size, after a timing change too.
    QZ_DISPLAY_Rect_t whole = {0, 0, 0xFFFF, 0xFFFF};
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(main_, &whole), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(main_), QZ_OK);
    // The timing changes after the apply and no new apply follows. Had the apply replaced the
    // marker with 1920 x 1080 for good, the next read would still give 1920 instead of 3840.
    QZ_DISPLAY_OutputTiming_t t = {12, {0, 0, 0}, E_QZ_DISPLAY_TIMING_3840x2160_60, 0, 0};
    ASSERT_EQ(QZ_DISPLAY_SetOutputTiming(disp_, &t), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_GetWindowOutputRect(main_, &r), QZ_OK);
    EXPECT_EQ(r.u16X, 0);
    EXPECT_EQ(r.u16Width, 3840);
    EXPECT_EQ(r.u16Height, 2160);
    // The sub window was never touched.
    ASSERT_EQ(QZ_DISPLAY_GetWindowOutputRect(sub_, &r), QZ_OK);
    // With no rectangle ever applied, the window still takes the whole output and so follows the
    // new timing too.
    EXPECT_EQ(r.u16Width, 3840);
}

TEST_F(DisplayModel, HandleRules) {
    QZ_HANDLE h = QZ_INVALID_HANDLE, d2 = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_DISPLAY_Open(0, &h), QZ_ERR_BUSY);
    EXPECT_NE(QZ_DISPLAY_GetDisplayHandle(1, &h), QZ_OK);  // display 1 is not open
    EXPECT_NE(QZ_DISPLAY_Open(2, &h), QZ_OK);
    // A duplicate survives the close of the original, and shares its state.
    ASSERT_EQ(QZ_DISPLAY_Dup(main_, 1, &h), QZ_OK);
    // Set through the duplicate while the original is still open; reading 9 after the original
    // closes shows that the state outlived that handle.
    ASSERT_EQ(QZ_DISPLAY_SetWindowZOrder(h, 9), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_CloseWindowHandle(main_), QZ_OK);
    EXPECT_EQ(QZ_DISPLAY_SetWindowZOrder(main_, 1), QZ_ERR_INVALID_HANDLE);
    QZ_U32 z = 0;
    ASSERT_EQ(QZ_DISPLAY_GetWindowZOrder(h, &z), QZ_OK);
    EXPECT_EQ(z, 9u);
    // The original is closed, so the duplicate takes its place for the checks below and for
    // TearDown.
    main_ = h;
    // A window handle is not a display handle, and 0 is no handle.
    EXPECT_EQ(QZ_DISPLAY_SetDisplayColor(main_, nullptr), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_DISPLAY_EnableWindow(0), QZ_ERR_INVALID_HANDLE);
    // The window handle is valid here and in the next check, so the error must come from the input
    // side.
    EXPECT_EQ(QZ_DISPLAY_ConnectWindowInput(QZ_INVALID_HANDLE, main_), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_DISPLAY_ConnectWindowInput(disp_, main_), QZ_ERR_INVALID_HANDLE);  // a display is no input
    // Init nests, also with the dispatcher's all-zero block; the inner DeInit keeps the handles.
    static const uint8_t zeros[1204] = {0};
    ASSERT_EQ(QZ_DISPLAY_Init(reinterpret_cast<const QZ_DISPLAY_InitParams_t*>(zeros)), QZ_OK);
    // Pairs with the Init just above; the one from SetUp is still outstanding, so display 0 must
    // still be found.
    ASSERT_EQ(QZ_DISPLAY_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_DISPLAY_GetDisplayHandle(0, &d2), QZ_OK);
    QZ_DISPLAY_Close(d2);
}

// Raised on the callback thread and read by the test thread, hence atomic. Zero also marks the
// first event for the callback.
std::atomic<int> g_calls{0};
// Stays -1 until a callback has run, then holds 1 as long as every nested call succeeded. The
// first event overwrites it, so the test need not reset it.
std::atomic<int> g_inner{-1};

// Calls back into the display from its own callback thread, as the environment's callbacks do.
void reentrant_window_cb(QZ_HANDLE w, QZ_U32 flags, void* data) {
    QZ_U32 z = 0;
    // A null rectangle stands for the whole output. Applying it changes the window from 320 x 240
    // to full size, which raises the second event; on that event the same apply changes nothing
    // and the chain ends.
    int ok = QZ_DISPLAY_GetWindowZOrder(w, &z) == QZ_OK && QZ_DISPLAY_UpdateWindowOutputRect(w, nullptr) == QZ_OK &&
             QZ_DISPLAY_ApplyWindowRect(w) == QZ_OK;
    QZ_DISPLAY_InitParams_t init = {2};
    QZ_HANDLE d = QZ_INVALID_HANDLE;
    ok = ok && QZ_DISPLAY_Init(&init) == QZ_OK && QZ_DISPLAY_GetDisplayHandle(0, &d) == QZ_OK &&
         QZ_DISPLAY_Close(d) == QZ_OK && QZ_DISPLAY_DeInit() == QZ_OK;
    // Only the first event carries the test's own 320 x 240 rectangle; the second reports the size
    // set by this callback.
    if (flags == QZ_DISPLAY_WINDOW_EVENT_SIZE_CHANGE && data && g_calls == 0) {
        QZ_U16 width;
        // The width lies after two 16-bit coordinates, at byte 4. Copying it out makes no demand
        // on the alignment of data.
        std::memcpy(&width, static_cast<uint8_t*>(data) + 4, 2);
        ok = ok && width == 320;
    }
    // A failure in one event sticks, since later results are only ANDed in. It is stored before
    // the count goes up, so a test that has seen the count also sees the result.
    g_inner = g_calls == 0 ? ok : (g_inner && ok);
    ++g_calls;
}

TEST_F(DisplayModel, WindowCallbackMayCallBackIntoTheDisplay) {
    // Must come before registering, because the callback treats a count of zero as its first
    // event.
    g_calls = 0;
    QZ_DISPLAY_CallbackParams_t cb = {QZ_DISPLAY_WINDOW_EVENT_SIZE_CHANGE, reentrant_window_cb, 0};
    ASSERT_EQ(QZ_DISPLAY_RegisterWindowCallback(main_, &cb), QZ_OK);
    QZ_DISPLAY_Rect_t r = {0, 0, 320, 240};
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(main_, &r), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(main_), QZ_OK);
    // The callback's own apply changes the size again (to the whole output): one more event,
    // and then none, since the next apply changes nothing.
    qztest::wait_until([&] { return g_calls >= 2; });
    // Gives an unwanted third event time to arrive; without the pause the exact count below could
    // pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(g_inner, 1);
    // Unregistering waits for a running callback and stops further ones.
    ASSERT_EQ(QZ_DISPLAY_UnRegisterWindowCallback(main_, QZ_DISPLAY_WINDOW_EVENT_SIZE_CHANGE), QZ_OK);
    int before = g_calls;
    // The callback left the window at full size, so going back to 320 x 240 is a real change that
    // would raise an event if the callback were still registered.
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(main_, &r), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(main_), QZ_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_calls, before);
}

TEST_F(DisplayModel, ComposedPictureShowsWindowsInZOrder) {
    QZ_DISPLAY_Color_t bg = {0, 0, 0x80}, red = {0xFF, 0, 0}, green = {0, 0xFF, 0};
    ASSERT_EQ(QZ_DISPLAY_SetDisplayColor(disp_, &bg), QZ_OK);
    // In output pixels. The picture is composed at 192 x 108, a tenth of the output, so the left
    // window covers columns 0 to 95 and the wide one rows 0 to 53.
    QZ_DISPLAY_Rect_t left = {0, 0, 960, 1080}, wide = {0, 0, 1920, 540};
    for (auto [w, rc, col, z] : {std::tuple{main_, left, red, 1u}, std::tuple{sub_, wide, green, 2u}}) {
        ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(w, &rc), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(w), QZ_OK);
        // No input is connected, so the mute colour is what each window shows.
        ASSERT_EQ(QZ_DISPLAY_SetWindowMuteColor(w, &col), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_EnableWindowMute(w, 1), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_SetWindowZOrder(w, z), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_EnableWindow(w), QZ_OK);
    }
    std::vector<uint32_t> px;
    ASSERT_TRUE(qzsim::display::compose(0, 192, 108, &px));
    // Drops the top byte and compares only red, green and blue.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 192 + x] & 0xFFFFFF; };
    // Picture point (10, 10) is output point (100, 100), inside both. Row 100 is output row 1000,
    // below the wide window, and column 150 is output column 1500, right of the left one.
    EXPECT_EQ(at(10, 10), 0x00FF00u);   // both windows: the sub window is on top
    EXPECT_EQ(at(10, 100), 0xFF0000u);  // main window only
    EXPECT_EQ(at(150, 100), 0x000080u); // background
    ASSERT_EQ(QZ_DISPLAY_DisableWindow(sub_), QZ_OK);
    ASSERT_TRUE(qzsim::display::compose(0, 192, 108, &px));
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_FALSE(qzsim::display::compose(1, 192, 108, &px));  // display 1 is not open
}

// A window over a full-screen one, opaque, half transparent and transparent: each pixel is what
// the two colours make at that alpha (per colour, rounded down), the background shows nowhere
// under the full-screen window, and the same display composed again (kept the second time,
// copied the third) gives the same pixels.
TEST_F(DisplayModel, BlendedWindowOverAFullScreenOne) {
    // All nine channel values differ, so swapped channels or the wrong source colour cannot pass
    // unnoticed.
    const QZ_DISPLAY_Color_t bg = {0x12, 0x34, 0x56}, under = {0x37, 0xC4, 0x9A}, over = {0xE1, 0x0B, 0x66};
    ASSERT_EQ(QZ_DISPLAY_SetDisplayColor(disp_, &bg), QZ_OK);
    QZ_DISPLAY_Rect_t whole = {0, 0, 1920, 1080}, part = {480, 270, 960, 540};
    for (auto [w, rc, col, z] : {std::tuple{main_, whole, under, 1u}, std::tuple{sub_, part, over, 2u}}) {
        ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(w, &rc), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(w), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_SetWindowMuteColor(w, &col), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_EnableWindowMute(w, 1), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_SetWindowZOrder(w, z), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_EnableWindow(w), QZ_OK);
    }
    // The weights add up to 255, so alpha 255 gives exactly b and alpha 0 exactly a. For red at
    // alpha 128: (55 * 127 + 225 * 128) / 255 = 35785 / 255, rounded down to 140.
    auto mix = [](const QZ_DISPLAY_Color_t& a, const QZ_DISPLAY_Color_t& b, uint32_t alpha) {
        auto c = [&](uint32_t x, uint32_t y) { return (x * (255 - alpha) + y * alpha) / 255; };
        return (c(a.u32Red, b.u32Red) << 16) | (c(a.u32Green, b.u32Green) << 8) | c(a.u32Blue, b.u32Blue);
    };
    // Covers both ends and the values next to them, where a shortcut for opaque or transparent
    // windows could wrongly take in 254 or 1.
    for (uint32_t alpha : {255u, 254u, 200u, 128u, 77u, 1u, 0u}) {
        SCOPED_TRACE(alpha);
        ASSERT_EQ(QZ_DISPLAY_SetWindowAlpha(sub_, alpha), QZ_OK);
        // Fresh for each alpha: rounds must agree with each other, but a picture kept from the
        // previous alpha must not be reused.
        std::vector<uint32_t> first;
        for (int round = 0; round < 3; ++round) {
            std::vector<uint32_t> px;
            ASSERT_TRUE(qzsim::display::compose(0, 192, 108, &px));
            // Must hold before the loops below index px.
            ASSERT_EQ(192u * 108u, px.size());
            size_t wrong = 0;
            for (int y = 0; y < 108; ++y)
                for (int x = 0; x < 192; ++x) {
                    // The window at 480, 270 of size 960 x 540, scaled by a tenth: columns 48 to
                    // 143 and rows 27 to 80.
                    const bool in = x >= 48 && x < 144 && y >= 27 && y < 81;
                    const uint32_t want = 0xFF000000u | (in ? mix(under, over, alpha) : mix(under, under, 0));
                    // Counted rather than asserted per pixel, so a bad picture gives one failure
                    // and not up to 20736.
                    wrong += px[static_cast<size_t>(y) * 192 + x] != want;
                }
            EXPECT_EQ(0u, wrong) << "round " << round;
            if (round == 0) first = px;
            else EXPECT_EQ(first, px) << "round " << round;
        }
    }
}

}  // namespace
