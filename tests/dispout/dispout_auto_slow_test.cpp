// The display-output automatic test at its own pace: over a minute of pauses between the
// steps, as the automatic test program runs it.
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

TEST(DispoutAutoTest, FullLengthRun) {
    qztest::TempDevice dev;
    ASSERT_EQ(_u32DispoutAutoPauseScale, 1000u);
    qztest::capture_stdout();
    const uint64_t t0 = qzsim::now_ms();
    int r = Auto_Test_Dispout_main();
    const uint64_t took = qzsim::now_ms() - t0;
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(r, 1) << out;
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_EQ(qztest::count(out, "[qz_demo_dispout]"), 28u) << out;
    // The pauses alone: 5 + 5 + 3 x 1 + 5 x 5 + 5 + 19 x 1 seconds.
    EXPECT_GE(took, 62000u);
    qz_dispout_cached_reset();
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
    _u8DispoutInitFlag = 0;
}

}  // namespace
