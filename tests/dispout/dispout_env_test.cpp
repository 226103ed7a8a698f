// The display-output test environments: the DTV window's size, the external input's names,
// the reset after an uninstall, and the automatic test over the DTV channel.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "console_run.h"
#include "dispout/qz_demo_dispout.h"
#include "dispout/qz_demo_dispout_env.h"
#include "dispout/qz_demo_dispout_test.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// Checks the window size computed for a timing, then brings up the external-input and DTV
// environments and runs the whole automatic test on them. The size cases need no device; fractions
// are dropped, so 90% of 576 lines is 518.4 and gives 518. The other tests share process-wide
// state: the init flag, the cached handles and the pause scale. Each test that runs the automatic
// test puts that state back itself, or the next one would start from it.
TEST(DispoutEnv, WindowIsNinetyPercentOfTheTiming) {
    struct Case {
        QZ_U32 timing;
        QZ_U16 w, h;
    } cases[] = {{0, 648, 432}, {3, 648, 518}, {5, 1152, 648}, {8, 1728, 972}, {14, 3456, 972}, {22, 3456, 1944},
                 {18, 6912, 1944}, {20, 6912, 3888}, {25, 3456, 486}, {100, 576, 432}, {300, 1728, 1944}, {27, 720, 576}};
    for (const Case& c : cases) {
        QZ_U16 w = 0, h = 0;
        qz_dispout_window_size(c.timing, &w, &h);
        EXPECT_EQ(w, c.w) << c.timing;
        EXPECT_EQ(h, c.h) << c.timing;
    }
}

TEST(DispoutEnv, ExternalNamesAndTheResetAfterUninstall) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    char dvi[] = "dvi", vga[] = "vga";
    EXPECT_EQ(QZ_ModuleTest_DISPOUT_InstallExtEnv(dvi, 0, 0, 0, 0, 1920, 1080), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("af QZ_ModuleTest_EXTIN_OpenSource!bRet=0\n"), std::string::npos) << "the input refuses a name it lacks\n" << out;
    qztest::capture_stdout();
    // The refused dvi install must leave nothing behind that blocks this one. Note the two
    // conventions: the install commands return 1 for success, while the ConnectInput test step
    // below returns 0.
    ASSERT_EQ(QZ_ModuleTest_DISPOUT_InstallExtEnv(vga, 0, 0, 0, 0, 1920, 1080), 1u);
    QZ_U32 t = 0, i = 0;
    // Connecting type 0, id 0 also leaves an open output in _hDispout, which gives the uninstall
    // something to reset.
    EXPECT_EQ(QZ_DEMO_DISPOUT_TEST_ConnectInput(&t, &i), 0u);
    EXPECT_NE(_hDispout, 0u);
    EXPECT_EQ(QZ_ModuleTest_DISPOUT_UninstallExtEnv(vga, 0, 0), 1u);
    qztest::captured_stdout();
    // The flag and both cached handles must go back to 0 together; a handle kept past the
    // uninstall would be used on a module that is down.
    EXPECT_EQ(_u8DispoutInitFlag, 0);
    EXPECT_EQ(_hDispout, 0u);
    EXPECT_EQ(_hOpenDispout, 0u);
}

TEST(DispoutEnv, AutoTestOverTheDtvChannel) {
    qztest::TempDevice dev;
    // Scale 0 removes the pauses between steps. It is set back to 1000 right after the run because
    // the full-length test asserts that value.
    _u32DispoutAutoPauseScale = 0;
    qztest::capture_stdout();
    int r = Auto_Test_Dispout_main();
    std::string out = qztest::captured_stdout();
    _u32DispoutAutoPauseScale = 1000;
    EXPECT_EQ(r, 1) << out;
    EXPECT_NE(out.find("ed QZ_ModuleTest_DISPOUT_InstallEnv"), std::string::npos) << out;
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_EQ(qztest::count(out, "[qz_demo_dispout]"), 28u) << out;
    EXPECT_NE(out.find("QZ_DEMO_DISPOUT_GetPanelSsc bSscEnable = 1, u16SscSpan = 100, u16SscStep = 123"), std::string::npos);
    qz_dispout_cached_reset();
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
    // The loop calls the API directly and so bypasses the flow that clears this flag. Left at 1,
    // the next QZ_DEMO_DISPOUT_Init would make no API call and the module would stay down.
    _u8DispoutInitFlag = 0;
}

// Without its DVB-C channel the environment never comes up: the connects are refused and the
// test fails instead of judging calls that did nothing.
TEST(DispoutEnv, AutoTestFailsOnABoardWithoutItsChannel) {
    nlohmann::json channels = qzsim::board_defaults().at("tuner").at("channels");
    nlohmann::json kept = nlohmann::json::array();
    // Keeps the board's other channels and drops just the one at 786000, the frequency of the DTV
    // environment. A channel without a frequency counts as 0 and is kept.
    for (const auto& c : channels)
        if (c.value("frequency", 0u) != 786000u) kept.push_back(c);
    qztest::TempDevice dev(nlohmann::json{{"tuner", {{"channels", kept}}}});
    _u32DispoutAutoPauseScale = 0;
    qztest::capture_stdout();
    int r = Auto_Test_Dispout_main();
    std::string out = qztest::captured_stdout();
    _u32DispoutAutoPauseScale = 1000;
    EXPECT_EQ(r, 0) << out;
    EXPECT_GE(qztest::count(out, "auto test fail"), 1u) << out;
    qz_dispout_cached_reset();
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
    _u8DispoutInitFlag = 0;
}

}  // namespace
