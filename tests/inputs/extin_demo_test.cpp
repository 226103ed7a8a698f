// The external-input source flows against the model's trace: the watch thread's mutes over a
// signal timeline, the teardown order, a second open, and an input that never settles.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "display/qz_demo_display.h"
#include "inputs/qz_demo_extin.h"
#include "module_down.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

struct Call {
    uint64_t ms;
    std::string module, fn, args;
};

std::vector<Call> calls(const qztest::TempDevice& dev) {
    std::vector<Call> out;
    for (const std::string& l : dev.trace_lines()) {
        size_t a = l.find(' '), b = l.find(' ', a + 1), c = l.find('(', b);
        if (a == std::string::npos || b == std::string::npos || c == std::string::npos) continue;
        out.push_back({std::strtoull(l.c_str(), nullptr, 10), l.substr(a + 1, b - a - 1), l.substr(b + 1, c - b - 1),
                       l.substr(c)});
    }
    return out;
}

const Call* first(const std::vector<Call>& v, const std::string& fn, uint64_t after = 0) {
    for (const Call& c : v)
        if (c.fn == fn && c.ms >= after) return &c;
    return nullptr;
}

// An HDMI port whose signal is stable, lost at 5 s, unstable at 7 s, stable at 11 s after the
// open: the watch's 1 s pause and its polls, stretched on a busy machine, still land between.
nlohmann::json timeline_board() {
    return nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "width": 1920, "height": 1080,
         "timeline": [{"at_ms": 0, "status": 0}, {"at_ms": 5000, "status": 1},
                      {"at_ms": 7000, "status": 2}, {"at_ms": 11000, "status": 0}]}]}})");
}

class ExtinFlows : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    }
    qztest::TempDevice dev_{timeline_board()};
};

// Judged on the trace: each change comes after the step that causes it and before the next.
TEST_F(ExtinFlows, WatchThreadMutesOnLossAndUnmutesWhenStable) {
    ASSERT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 0), 1u);
    // The input's timeline runs from inside its open: after `lo`, no later than the open's own
    // trace line `hi` (the two lie apart on a slow machine). A change is judged after the
    // earliest moment its step can come and before the latest the next one can.
    const uint64_t lo = qzsim::now_ms();
    ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenSource("hdmi", 0, 0, 0, 0, 1920, 1080), 1u);
    const std::vector<Call> at_open = calls(dev_);
    const Call* open = first(at_open, "QZ_EXTIN_Open");
    ASSERT_NE(open, nullptr);
    const uint64_t hi = open->ms;
    auto wait_call = [&](const std::string& fn, uint64_t after) {
        return qztest::wait_until([&] { return first(calls(dev_), fn, after) != nullptr; });
    };
    // While the signal is lost the window is muted in red.
    ASSERT_TRUE(wait_call("QZ_DISPLAY_EnableWindowMute", lo + 5000));
    QZ_U32 flags = 0;
    QZ_DISPLAY_Color_t colour{};
    EXPECT_EQ(QZ_DISPLAY_GetWindowMuteStatus(_hWinhandle[0], &flags, &colour), QZ_OK);
    EXPECT_EQ(flags & 1u, 1u);
    EXPECT_EQ(colour.u32Red, 255u);
    EXPECT_EQ(colour.u32Green, 0u);
    EXPECT_EQ(colour.u32Blue, 0u);
    EXPECT_TRUE(wait_call("QZ_DISPLAY_DisableWindowMute", lo + 5000)) << "stable again";
    ASSERT_EQ(QZ_ModuleTest_EXTIN_CloseSource("hdmi", 0, 0), 1u);
    ASSERT_EQ(QZ_ModuleTest_EXTIN_UninstallEnv(0, 0), 1u);

    std::vector<Call> v = calls(dev_);
    std::string seen;
    for (const Call& c : v)
        if (c.ms >= lo && c.fn != "QZ_DISPLAY_GetWindowMuteStatus" && c.fn != "QZ_EXTIN_GetSignalStatus")
            seen += std::to_string(c.ms - lo) + " " + c.fn + c.args + "\n";
    SCOPED_TRACE("the calls from the open on (ms after it):\n" + seen);
    // First poll after the 1 s pause: stable, so the window is shown.
    const Call* show = first(v, "QZ_DISPLAY_DisableWindowMute", lo);
    ASSERT_NE(show, nullptr);
    EXPECT_LT(show->ms, lo + 5000);
    // Lost at 5000: red, then muted.
    const Call* red = first(v, "QZ_DISPLAY_SetWindowMuteColor", lo + 5000);
    const Call* mute = first(v, "QZ_DISPLAY_EnableWindowMute", lo + 5000);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(mute, nullptr);
    EXPECT_LE(red->ms, mute->ms);
    EXPECT_LT(mute->ms, hi + 7000);
    // Unstable at 7000 is another status change: muted again (still red), no unmute before 11000.
    const Call* unmute = first(v, "QZ_DISPLAY_DisableWindowMute", lo + 5000);
    ASSERT_NE(unmute, nullptr);
    EXPECT_GE(unmute->ms, lo + 11000);
    const Call* again = first(v, "QZ_DISPLAY_EnableWindowMute", lo + 7000);
    ASSERT_NE(again, nullptr);
    EXPECT_LT(again->ms, unmute->ms);
}

TEST_F(ExtinFlows, CloseAndUninstallTearDownInOrder) {
    ASSERT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 0), 1u);
    QZ_DISPLAY_Color_t own = {1, 2, 3};
    ASSERT_EQ(QZ_DISPLAY_SetWindowMuteColor(_hWinhandle[0], &own), QZ_OK);
    {
        // Shown at the watch's first poll (after its 1 s pause, the line it prints after a
        // show), then closed.
        qztest::StdoutPipe out;
        ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenSource("hdmi", 0, 0, 0, 0, 1920, 1080), 1u);
        ASSERT_TRUE(out.wait_count("\r\n **********************\n", 1)) << out.text();
    }
    // The teardown's calls are the trace's lines from here on: the watch's show was written
    // before its line was printed, and while the signal stays stable it only polls. (A time
    // stamp would not do: the show's last call may share the millisecond of the close.)
    const size_t close_at = calls(dev_).size();
    QZ_HANDLE w = _hWinhandle[0];
    ASSERT_EQ(QZ_ModuleTest_EXTIN_CloseSource("hdmi", 0, 0), 1u);
    QZ_U32 flags = 0;
    QZ_DISPLAY_Color_t colour{};
    ASSERT_EQ(QZ_DISPLAY_GetWindowMuteStatus(w, &flags, &colour), QZ_OK);
    EXPECT_EQ(colour.u32Red, 1u) << "the window's own mute colour is back";
    EXPECT_EQ(colour.u32Blue, 3u);
    EXPECT_EQ(_hExtinHandle[2], QZ_INVALID_HANDLE);
    ASSERT_EQ(QZ_ModuleTest_EXTIN_UninstallEnv(0, 0), 1u);

    std::vector<std::string> order;
    const std::vector<Call> all = calls(dev_);
    for (size_t i = close_at; i < all.size(); ++i)
        if (all[i].fn != "QZ_EXTIN_GetSignalStatus" && all[i].fn != "QZ_DISPLAY_GetWindowMuteStatus")
            order.push_back(all[i].fn);
    const std::vector<std::string> expected = {
        "QZ_DISPLAY_EnableWindowMute", "QZ_DISPLAY_SetWindowMuteColor", "QZ_DISPLAY_SetWindowZOrder",
        "QZ_DISPLAY_DisconnectWindowInput", "QZ_EXTIN_Close", "QZ_EXTIN_DeInit"};
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + expected.size()), expected);
    EXPECT_EQ(order.back(), "QZ_DISPLAY_DeInit") << "the display environment goes last";
    // No poll of the input after its close: the watch thread had stopped.
    bool closed = false;
    for (const Call& c : calls(dev_)) {
        if (c.fn == "QZ_EXTIN_Close") closed = true;
        if (closed) {
            EXPECT_NE(c.fn, "QZ_EXTIN_GetSignalStatus");
        }
    }
}

TEST_F(ExtinFlows, SecondOpenOfAnOpenInputFailsAndKeepsTheFirst) {
    ASSERT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 0), 1u);
    ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenSource("hdmi", 0, 0, 0, 0, 1920, 1080), 1u);
    QZ_HANDLE h = _hExtinHandle[2];
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_EXTIN_OpenSource("hdmi", 0, 1, 0, 0, 960, 540), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("af QZ_DEMO_EXTIN_Open!"), std::string::npos) << out;
    QZ_U32 st = 9;
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(h, &st), QZ_OK) << "the first handle still works";
    EXPECT_EQ(QZ_ModuleTest_EXTIN_CloseSource("hdmi", 0, 0), 1u);
    EXPECT_EQ(QZ_ModuleTest_EXTIN_UninstallEnv(0, 0), 1u);
}

TEST_F(ExtinFlows, IndexesAboveOneAndUnknownNamesAreRefused) {
    struct Case {
        const char* name;
        QZ_U8 disp, win;
        const char* text;
    } cases[] = {
        {"hdmi", 2, 0, "display and window index must be 0 or 1"},
        {"hdmi", 0, 7, "display and window index must be 0 or 1"},
        {"HDMI", 0, 0, "***Set Input Source error! ****"},
        {"svideo", 0, 0, "error at _QZ_ModuleTest_EXTIN_GetSourceType!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::capture_stdout();
        EXPECT_EQ(QZ_ModuleTest_EXTIN_OpenSource(c.name, c.disp, c.win, 0, 0, 10, 10), 0u);
        std::string out = qztest::captured_stdout();
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
    EXPECT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 2), 0u);
    EXPECT_EQ(first(calls(dev_), "QZ_EXTIN_Open"), nullptr) << "nothing reached the API";
}

TEST(ExtinAudioEnv, InputThatNeverSettlesEndsWithinItsTimeout) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "timeline": [{"at_ms": 0, "status": 1}]}]}})"));
    dev.enable_trace();
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    uint64_t t0 = qzsim::now_ms();
    qztest::capture_stdout();
    QZ_S32 r = QZ_DEMO_EXTIN_InstallEnv(E_QZ_EXTIN_INPUTSOURCE_HDMI, 0, &h);
    std::string out = qztest::captured_stdout();
    uint64_t took = qzsim::now_ms() - t0;
    EXPECT_EQ(r, 1) << "the input is installed; its window stays muted";
    // The settle's time-out is counted in its polls (a second, then 5 s of 30 ms polls): it
    // polls to the end and gives up. How long that takes is the machine's affair (a busy one
    // stretches every poll); the wall-clock bound only says that it does not wait for ever.
    size_t polls = 0;
    for (const auto& call : qztest::trace_calls(dev))
        if (call.fn == "QZ_EXTIN_GetSignalStatus") ++polls;
    EXPECT_GE(polls, 5000u / 30u) << "it polled through the settle time";
    EXPECT_LE(polls, 5000u / 30u + 3u) << "and gave up at its end";
    EXPECT_GE(took, 5900u);
    EXPECT_LT(took, 60000u);
    EXPECT_NE(out.find("QZ_DEMO_DISPLAY_EnableMute"), std::string::npos) << out;
    QZ_U32 flags = 0;
    QZ_DISPLAY_Color_t colour{};
    ASSERT_EQ(QZ_DISPLAY_GetWindowMuteStatus(_hWinhandle[0], &flags, &colour), QZ_OK);
    EXPECT_EQ(flags & 1u, 1u);
    EXPECT_EQ(QZ_DEMO_EXTIN_UnInstallEnv(h, E_QZ_EXTIN_INPUTSOURCE_HDMI), 1);
    QZ_DISPLAY_DeInit();
}

}  // namespace

namespace {

class ExtinModel : public ::testing::Test {
protected:
    void SetUp() override {
        qztest::take_down(QZ_EXTIN_DeInit);
        QZ_EXTIN_InitParams_t init{};
        init.u16SizeofStructure = sizeof init;
        ASSERT_EQ(QZ_EXTIN_Init(&init), QZ_OK);
    }
    void TearDown() override { QZ_EXTIN_DeInit(); }
    QZ_HANDLE open(QZ_U32 type) {
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        EXPECT_EQ(QZ_EXTIN_Open(type, 0, &h), QZ_OK);
        return h;
    }
    qztest::TempDevice dev_;
};

// Settings read back on the input types that have them; the others say they do not support them.
TEST_F(ExtinModel, SettingsReadBackWhereTheTypeHasThem) {
    QZ_HANDLE vga = open(E_QZ_EXTIN_INPUTSOURCE_VGA), hdmi = open(E_QZ_EXTIN_INPUTSOURCE_HDMI),
              scart = open(E_QZ_EXTIN_INPUTSOURCE_SCART);
    QZ_EXTIN_ADCPhase_t ph{1, 2, 3}, ph2{};
    EXPECT_EQ(QZ_EXTIN_SetADCPhase(vga, &ph), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_GetADCPhase(vga, &ph2), QZ_OK);
    EXPECT_EQ(ph2.u32BV, 3u);
    EXPECT_EQ(QZ_EXTIN_SetADCPhase(hdmi, &ph), QZ_ERR_NOT_SUPPORT);
    QZ_U32 clock = 0;
    EXPECT_EQ(QZ_EXTIN_SetADCClock(vga, 1350), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_GetADCClock(vga, &clock), QZ_OK);
    EXPECT_EQ(clock, 1350u);
    QZ_S32 x = 0, y = 0;
    EXPECT_EQ(QZ_EXTIN_SetPCPosition(vga, -4, 9), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_GetPCPosition(vga, &x, &y), QZ_OK);
    EXPECT_EQ(x, -4);
    EXPECT_EQ(y, 9);
    QZ_U32 sys = 99, pin8 = 9;
    EXPECT_EQ(QZ_EXTIN_SetUserTVSystem(scart, 1, E_QZ_EXTIN_TVSYSTEM_NTSC), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_GetUserTVSystem(scart, &sys), QZ_OK);
    EXPECT_EQ(sys, 3u);
    EXPECT_EQ(QZ_EXTIN_GetScartPin8Level(scart, &pin8), QZ_OK);
    EXPECT_EQ(pin8, 1u);
    EXPECT_EQ(QZ_EXTIN_GetScartPin8Level(vga, &pin8), QZ_ERR_NOT_SUPPORT);
    QZ_EXTIN_VideoFormat_t f{};
    EXPECT_EQ(QZ_EXTIN_GetVideoFormat(hdmi, &f), QZ_OK);
    EXPECT_EQ(f.u32Width, 1920u);
    QZ_EXTIN_InputSourceCaps_t caps{};
    EXPECT_EQ(QZ_EXTIN_GetInputSourceCaps(E_QZ_EXTIN_INPUTSOURCE_HDMI, &caps), QZ_OK);
    EXPECT_EQ(caps.u32InputSourceCount, 3u);
    // A second open of an open input is busy; a reference by GetHandle and Dup keeps it.
    QZ_HANDLE again = QZ_INVALID_HANDLE, got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_VGA, 0, &again), QZ_ERR_BUSY);
    EXPECT_EQ(QZ_EXTIN_GetHandle(E_QZ_EXTIN_INPUTSOURCE_VGA, 0, &got), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_DupHandle(got, 1, &dup), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_Close(vga), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_Close(got), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_GetADCClock(dup, &clock), QZ_OK) << "the duplicate still holds the input";
    EXPECT_EQ(QZ_EXTIN_Close(dup), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_GetADCClock(dup, &clock), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(QZ_INVALID_HANDLE, &sys), QZ_ERR_INVALID_HANDLE);
}

// The EDID's audio descriptors come from the CEC side, which has no input handle.
TEST_F(ExtinModel, EdidUpdateTakesTheInvalidHandle) {
    const QZ_U8 sads[6] = {0x15, 0x07, 0x50, 0x3D, 0x07, 0xC0};
    struct Case {
        const char* what;
        QZ_U32 attr;
        QZ_EXTIN_EdidDescriptor_t desc;
        bool with_record;
        QZ_RESULT result;
    } cases[] = {
        {"two descriptors", QZ_EXTIN_SETATTR_EDID_SAD, {sads, 6}, true, QZ_OK},
        {"not whole descriptors", QZ_EXTIN_SETATTR_EDID_SAD, {sads, 4}, true, QZ_ERR_INVALID_PARAMETER},
        {"no bytes", QZ_EXTIN_SETATTR_EDID_SAD, {nullptr, 3}, true, QZ_ERR_INVALID_PARAMETER},
        {"no record", QZ_EXTIN_SETATTR_EDID_SAD, {sads, 3}, false, QZ_ERR_INVALID_PARAMETER},
        {"reset", QZ_EXTIN_SETATTR_EDID_RESET, {nullptr, 0}, false, QZ_OK},
        {"an input's attribute needs the input", QZ_EXTIN_SETATTR_VBI_INIT, {nullptr, 0}, false,
         QZ_ERR_INVALID_HANDLE},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QZ_EXTIN_SetAttr(QZ_INVALID_HANDLE, c.attr, c.with_record ? &c.desc : nullptr), c.result);
    }
}

const QZ_HANDLE kNone = QZ_INVALID_HANDLE;

// A stable input whose timing changes (event 2) is shown again once, with its rectangle re-applied.
TEST(ExtinMonitor, EventTwoWhileStableReappliesOnce) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "timeline": [{"at_ms": 0, "status": 0}]}]}})"));
    dev.enable_trace();
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    qztest::take_down(QZ_EXTIN_DeInit);
    QZ_EXTIN_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    ASSERT_EQ(QZ_EXTIN_Init(&init), QZ_OK);
    QZ_HANDLE d = kNone, w = kNone, in = kNone;
    ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &d, &w), 0u);
    ASSERT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_HDMI, 0, &in), QZ_OK);
    _stExtinWatchSignal[3].hWin = w;
    _stExtinWatchSignal[3].hExtin = in;
    _stExtinWatchSignal[3].bExit = 0;
    auto* slot = static_cast<QZ_U32*>(std::malloc(sizeof(QZ_U32)));
    *slot = 3;
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, QzDemoWatchSignal, slot), 0);
    pthread_detach(t);
    auto unmutes = [&] {
        size_t n = 0;
        for (const Call& c : calls(dev)) n += c.fn == "QZ_DISPLAY_DisableWindowMute";
        return n;
    };
    qzsim::sleep_ms(200);
    EXPECT_EQ(unmutes(), 1u) << "shown once on the first stable poll";
    QZEXTINEventCallback(0, E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE, nullptr);
    qzsim::sleep_ms(200);
    EXPECT_EQ(unmutes(), 2u) << "event 2 shows it once more, and only once";
    _stExtinWatchSignal[3].bExit = 1;
    qztest::wait_until([&] { return _stExtinWatchSignal[3].bExit == 0; });
    EXPECT_EQ(_stExtinWatchSignal[3].bExit, 0) << "the thread acknowledged the stop";
    EXPECT_EQ(_stExtinWatchSignal[3].hExtin, kNone);
    EXPECT_EQ(QZ_EXTIN_Close(in), QZ_OK);
    EXPECT_EQ(QZ_DEMO_DISPLAY_UninstallEnv(d, w), 0u);
    EXPECT_EQ(QZ_EXTIN_DeInit(), QZ_OK);
}

}  // namespace
