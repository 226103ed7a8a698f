// The display environment and the display flows against the model's trace.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "display/qz_demo_display.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// The "MODULE Function" part of each trace line of `module`, in order.
std::vector<std::string> calls(const qztest::TempDevice& dev, const std::string& module) {
    std::vector<std::string> out;
    for (const std::string& l : dev.trace_lines()) {
        size_t sp = l.find(' ');
        if (sp == std::string::npos) continue;
        std::string rest = l.substr(sp + 1);
        if (rest.compare(0, module.size() + 1, module + " ") != 0) continue;
        out.push_back(rest.substr(0, rest.find('(')));
    }
    return out;
}
size_t count_of(const std::vector<std::string>& v, const std::string& s) {
    size_t n = 0;
    for (auto& x : v) n += x == s;
    return n;
}

class DisplayEnv : public ::testing::Test {
protected:
    void SetUp() override { dev_.enable_trace(); }
    qztest::TempDevice dev_;
};

TEST_F(DisplayEnv, InstallOnAnOpenDisplayGetsItAndUninstallTakesAllDown) {
    QZ_DISPLAY_InitParams_t init = {2};
    QZ_HANDLE pre = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_Open(0, &pre), QZ_OK);  // someone else has display 0 open

    QZ_HANDLE d = QZ_INVALID_HANDLE, w = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &d, &w), 0u);
    EXPECT_NE(d, pre);  // its own reference to the same display
    std::vector<std::string> c = calls(dev_, "DISPLAY");
    EXPECT_EQ(count_of(c, "DISPLAY QZ_DISPLAY_Open"), 1u) << "only the earlier open";
    EXPECT_EQ(count_of(c, "DISPLAY QZ_DISPLAY_OpenWindowHandle"), 1u);
    EXPECT_EQ(count_of(c, "DISPLAY QZ_DISPLAY_RegisterDisplayCallback"), 1u);
    EXPECT_EQ(count_of(c, "DISPLAY QZ_DISPLAY_RegisterWindowCallback"), 1u);

    // A garbage window handle left by a manual command is closed once and forgotten.
    ASSERT_EQ(QZ_DISPLAY_Dup(w, 1, &_hGarbageWinHandle), QZ_OK);
    EXPECT_EQ(QZ_DEMO_DISPLAY_UninstallEnv(d, w), 0u);
    EXPECT_EQ(_hGarbageWinHandle, QZ_INVALID_HANDLE);
    c = calls(dev_, "DISPLAY");
    ASSERT_GE(c.size(), 6u);
    std::vector<std::string> tail(c.end() - 6, c.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "DISPLAY QZ_DISPLAY_UnRegisterWindowCallback", "DISPLAY QZ_DISPLAY_CloseWindowHandle",
                        "DISPLAY QZ_DISPLAY_CloseWindowHandle", "DISPLAY QZ_DISPLAY_UnRegisterDisplayCallback",
                        "DISPLAY QZ_DISPLAY_Close", "DISPLAY QZ_DISPLAY_DeInit"}));
    // The earlier user still has its display: the module stayed up (nested Init).
    QZ_HANDLE again = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_DISPLAY_GetDisplayHandle(0, &again), QZ_OK);
    QZ_DISPLAY_Close(again);
    QZ_DISPLAY_Close(pre);
    EXPECT_EQ(QZ_DISPLAY_DeInit(), QZ_OK);
}

TEST_F(DisplayEnv, UninstallReportsFailedStepsAndReturnsTheDeInitResult) {
    qztest::capture_stdout();
    QZ_U32 r = QZ_DEMO_DISPLAY_UninstallEnv(QZ_INVALID_HANDLE, QZ_INVALID_HANDLE);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(r, static_cast<QZ_U32>(QZ_ERR_NOT_INITED));
    EXPECT_NE(out.find("[QZ_DEMO_DISPLAY_UninstallEnv]auto test fail"), std::string::npos) << out;
    EXPECT_EQ(out.find("[QZ_DEMO_DISPLAY_UninstallEnv]auto test pass"), std::string::npos) << out;
}

TEST_F(DisplayEnv, WindowSourceEventReappliesThePictureSettings) {
    QZ_HANDLE d = QZ_INVALID_HANDLE, w = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &d, &w), 0u);
    bIsGameMode = 1;
    ASSERT_EQ(QZ_DISPLAY_SetNR(w, 1, 3), QZ_OK);
    // An external-input handle as the source: connecting raises the window's source event.
    QZ_HANDLE input = qzsim::make_handle(qzsim::Module::EXTIN, 1, 0);
    ASSERT_EQ(QZ_DISPLAY_ConnectWindowInput(input, w), QZ_OK);
    QZ_U32 game = 0, nr = 1, level = 9;
    qztest::wait_until([&] { return QZ_DISPLAY_GetGameMode(w, &game) == QZ_OK && game; });
    EXPECT_EQ(game, 1u);
    ASSERT_EQ(QZ_DISPLAY_GetNR(w, &nr, &level), QZ_OK);
    EXPECT_EQ(nr, 0u);
    QZ_DISPLAY_PictureModeParams_t pm{};
    ASSERT_EQ(QZ_DISPLAY_GetWindowPictureMode(w, &pm), QZ_OK);
    EXPECT_EQ(pm.u32Hue, 50u);
    EXPECT_EQ(pm.u32Sharpness, 26u);
    bIsGameMode = 0;
    EXPECT_EQ(QZ_DEMO_DISPLAY_UninstallEnv(d, w), 0u);
}

TEST_F(DisplayEnv, FlowsCheckTheHandleAndTakeZeroAndFive) {
    QZ_HANDLE d = QZ_INVALID_HANDLE, w = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &d, &w), 0u);
    size_t before = dev_.trace_lines().size();
    // The invalid handle is refused before any call.
    EXPECT_EQ(QZ_DEMO_DISPLAY_SetWindowZOrder(QZ_INVALID_HANDLE, 1), 0u);
    EXPECT_EQ(QZ_DEMO_DISPLAY_EnableWindow(QZ_INVALID_HANDLE), 0u);
    EXPECT_EQ(QZ_DEMO_DISPLAY_GetOutputTiming(QZ_INVALID_HANDLE), 0u);
    EXPECT_EQ(dev_.trace_lines().size(), before);
    // Only the window is tested on a connect: the invalid input reaches the call and fails there.
    EXPECT_EQ(QZ_DEMO_DISPLAY_ConnectWindowInput(QZ_INVALID_HANDLE, w), 0u);
    EXPECT_EQ(dev_.trace_lines().size(), before + 1);
    // A stale handle reaches the call, which refuses it.
    QZ_HANDLE dup = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPLAY_Dup(w, &dup), 1u);
    ASSERT_EQ(QZ_DEMO_DISPLAY_CloseWindowHandle(dup), 1u);
    EXPECT_EQ(QZ_DEMO_DISPLAY_SetWindowZOrder(dup, 1), 0u);
    // An all-zero rectangle is passed as none (no crop); any other is passed as it is.
    QZ_DISPLAY_Rect_t zero = {0, 0, 0, 0}, one = {0, 0, 0, 1}, back{};
    ASSERT_EQ(QZ_DEMO_DISPLAY_UpdateWindowOutputRect(w, &one), 1u);
    ASSERT_EQ(QZ_DEMO_DISPLAY_ApplyWindowRect2(w), 1u);
    ASSERT_EQ(QZ_DEMO_DISPLAY_GetWindowOutputRect(w, &back), 1u);
    EXPECT_EQ(back.u16Height, 1);
    ASSERT_EQ(QZ_DEMO_DISPLAY_UpdateWindowOutputRect(w, &zero), 1u);
    ASSERT_EQ(QZ_DEMO_DISPLAY_ApplyWindowRect(w, nullptr, nullptr), 1u);
    ASSERT_EQ(QZ_DEMO_DISPLAY_GetWindowOutputRect(w, &back), 1u);
    EXPECT_EQ(back.u16Width, 1920);
    EXPECT_EQ(back.u16Height, 1080);
    // Get of a display that is not open fails (a 5 would fail too: only 0 passes here).
    QZ_HANDLE h1 = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_DEMO_DISPLAY_GetDisplayHandle(1, &h1), 0u);
    // Attributes other than 0 and 1 make no call and pass.
    before = dev_.trace_lines().size();
    QZ_U32 v = 1;
    EXPECT_EQ(QZ_DEMO_DISPLAY_SetAttr(d, 2, &v), 1u);
    EXPECT_EQ(dev_.trace_lines().size(), before);
    EXPECT_EQ(QZ_DEMO_DISPLAY_UninstallEnv(d, w), 0u);
}

// A flow's own lines name the flow, as its verdict does.
TEST_F(DisplayEnv, FlowMessagesNameTheirFlow) {
    QZ_HANDLE d = QZ_INVALID_HANDLE, w = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &d, &w), 0u);
    QZ_U32 value = 0;
    QZ_DISPLAY_Color_t color{};
    QZ_DISPLAY_Caps_t caps = {sizeof(QZ_DISPLAY_Caps_t), 0, 0, 0, 0};
    const struct {
        const char* line;
        QZ_U32 (*run)(QZ_HANDLE, QZ_HANDLE, QZ_U32*, QZ_DISPLAY_Color_t*, QZ_DISPLAY_Caps_t*);
    } flows[] = {
        {"QZ_DEMO_DISPLAY_SetWindowZOrder order = 0x0",
         [](QZ_HANDLE, QZ_HANDLE w, QZ_U32*, QZ_DISPLAY_Color_t*, QZ_DISPLAY_Caps_t*) {
             return QZ_DEMO_DISPLAY_SetWindowZOrder(w, 0);
         }},
        {"QZ_DEMO_DISPLAY_GetMuteStatus: muteFlags=",
         [](QZ_HANDLE, QZ_HANDLE w, QZ_U32* f, QZ_DISPLAY_Color_t* c, QZ_DISPLAY_Caps_t*) {
             return QZ_DEMO_DISPLAY_GetMuteStatus(w, f, c);
         }},
        {"QZ_DEMO_DISPLAY_GetWindowAlpha alpha = ",
         [](QZ_HANDLE, QZ_HANDLE w, QZ_U32* v, QZ_DISPLAY_Color_t*, QZ_DISPLAY_Caps_t*) {
             return QZ_DEMO_DISPLAY_GetWindowAlpha(w, v);
         }},
        {"QZ_DEMO_DISPLAY_GetOutputTiming",
         [](QZ_HANDLE d, QZ_HANDLE, QZ_U32*, QZ_DISPLAY_Color_t*, QZ_DISPLAY_Caps_t*) {
             return QZ_DEMO_DISPLAY_GetOutputTiming(d);
         }},
        {"QZ_DEMO_DISPLAY_GetCaps: supportedDispCount=",
         [](QZ_HANDLE, QZ_HANDLE, QZ_U32*, QZ_DISPLAY_Color_t*, QZ_DISPLAY_Caps_t* c) {
             return QZ_DEMO_DISPLAY_GetCaps(0, c);
         }},
    };
    for (const auto& f : flows) {
        qztest::capture_stdout();
        const QZ_U32 r = f.run(d, w, &value, &color, &caps);
        const std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, 1u) << out;
        EXPECT_NE(out.find(f.line), std::string::npos) << out;
        EXPECT_EQ(out.find("operator()"), std::string::npos) << out;
    }
    EXPECT_EQ(QZ_DEMO_DISPLAY_UninstallEnv(d, w), 0u);
}

TEST_F(DisplayEnv, TimingChangeEventResetsMainWindowFromTheCallbackThread) {
    QZ_HANDLE d = QZ_INVALID_HANDLE, w = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &d, &w), 0u);
    QZ_DISPLAY_Rect_t small = {10, 10, 100, 100};
    ASSERT_EQ(QZ_DISPLAY_UpdateWindowOutputRect(w, &small), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ApplyWindowRect(w), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_EnableWindowMute(w, 1), QZ_OK);
    // The display callback runs Init, gets display 0 and window 0, sets the whole output,
    // unmutes, closes what it got and de-initialises: all on the callback thread.
    ASSERT_EQ(QZ_DEMO_DISPLAY_SetOutputTiming(d, E_QZ_DISPLAY_TIMING_1280x720_50), 1u);
    QZ_DISPLAY_Rect_t r{};
    QZ_U32 mute = 1;
    qztest::wait_until([&] {
        QZ_DISPLAY_GetWindowOutputRect(w, &r);
        QZ_DISPLAY_GetWindowMuteStatus(w, &mute, nullptr);
        return mute == 0 && r.u16Width == 1280;
    });
    EXPECT_EQ(mute, 0u);
    EXPECT_EQ(r.u16X, 0);
    EXPECT_EQ(r.u16Width, 1280);
    EXPECT_EQ(r.u16Height, 720);
    // The environment's own handles still work: the callback's Init and DeInit nested.
    QZ_U32 enabled = 0;
    EXPECT_EQ(QZ_DISPLAY_GetWindowEnableStatus(w, &enabled), QZ_OK);
    EXPECT_EQ(QZ_DEMO_DISPLAY_UninstallEnv(d, w), 0u);
}

TEST(DisplayTables, ConnectedMatrixAndDualWindowTable) {
    struct {
        QZ_U8 main, sub, want;
    } cases[] = {{1, 0, 0}, {0, 1, 1}, {1, 1, 2}, {0, 0, 0xFF}, {2, 0, 0xFF}};
    for (auto& c : cases) {
        QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 0, c.main);
        QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 1, c.sub);
        EXPECT_EQ(QZ_DEMO_DISPLAY_CheckWindowConnected(), c.want) << int(c.main) << int(c.sub);
    }
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 0, 0);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 1, 0);
    EXPECT_EQ(QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(5, 0, 1), 1u);  // out of the table: ignored
    EXPECT_EQ(QZ_DEMO_ZAPP_DISPLAY_GetWindowConnected(5, 0), 0);
    EXPECT_EQ(QZ_DEMO_DISPLAY_CheckSourceDualWindow_Supported(2, 2), 0);
    EXPECT_EQ(QZ_DEMO_DISPLAY_CheckSourceDualWindow_Supported(0, 2), 1);
    EXPECT_EQ(QZ_DEMO_DISPLAY_CheckSourceDualWindow_Supported(9, 0), 0);
    for (int a = 0; a < 9; ++a)
        for (int b = 0; b < 9; ++b) EXPECT_EQ(_DualWindowSourceCompatible[a][b], _DualWindowSourceCompatible[b][a]);
}

}  // namespace
