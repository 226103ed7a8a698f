// The display-output test steps on the cached handle and the timing test over its list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "dispout/qz_demo_dispout.h"
#include "dispout/qz_demo_dispout_test.h"
#include "qz_display.h"
#include "console_run.h"
#include "qztest.h"

namespace {

// Returns the trace lines of one module in trace order. Each line's first word is cut off at the
// first space, and the rest is kept if it begins with the module name; a line without a space is
// skipped.
std::vector<std::string> calls(const qztest::TempDevice& dev, const std::string& module) {
    std::vector<std::string> out;
    for (const std::string& l : dev.trace_lines()) {
        auto p = l.find(' ');
        if (p != std::string::npos && l.compare(p + 1, module.size(), module) == 0) out.push_back(l.substr(p + 1));
    }
    return out;
}

// Counts the lines that contain the text, so a line holding it twice still counts once.
size_t count(const std::vector<std::string>& lines, const std::string& text) {
    size_t n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

// The steps work through globals that outlive a test: the cached handle, the init flag and the
// display handle. They are cleared on both sides of each test, and the cached handle is reset
// before the module goes down. Tracing is switched on last, after the cleanup calls of SetUp.
struct Steps : testing::Test {
    qztest::TempDevice dev;
    void SetUp() override {
        qz_dispout_cached_reset();
        while (QZ_DISPOUT_DeInit() == QZ_OK) {
        }
        _u8DispoutInitFlag = 0;
        dev.enable_trace();
    }
    std::string out() { return qztest::captured_stdout(); }
    void TearDown() override {
        qz_dispout_cached_reset();
        while (QZ_DISPOUT_DeInit() == QZ_OK) {
        }
        _u8DispoutInitFlag = 0;
        while (QZ_DISPLAY_DeInit() == QZ_OK) {
        }
        _hDispHandle = 0;
    }
};

TEST_F(Steps, CachedHandleOpensOnceThenSwitches) {
    qztest::capture_stdout();
    QZ_U32 hdmi = 2, cvbs = 4, id = 0;
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_PowerOn(&hdmi, &id), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_PowerOff(&hdmi, &id), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_PowerOn(&cvbs, &id), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_Close(&cvbs, &id), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_DeInit(), 0u);
    std::string o = out();
    auto c = calls(dev, "DISPOUT");
    // Both HDMI steps share one open. The first CVBS step then closes HDMI and opens CVBS, which
    // makes one open per device and a single close.
    EXPECT_EQ(count(c, "QZ_DISPOUT_Open(2, 0) = 0"), 1u);
    EXPECT_EQ(count(c, "QZ_DISPOUT_Open(4, 0) = 0"), 1u);
    EXPECT_EQ(count(c, "QZ_DISPOUT_Close("), 1u) << "only the switch closes; Close and DeInit steps keep CVBS open";
    EXPECT_EQ(count(c, "QZ_DISPOUT_SetDebug(0, 3)"), 2u);
    EXPECT_EQ(qztest::count(o, "bf QZ_DEMO_DISPOUT_Close \n"), 1u) << o;
    // One pass line for each of the five steps above.
    EXPECT_EQ(qztest::count(o, "auto test pass"), 5u);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // GetHandle adds a reference of its own, which the Close below gives back.
    EXPECT_EQ(QZ_DISPOUT_GetHandle(4, 0, &h), QZ_OK) << "CVBS 0 stays open";
    QZ_DISPOUT_Close(h);
}

TEST_F(Steps, ReadTwiceAndDeviceList) {
    qztest::capture_stdout();
    QZ_U32 hdmi = 2, id = 0, v = 8, preset = 0;
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_SetTimingType(&hdmi, &id, &v), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_GetTimingType(&hdmi, &id, &preset), 0u);
    QZ_U32 f = 48000, ch = 2, k = 1;
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_SetAudioConfiguration(&hdmi, &id, &f, &ch, &k), 0u);
    QZ_U32 a = 0, b = 0, c = 0;
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_GetAudioConfiguration(&hdmi, &id, &a, &b, &c), 0u);
    QZ_U32 cvbs = 4;
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_GetDeviceIdList(&hdmi, &id, &cvbs), 0u);
    QZ_U32 none = 3;
    std::string o = out();
    EXPECT_NE(o.find("Current Timing Type is 8 \n"), std::string::npos) << o;
    EXPECT_NE(o.find("Current HDMI Audio Frequency is 48000 \n"), std::string::npos);
    EXPECT_NE(o.find("Support Deviceidlist.abDeviceIdList[0] = 0\nSupport Deviceidlist.abDeviceIdList[1] = 7\n"),
              std::string::npos);
    // A read the output refuses fails with its code and prints no value line.
    qztest::capture_stdout();
    QZ_U32 cv = 4, cvid = 7;
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_GetColorType(&cv, &cvid, &none), static_cast<QZ_U32>(QZ_ERR_INVALID_PARAMETER));
    EXPECT_EQ(QZ_DEMO_DISPOUT_MODULE_TEST_GetColorType(4, 7, 0), 0u);
    o = out();
    // Both the direct step and the module test ran under this capture, so the four lines are their
    // sum. The module test returns 0 when its step fails.
    EXPECT_EQ(qztest::count(o, "[QZ_DEMO_DISPOUT_TEST_GetColorType]auto test fail"), 4u) << o;
}

TEST_F(Steps, ChangePanelIdMovesTheCachedHandle) {
    qztest::capture_stdout();
    QZ_U32 panel = 0, id = 0, next = 1;
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_ChangePanelId(&panel, &id, &next), 0u);
    QZ_U16 w = 0, h = 0;
    // The info is asked for under the new id. If the cache still held panel 0, this step would
    // have to open panel 1 a second time and the count below would be 2.
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_GetPanelInfo(&panel, &next, &w, &h), 0u);
    EXPECT_EQ(w, 3840);
    auto c = calls(dev, "DISPOUT");
    EXPECT_EQ(count(c, "QZ_DISPOUT_Open(0, 1) = 0"), 1u) << "panel 1 is the cached device now, not opened again";
    out();
}

// Each timing entry against the trace: display, HDMI timing, CVBS off, TV system, connect, on.
TEST_F(Steps, TimingEntriesAgainstTheTrace) {
    std::string all_out;
    QZ_DISPLAY_InitParams_t init{2};
    ASSERT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
    // The timing step finds its display through this global, so it has to be open before the loop.
    ASSERT_EQ(QZ_DISPLAY_Open(0, &_hDispHandle), QZ_OK);
    // A result of 0 stands for a step that passes, for which the module test returns 1; any other
    // result turns into 0. Index 2 must run through all six calls with TV system 6, index 8 stops
    // after switching CVBS off, and 11 and 12 make none of these calls.
    struct Case {
        QZ_U32 index, result;
        const char* tv;  // TV system set, or null for none
        bool power_on;
    } cases[] = {{2, 0, "6", true}, {0, 0, "0", true}, {8, 0, nullptr, false}, {11, 5, nullptr, false}, {12, 0, nullptr, false}};
    for (const Case& k : cases) {
        // The trace keeps growing over the cases, so the length noted here marks where this case's
        // lines begin.
        const size_t before = dev.trace_lines().size();  // this case's lines follow
        qztest::capture_stdout();
        QZ_U32 got = QZ_DEMO_DISPOUT_MODULE_TEST_TestTiming(2, 0, 4, 7, k.index);
        std::string case_out = qztest::captured_stdout();
        all_out += case_out;
        EXPECT_EQ(got, k.result == 0 ? 1u : 0u) << k.index << "\n" << case_out;
        std::vector<std::string> seq, mine;
        const auto all = dev.trace_lines();
        if (all.size() > before) mine.assign(all.begin() + static_cast<long>(before), all.end());
        for (const auto& l : mine) {
            // The outer loop goes over the trace lines, so seq keeps the order in which the calls
            // were made, and comparing it with want checks order as well as presence. The opening
            // bracket in each name stops a longer name from matching.
            for (const char* f : {"QZ_DISPLAY_SetOutputTiming(", "QZ_DISPOUT_HdmiSetAttr(", "QZ_DISPOUT_PowerOff(",
                                  "QZ_DISPOUT_CvbsSetAttr(", "QZ_DISPOUT_ConnectDisplay(", "QZ_DISPOUT_PowerOn("})
                if (l.find(f) != std::string::npos) seq.push_back(f);
        }
        std::vector<std::string> want;
        if (k.index <= 10) {
            want = {"QZ_DISPLAY_SetOutputTiming(", "QZ_DISPOUT_HdmiSetAttr(", "QZ_DISPOUT_PowerOff("};
            if (k.tv) want.insert(want.end(), {"QZ_DISPOUT_CvbsSetAttr(", "QZ_DISPOUT_ConnectDisplay(", "QZ_DISPOUT_PowerOn("});
        }
        std::string lines;
        for (const auto& l : mine) lines += l + "\n";
        EXPECT_EQ(seq, want) << "index " << k.index << "\n" << lines;
        if (k.tv) {
            // The TV system appears as attribute 0 followed by its four bytes, lowest first: 6 is
            // traced as 06 00 00 00.
            EXPECT_NE(lines.find(std::string(", 0, 0") + k.tv + " 00 00 00) = 0"), std::string::npos) << lines;
        }
    }
    const std::string& o = all_out;
    EXPECT_NE(o.find("not support 4k1k timing \n"), std::string::npos);
    EXPECT_NE(o.find("CVBS Not support 4k2k@30,25,60!\n"), std::string::npos);
    QZ_HANDLE c = QZ_INVALID_HANDLE;
    // The run leaves CVBS 7 open as the cached device; the extra reference taken here is returned
    // at once.
    EXPECT_EQ(QZ_DISPOUT_GetHandle(4, 7, &c), QZ_OK);
    QZ_DISPOUT_Close(c);
}

TEST_F(Steps, StressRunsOnThePanelSideAndReportsAFailure) {
    qztest::capture_stdout();
    QZ_DISPLAY_InitParams_t init{2};
    ASSERT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_Open(0, &_hDispHandle), QZ_OK);
    // The pause between timings is a global; 0 lets the run go through without waiting. It is set
    // to 10000 again at the end because the value would carry over into later tests.
    _u32DispoutTimingPauseMs = 0;
    EXPECT_EQ(QZ_DEMO_DISPOUT_STRESS_TEST_TestTiming(3), 1u) << "the panel takes the HDMI timing";
    QZ_DISPLAY_Close(_hDispHandle);
    // Clearing the global after closing the display makes the next run start with no display at
    // all.
    _hDispHandle = 0;
    EXPECT_EQ(QZ_DEMO_DISPOUT_STRESS_TEST_TestTiming(1), 0u) << "no display: the step fails and so does the run";
    _u32DispoutTimingPauseMs = 10000;
    out();
}

}  // namespace
