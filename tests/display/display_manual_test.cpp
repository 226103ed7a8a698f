// The manual display commands: the handle chosen by name, the records they build, the HDMI
// output of the 4K command, and the model's counting semaphores the pattern check waits on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture.h"
#include "console_run.h"
#include "display/qz_demo_display_manual.h"
#include "qz_dispout.h"
#include "qz_os.h"
#include "qztest.h"

namespace {

class ManualDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        qztest::capture_stdout();
        // The manual commands return 1 for success, whereas QZ_DEMO_DISPLAY_InstallEnv returns 0.
        ASSERT_EQ(MANUAL_QZ_DISPLAY_InstallEnv(0, 0, "mm", 0, 0, 1920, 1080), 1u);
    }
    void TearDown() override {
        MANUAL_QZ_DISPLAY_UninstallEnv(0, 0);
        qztest::captured_stdout();
    }
    // Later matches overwrite earlier ones, so this is the newest traced call of the function. If
    // there was none the result is empty, and a search for text in it fails the test.
    std::string last(const std::string& fn) const {
        std::string found;
        for (const auto& c : qztest::trace_calls(dev_))
            if (c.fn == fn) found = c.line;
        return found;
    }
    size_t calls(const std::string& fn) const {
        size_t n = 0;
        for (const auto& c : qztest::trace_calls(dev_)) n += c.fn == fn;
        return n;
    }
    qztest::TempDevice dev_;
};

TEST_F(ManualDisplay, NamesOtherThanSubPickTheMainWindowAndNoHandleGivesTheNullLine) {
    // The handle is written in the trace's hexadecimal form so that it can be searched for in a
    // call's line.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", _hMainWinHandle);
    const std::string main = buf;
    for (const char* name : {"main", "x", ""}) {
        ASSERT_EQ(MANUAL_QZ_DEMO_DISPLAY_SetWindowZOrder(name, 1), 1u) << name;
        EXPECT_NE(last("QZ_DISPLAY_SetWindowZOrder").find(main), std::string::npos) << name;
    }
    // Restarting the capture drops the output of the calls above, so the message searched for can
    // come only from the "sub" command.
    qztest::captured_stdout();
    qztest::capture_stdout();
    EXPECT_EQ(MANUAL_QZ_DEMO_DISPLAY_SetWindowZOrder("sub", 1), 0u) << "no sub window is installed";
    EXPECT_NE(qztest::captured_stdout().find(
                  "[MANUAL_QZ_DEMO_DISPLAY_SetWindowZOrder] HANDLE is NULL, please open display/window firstly!"),
              std::string::npos);
    // Opens a capture again because TearDown closes one.
    qztest::capture_stdout();
}

TEST_F(ManualDisplay, RecordsTakeTheirArgumentsWhereTheApiReadsThem) {
    ASSERT_EQ(MANUAL_QZ_DEMO_DISPLAY_SetColorTemperature("main", 1, 2, 3, 4, 5, 6), 1u);
    QZ_DISPLAY_ColorTemperature_t t{};
    ASSERT_EQ(QZ_DISPLAY_GetWindowColorTemperature(_hMainWinHandle, &t), QZ_OK);
    // The record interleaves the arguments: its first three values are the fifth, third and first
    // argument, and the next three are the sixth, fourth and second.
    EXPECT_EQ((std::vector<QZ_U32>(t.u32Value, t.u32Value + 6)), (std::vector<QZ_U32>{5, 3, 1, 6, 4, 2}));

    ASSERT_EQ(MANUAL_QZ_DEMO_SetHdrLevel("main", 1, 7), 1u);
    // The level 7 given to the command reaches the call as 2.
    EXPECT_NE(last("QZ_DISPLAY_SetHdrLevel").find(", 1, 2)"), std::string::npos) << last("QZ_DISPLAY_SetHdrLevel");
    ASSERT_EQ(MANUAL_QZ_DEMO_DISPLAY_SetPixelReportWindow("main", 1, 0, 0, 100, 100, 9, 5), 1u);
    // Of the last two arguments, 9 arrives as 3 while 5 is passed unchanged. The same command also
    // reads the report back once, as counted below.
    EXPECT_NE(last("QZ_DISPLAY_SetPixelReportWindow").find("{0, 0, 100, 100, 3, 5, 0}"), std::string::npos)
        << last("QZ_DISPLAY_SetPixelReportWindow");
    EXPECT_EQ(calls("QZ_DISPLAY_GetPixelReport"), 1u);
    // Pattern mode 8 has no record: the model switches the pattern on and refuses the mode.
    EXPECT_EQ(MANUAL_QZ_DEMO_DISPLAY_GenerateTestPattern("main", 1, 8), 0u);
    ASSERT_EQ(MANUAL_QZ_DEMO_GetHdrStatus("main"), 1u);
}

TEST_F(ManualDisplay, GetAndDupSwapTheStaticsAndCloseTheGarbage) {
    // Kept aside because the command overwrites the static; the replaced handle moves to the
    // garbage static, where the next swap closes it.
    const QZ_HANDLE old = _hMainWinHandle;
    ASSERT_EQ(MANUAL_QZ_DEMO_DISPLAY_GetWindowhandle("main", 0), 1u);
    EXPECT_NE(_hMainWinHandle, old);
    EXPECT_EQ(_hGarbageWinHandle, old);
    ASSERT_EQ(MANUAL_QZ_DEMO_DISPLAY_DupWindowhandle("main", 0), 1u);
    EXPECT_EQ(_hGarbageWinHandle, QZ_INVALID_HANDLE) << "the replaced handle was closed";
    QZ_U32 z = 9;
    EXPECT_EQ(QZ_DISPLAY_GetWindowZOrder(_hMainWinHandle, &z), QZ_OK) << "the duplicate works";
}

TEST_F(ManualDisplay, The4KCommandOpensTheHdmiOutputOnceAndSetsItsTiming) {
    // Two runs with different timings show both halves of the rule: the second reuses the output
    // the first one opened, yet still applies its own timing, so 78 is read back and not 77.
    ASSERT_EQ(MANUAL_QZ_DEMO_DISPLAY_SetStb4K2K("main", 26, 77), 1u);
    ASSERT_EQ(MANUAL_QZ_DEMO_DISPLAY_SetStb4K2K("main", 26, 78), 1u);
    // The display callback opens the panel (type 0) on its own; the HDMI output (type 2) once.
    size_t hdmi_opens = 0;
    for (const auto& c : qztest::trace_calls(dev_)) hdmi_opens += c.line.find("QZ_DISPOUT_Open(2, 0)") != std::string::npos;
    EXPECT_EQ(hdmi_opens, 1u);
    QZ_U32 timing = 0;
    ASSERT_EQ(QZ_DISPOUT_HdmiGetAttr(_hStb4K2KDispout, QZ_DISPOUT_HDMI_ATTR_TIMING, &timing), QZ_OK);
    EXPECT_EQ(timing, 78u);
    QZ_DISPLAY_OutputTiming_t t{};
    ASSERT_EQ(QZ_DISPLAY_GetOutputTiming(_hDisp0Handle, &t), QZ_OK);
    EXPECT_EQ(t.u16HResolution, 3840);
}

TEST(OsSemaphores, CountTimeOutAndWaitForAReleaseFromAnotherThread) {
    qztest::TempDevice dev;
    // The initial count is 2, so two obtains succeed without waiting and the third finds nothing
    // and times out after 20 ms.
    QZ_OS_SemaphoreParams_t p = {"test", 2};
    QZ_S32 id = -1;
    ASSERT_EQ(QZ_OS_CreateSemaphore(&p, &id), QZ_OK);
    EXPECT_GT(id, 0);
    EXPECT_EQ(QZ_OS_ObtainSemaphore(id, 0), QZ_OK);
    EXPECT_EQ(QZ_OS_ObtainSemaphore(id, 0), QZ_OK);
    EXPECT_EQ(QZ_OS_ObtainSemaphore(id, 20), QZ_ERR_TIMEOUT);
    std::thread t([id] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QZ_OS_ReleaseSemaphore(id);
    });
    // Read as a signed number this time-out would be -256; it must not count as already expired,
    // since the release comes only about 50 ms later.
    EXPECT_EQ(QZ_OS_ObtainSemaphore(id, 0xFFFFFF00u), QZ_OK) << "a time-out with the top bit set waits";
    // The thread is joined before the delete so that its release cannot meet a deleted semaphore.
    // After the delete both obtain and release refuse the id.
    t.join();
    EXPECT_EQ(QZ_OS_DeleteSemaphore(id), QZ_OK);
    EXPECT_NE(QZ_OS_ObtainSemaphore(id, 0), QZ_OK);
    EXPECT_NE(QZ_OS_ReleaseSemaphore(id), QZ_OK);
}

}  // namespace
