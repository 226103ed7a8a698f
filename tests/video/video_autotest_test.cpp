// Auto_Test_Video_main on the default device: every step passes (about 75 s of its own pauses).
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "console_run.h"
#include "qztest.h"
#include "video/qz_demo_video_moduletest.h"

TEST(VideoAutoTest, EveryStepPasses) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    // Zero means success here, unlike the QZ_DEMO_VENC_* calls in the encoder tests, which return
    // 1.
    EXPECT_EQ(Auto_Test_Video_main(), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_EQ(qztest::count(out, "[Auto_Test_Video_main]"), 0u) << out;
    // A step that never ran prints no failure text, so the checks above would miss it; an exact
    // count of one catches both a skipped step and a repeated one.
    for (const char* step : {"af test QZ_DEMO_VIDEO_GetCurPts", "af test QZ_DEMO_VIDEO_StopIFrame",
                             "af test QZ_DEMO_VIDEO_AutoTest_AutoZapping"})
        EXPECT_EQ(qztest::count(out, step), 1u) << step;
    // This marker has to appear twice in one run, so it cannot join the once-only loop above.
    EXPECT_EQ(qztest::count(out, "af test QZ_ModuleTest_VIDEO_UninstallEnv"), 2u);
    EXPECT_EQ(qztest::count(out, "[QZ_DEMO_VIDEO_AutoZappingInSameFreq]auto test pass"), 1u);
}
