// The display-output flows: the init flag, one API call per flow, the backlight level over
// the panel's PWM range, the backlight PWM through channel 0, the panel re-open and the
// HDMI image upgrade's IIC bus.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "capture.h"
#include "dispout/qz_demo_dispout.h"
#include "qz_pwm.h"
#include "qztest.h"
#include "console_run.h"

namespace {

// Exercises the display-output flow functions, which wrap the API behind an init flag, turn a
// failed call into a printed verdict and return the API's code. The tests reset the module,
// install an output of a given type and id to get a handle, run flows on it and compare results
// with the trace, where this helper counts the lines containing a text. Init is counted in the API
// but only a flag in the flows, so both must be cleared between tests.
size_t count_calls(const qztest::TempDevice& dev, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(text) != std::string::npos;
    return n;
}

// Drains every init the API still holds, then clears the flows' own flag, which direct API calls
// don't touch. If either stayed set, flag and module would disagree in the next test.
void reset() {
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
    _u8DispoutInitFlag = 0;
}

TEST(DispoutFlows, BeforeInitEveryFlowAnswersThreeWithoutACall) {
    qztest::TempDevice dev;
    reset();
    // Switched on after reset(), whose DeInit calls would otherwise be in the trace and break the
    // check that it is empty.
    dev.enable_trace();
    QZ_U32 v = 0;
    QZ_U8 b = 0;
    QZ_U16 w = 0, hgt = 0;
    // No open ever returned this handle, and SetPwm below even gets a null pointer: the init check
    // has to come before any argument is used.
    QZ_HANDLE h = 0x09000001;
    const std::vector<std::pair<const char*, std::function<QZ_U32()>>> flows = {
        {"QZ_DEMO_DISPOUT_Close", [&] { return QZ_DEMO_DISPOUT_Close(h); }},
        {"QZ_DEMO_DISPOUT_SetTimingType", [&] { return QZ_DEMO_DISPOUT_SetTimingType(h, 4); }},
        {"QZ_DEMO_DISPOUT_GetTimingType", [&] { return QZ_DEMO_DISPOUT_GetTimingType(h, &v); }},
        {"QZ_DEMO_DISPOUT_SetTvSystem", [&] { return QZ_DEMO_DISPOUT_SetTvSystem(h, 6); }},
        {"QZ_DEMO_DISPOUT_PowerOn", [&] { return QZ_DEMO_DISPOUT_PowerOn(h); }},
        {"QZ_DEMO_DISPOUT_UpgradeImage", [&] { return QZ_DEMO_DISPOUT_UpgradeImage(h, "/x"); }},
        {"QZ_DEMO_DISPOUT_GetBacklight", [&] { return QZ_DEMO_DISPOUT_GetBacklight(h, &b); }},
        {"QZ_DEMO_DISPOUT_SetBacklightValue", [&] { return QZ_DEMO_DISPOUT_SetBacklightValue(h, 5); }},
        {"QZ_DEMO_DISPOUT_GetPanelInfo", [&] { return QZ_DEMO_DISPOUT_GetPanelInfo(h, &w, &hgt); }},
        {"QZ_DEMO_DISPOUT_SetPwm", [&] { return QZ_DEMO_DISPOUT_SetPwm(h, nullptr); }},
    };
    for (const auto& [name, call] : flows) {
        qztest::capture_stdout();
        EXPECT_EQ(call(), 3u) << name;
        std::string out = qztest::captured_stdout();
        // These messages end without a newline, whereas the one from SetPanelSscDisable below has
        // one, so it is checked apart from the table.
        EXPECT_EQ(out, std::string(name) + ": Module is NOT initialized!") << name;
    }
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_DISPOUT_SetPanelSscDisable(h), 3u);
    EXPECT_EQ(qztest::captured_stdout(), "QZ_DEMO_DISPOUT_SetPanelSscDisable: Module is NOT initialized!\n");
    // DeInit is the exception among the flows: before Init it answers 0 and not 3, still without
    // an API call.
    EXPECT_EQ(QZ_DEMO_DISPOUT_DeInit(), 0u) << "DeInit before Init";
    EXPECT_TRUE(dev.trace_lines().empty()) << "no API call before Init";

    EXPECT_EQ(QZ_DEMO_DISPOUT_Init(), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_Init(), 0u);
    EXPECT_EQ(count_calls(dev, "QZ_DISPOUT_Init("), 1u) << "a second Init makes no call";
    EXPECT_EQ(QZ_DEMO_DISPOUT_DeInit(), 0u);
    EXPECT_EQ(_u8DispoutInitFlag, 0);
}

TEST(DispoutFlows, FailedReadLeavesTheOutputAndPrintsTheVerdict) {
    qztest::TempDevice dev;
    reset();
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPOUT_InstallEnv(4, 7, &h), 0u);
    // 77 is a marker that no read would give, so finding it afterwards shows that a failed read
    // doesn't write its output.
    QZ_U32 v = 77;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_DISPOUT_GetTimingType(h, &v), static_cast<QZ_U32>(QZ_ERR_INVALID_PARAMETER))
        << "CVBS has no HDMI timing";
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(v, 77u);
    EXPECT_EQ(_s32DispoutLastResult, QZ_ERR_INVALID_PARAMETER);
    EXPECT_NE(out.find("(void*)&eTimingType) return FALSE,return = 4!!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[qz_demo_dispout]"), std::string::npos);
    EXPECT_NE(out.find("[QZ_DEMO_DISPOUT_GetTimingType]auto test fail"), std::string::npos);
    qztest::capture_stdout();
    // Both calls return 0; only the printed text tells the refused mode 5 from the accepted mode
    // 4.
    QZ_U32 five = 5, four = 4;
    EXPECT_EQ(QZ_DEMO_DISPOUT_SetDebug(&five), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_SetDebug(&four), 0u);
    EXPECT_EQ(qztest::captured_stdout(), "unsupport debug mode\nDBG: all\n");
    EXPECT_EQ(QZ_DEMO_DISPOUT_UninstallEnv(h), 0u);
    reset();
}

// The value is min + level * (max - min) / 255, with the level held to 255 and the fraction
// dropped. For 0 to 1000, level 128 gives 501.96 and so 501; for 100 to 355, level 51 gives 151.
// The last row needs a product wider than 32 bits, since 255 * 0xFFFFFFFF would wrap.
TEST(DispoutFlows, BacklightLevelOverTheRange) {
    struct Case {
        QZ_U32 min, max, level, want;
    } cases[] = {{0, 255, 0, 0},       {0, 255, 255, 255},  {0, 255, 1000, 255},
                 {100, 355, 51, 151},  {0, 1000, 128, 501}, {0, 0xFFFFFFFFu, 255, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        QZ_U32 v = 0;
        ASSERT_TRUE(qz_dispout_backlight_value(c.min, c.max, c.level, &v));
        EXPECT_EQ(v, c.want) << c.min << "-" << c.max << " level " << c.level;
    }
    QZ_U32 v = 9;
    EXPECT_FALSE(qz_dispout_backlight_value(10, 5, 1, &v)) << "a maximum below the minimum";

    qztest::TempDevice dev;
    dev.enable_trace();
    reset();
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // Type 0, id 1 is panel 1, whose range of 100 to 355 makes the expected 151 differ from the
    // level 51, so a missing conversion would show.
    ASSERT_EQ(QZ_DEMO_DISPOUT_InstallEnv(0, 1, &h), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_SetBacklightValue(h, 51), 0u);
    QZ_U32 got = 0, mx = 0, mn = 0;
    ASSERT_EQ(QZ_DEMO_DISPOUT_GetBacklightValue(h, &got), 0u);
    EXPECT_EQ(got, 151u);
    ASSERT_EQ(QZ_DEMO_DISPOUT_GetPwmRange(h, &mx, &mn), 0u);
    EXPECT_EQ(mx, 355u) << "maximum first";
    EXPECT_EQ(mn, 100u);

    // A range read that fails (HDMI has none) sets nothing.
    QZ_HANDLE hdmi = QZ_INVALID_HANDLE;
    QZ_U32 type = 2, id = 0;
    ASSERT_EQ(QZ_DEMO_DISPOUT_Open(&hdmi, &type, &id), 0u);
    // Earlier calls have already set panel attributes, so the check compares with this count and
    // not with zero.
    size_t sets = count_calls(dev, "QZ_DISPOUT_PanelSetAttr(");
    qztest::capture_stdout();
    EXPECT_NE(QZ_DEMO_DISPOUT_SetBacklightValue(hdmi, 10), 0u);
    qztest::captured_stdout();
    EXPECT_EQ(count_calls(dev, "QZ_DISPOUT_PanelSetAttr("), sets);
    reset();
}

TEST(DispoutFlows, SetPwmThenGetPwmReadsChannelZeroBack) {
    qztest::TempDevice dev;
    dev.enable_trace();
    reset();
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPOUT_InstallEnv(0, 0, &h), 0u);
    // Holding an init of its own keeps the PWM module up between the two flows, so what SetPwm
    // wrote to the channel is still there when GetPwm reads it.
    QZ_PWM_InitParams_t init{12, 0, 3, 0};
    ASSERT_EQ(QZ_PWM_Init(&init), QZ_OK);  // held by another user meanwhile, as the 3D unit does
    QZ_DISPOUT_PwmSetting_t s{};
    s.u16SizeofStructure = sizeof s;
    s.u32Period = 0x1000;
    s.u32Duty = 0x400;
    s.u16Div = 3;
    s.bResetEn = 1;
    s.bVdben = 0;
    s.bDben = 1;
    s.u32Shift = 2;
    EXPECT_EQ(QZ_DEMO_DISPOUT_SetPwm(h, &s), 0u);
    // The whole parameter set is matched. Polarity 1 is not among the fields set above, so the
    // flow supplies it.
    EXPECT_EQ(count_calls(dev, "mask 0xFF, {period 0x1000, duty 0x400, shift 0x2, div 3, polarity 1, Vdben 0, Rsten 1, "
                               "Dben 1, Oen 0}) = 0"),
              1u);
    // Starts zeroed apart from the size, so the non-zero values below can only come from the read.
    QZ_DISPOUT_PwmSetting_t back{};
    back.u16SizeofStructure = sizeof back;
    ASSERT_EQ(QZ_DEMO_DISPOUT_GetPwm(h, &back), 0u);
    EXPECT_EQ(back.u32Period, 0x1000u);
    EXPECT_EQ(back.u32Duty, 0x400u);
    EXPECT_EQ(back.u16Div, 3);
    EXPECT_EQ(back.bResetEn, 1);
    EXPECT_EQ(back.bDben, 1);
    EXPECT_EQ(back.u32Shift, 2u);
    // A duty above the period is refused: verdict and 3, though the DeInit succeeds.
    s.u32Duty = 0x2000;
    qztest::capture_stdout();
    // The result must be that of the refused duty (0x2000 over a period of 0x1000); a later step
    // that succeeds must not overwrite it. The verdict is printed exactly once.
    EXPECT_EQ(QZ_DEMO_DISPOUT_SetPwm(h, &s), 3u);
    EXPECT_EQ(qztest::count(qztest::captured_stdout(), "auto test fail"), 1u);
    // Gives back the test's own PWM init, which reset() does not cover.
    while (QZ_PWM_DeInit() == QZ_OK) {
    }
    reset();
}

TEST(DispoutFlows, ChangePanelIdHandsTheNewHandleBack) {
    qztest::TempDevice dev;
    dev.enable_trace();
    reset();
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPOUT_InstallEnv(0, 0, &h), 0u);
    // The handle goes in by address because the re-open replaces it; callers must use the new
    // value from then on. Width 3840 confirms that it now names panel 1.
    ASSERT_EQ(QZ_DEMO_DISPOUT_ChangePanelId(&h, 1), 0u);
    QZ_U16 w = 0, hh = 0;
    ASSERT_EQ(QZ_DEMO_DISPOUT_GetPanelInfo(h, &w, &hh), 0u) << "the handle now names panel 1";
    EXPECT_EQ(w, 3840);
    EXPECT_EQ(count_calls(dev, "QZ_DISPOUT_Open(0, 1) = 0"), 1u);
    qztest::capture_stdout();
    // There is no panel 9 to open. The old handle is given up all the same, so h must end as
    // QZ_INVALID_HANDLE.
    EXPECT_NE(QZ_DEMO_DISPOUT_ChangePanelId(&h, 9), 0u);
    qztest::captured_stdout();
    EXPECT_EQ(h, QZ_INVALID_HANDLE) << "a failed re-open leaves no stale handle";
    reset();
}

TEST(DispoutFlows, UpgradeImageClosesTheBusOnEveryPath) {
    qztest::TempDevice dev;
    dev.enable_trace();
    reset();
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_DISPOUT_InstallEnv(2, 0, &h), 0u);
    std::string fw = dev.dir() + "/hdmi.bin";
    std::ofstream(fw, std::ios::binary) << "firmware";
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_DISPOUT_UpgradeImage(h, fw.c_str()), 0u);
    EXPECT_EQ(QZ_DEMO_DISPOUT_UpgradeImage(h, "/no/such"), static_cast<QZ_U32>(QZ_ERR_FAILED));
    // The path is ten characters and the printed length is 11, so the terminating zero is counted.
    // It names no file, so this is also the second failing upgrade.
    EXPECT_EQ(QZ_DEMO_DISPOUT_UpgradeImage(h, "0123456789"), static_cast<QZ_U32>(QZ_ERR_FAILED));
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("FilePath = 0123456789, len = 11 \n"), std::string::npos) << out;
    // One open and one close for each of the three upgrades, two of which failed: an error path
    // that skipped the close would leave 1 or 2 here.
    EXPECT_EQ(count_calls(dev, "QZ_IIC_Open("), 3u);
    EXPECT_EQ(count_calls(dev, "QZ_IIC_Close("), 3u);
    // Files are named by type and id, so 2-0 is HDMI 0. It still holds the first upgrade's bytes,
    // so the failed ones left the stored image alone.
    std::ifstream img(dev.state("dispout/2-0.img"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(img), {}), "firmware");
    reset();
}

}  // namespace
