// The video module-test environment: what a failed step undoes, and the auto test.
#include <gtest/gtest.h>

#include <string>

#include "console_run.h"
#include "dtv/qz_demo_tuner.h"
#include "qztest.h"
#include "video/qz_demo_video_moduletest.h"

namespace {

// Tracing is turned on before any module call, so a test can check from the recorded calls which
// steps ran and which were undone.
class VideoModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        _u32TunerLockTimeoutMs = 3000;
    }
    void TearDown() override { _u32TunerLockTimeoutMs = saved_; }
    // The calls ("MODULE Function") after the first call of `fn`.
    std::vector<std::string> calls_after(const std::string& fn) {
        std::vector<std::string> out;
        bool seen = false;
        for (const auto& c : qztest::trace_calls(dev_)) {
            // This comes before the check that sets seen, so the first call of fn is left out
            // while later ones are kept. If fn was never called, the list is empty.
            if (seen) out.push_back(c.module + " " + c.fn);
            if (c.fn == fn) seen = true;
        }
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        for (const auto& x : v)
            if (x == s) return true;
        return false;
    }
    qztest::TempDevice dev_;
    // Read when the fixture is constructed, before SetUp overwrites the global. TearDown puts it
    // back, because the timeout is shared by the whole process.
    QZ_U32 saved_ = _u32TunerLockTimeoutMs;
};

}  // namespace

TEST_F(VideoModuleTest, AFrequencyThatNeverLocksFailsBeforeAnythingElse) {
    _u32TunerLockTimeoutMs = 500;  // no channel there: the whole wait is spent
    EXPECT_EQ(QZ_ModuleTest_VIDEO_InstallEnv("DVBC", "123000", "64", "6875", 0, 0, 0, 0), 0u);
    auto after = calls_after("QZ_TUNER_Open");
    EXPECT_FALSE(has(after, "DMX QZ_DMX_Init"));
    EXPECT_FALSE(has(after, "DISPLAY QZ_DISPLAY_Init"));
}

TEST_F(VideoModuleTest, AFailedDisplayUndoesTunerAndDemultiplexer) {
    // Display 7 makes the install fail after the demultiplexer is up but before a decoder is
    // opened, so only those earlier steps have to be undone.
    EXPECT_EQ(QZ_ModuleTest_VIDEO_InstallEnv("DVBC", "786000", "64", "6875", 0, 7, 0, 0), 0u);
    auto after = calls_after("QZ_DMX_Init");
    EXPECT_TRUE(has(after, "TUNER QZ_TUNER_Close")) << qztest::joined(dev_.trace_lines());
    EXPECT_TRUE(has(after, "DMX QZ_DMX_DeInit")) << qztest::joined(dev_.trace_lines());
    EXPECT_FALSE(has(after, "VIDEO QZ_VIDEO_Open"));
}

TEST_F(VideoModuleTest, InstallWithDisplayOneFillsItsOwnHandle) {
    // Display 0's handle is a global that may hold a value from earlier, so it is compared with
    // itself and not with the invalid handle.
    QZ_HANDLE before = _hDisplay0Handle;
    ASSERT_EQ(QZ_ModuleTest_VIDEO_InstallEnv("DVBC", "786000", "64", "6875", 0, 1, 0, 0), 1u);
    EXPECT_NE(_hDisplay1Handle, QZ_INVALID_HANDLE);
    EXPECT_EQ(_hDisplay0Handle, before);
    EXPECT_EQ(QZ_ModuleTest_VIDEO_UninstallEnv(), 1u);
}
