// The power-management demo against the PM model: the init record, the RTC and its wake-up,
// standby with and without a running smart-card test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/qz_demo_pm.h"
#include "board/qz_demo_smc.h"
#include "capture.h"
#include "console_run.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// Runs fn with stdout captured and returns the text. An ASSERT inside fn returns from fn alone: it
// marks the test failed, but the test's own body goes on.
std::string captured(const std::function<void()>& fn) {
    qztest::capture_stdout();
    fn();
    return qztest::captured_stdout();
}

// Stops the card test before taking its module down, then the PM module. The loops undo however
// many inits a case made, such as the two installs below. Cases that never started a card test
// call it too.
void teardown() {
    QZ_DEMO_SMC_Stop(0, 1);
    while (QZ_SMC_DeInit() == QZ_OK) {
    }
    while (QZ_PM_DeInit() == QZ_OK) {
    }
}

TEST(PmDemo, InstallPassesTheInitRecordAndFindsItUpTheSecondTime) {
    qztest::TempDevice dev;
    dev.enable_trace();
    std::string out = captured([] {
        EXPECT_EQ(QZ_DEMO_PM_InstallEnv(), 1u);
        EXPECT_EQ(QZ_DEMO_PM_InstallEnv(), 1u);
    });
    EXPECT_NE(out.find("[DEMO_PM] QZ_PM_Init.....success\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[DEMO_PM] QZ_PM_Init.....inited\n"), std::string::npos) << out;
    // 124 bytes: 83 'A' 'F', the MAC at 50..55, the class at 120.
    std::string expect = "834146" + std::string(94, '0') + "001122334455" + std::string(128, '0') + "01000000";
    size_t inits = 0;
    // Adds 1 for each line with the whole record. The hex digits are 6 + 94 + 12 + 128 + 8 = 248,
    // or 124 bytes, and the bracket before and ") =" after leave no room for a longer or shorter
    // one. The class 1 reads 01000000 because it is stored low byte first.
    for (const std::string& l : dev.trace_lines()) inits += l.find("PM QZ_PM_Init(" + expect + ") =") != std::string::npos;
    EXPECT_EQ(inits, 2u) << "both installs pass the same bytes";
    teardown();
}

TEST(PmDemo, MacFieldsThatAreNotHexRepeatThePreviousByte) {
    // The text is a global that the init record is built from, so the whole buffer is saved and
    // put back for the cases that follow.
    char saved[sizeof u8TmpEnvVal];
    std::memcpy(saved, u8TmpEnvVal, sizeof saved);
    std::strcpy(u8TmpEnvVal, "0a:zz:0c:dd:ee:1ff");
    QZ_PM_InitParams_t r = QZ_DEMO_PM_InitRecord(0x49, 7, 3);
    // "zz" is not hex, so the second byte repeats the first, 0x0a. "1ff" is 0x1ff and keeps its
    // low byte, 0xff. The explicit length of 6 compares exactly the address bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.au8MacAddr), 6), std::string("\x0a\x0a\x0c\xdd\xee\xff", 6));
    EXPECT_EQ(r.u8PowerKey, 7);
    EXPECT_EQ(r.u32ModuleClass, 3u);
    EXPECT_STREQ(u8TmpEnvVal, "0a:zz:0c:dd:ee:1ff") << "the stored text stays whole";
    std::memcpy(u8TmpEnvVal, saved, sizeof saved);
}

TEST(PmDemo, RtcWakeUpSleepsOverTheTimeScaleAndTheRtcAdvancesByAll) {
    qztest::TempDevice dev(nlohmann::json{{"pm", {{"time_scale", 100}}}});
    captured([] { ASSERT_EQ(QZ_DEMO_PM_InstallEnv(), 1u); });
    QZ_U32 before = 0, after = 0;
    ASSERT_EQ(QZ_PM_RtcGetTime(&before), QZ_OK);
    uint64_t t0 = qzsim::now_ms();
    std::string out = captured([] { EXPECT_EQ(QZ_DEMO_PM_RtcWakeup(), 1u); });
    uint64_t took = qzsim::now_ms() - t0;
    // The wake-up lies 30 s ahead on the RTC, and at a scale of 100 that takes 30000 / 100 = 300
    // ms of real time. The upper bound of 5 s shows that the scale was applied.
    EXPECT_GE(took, 300u);
    EXPECT_LT(took, 5000u);
    ASSERT_EQ(QZ_PM_RtcGetTime(&after), QZ_OK);
    // The RTC moves by the full 30 s, not by the 300 ms really slept; up to 2 s more are allowed
    // for whole-second steps and the time around the call.
    EXPECT_GE(after - before, 30u);
    EXPECT_LE(after - before, 32u);
    EXPECT_NE(out.find("TEST: QZ_DEMO_PM_RtcWakeup success!"), std::string::npos) << out;
    QZ_PM_WakeUpSource_e src;
    ASSERT_EQ(QZ_PM_GetWakeUpSource(&src), QZ_OK);
    EXPECT_EQ(src, E_QZ_PM_WAKEUP_RTC);
    // Without the module up the wake-up fails, and so does the command.
    teardown();
    out = captured([] { EXPECT_EQ(QZ_DEMO_PM_RtcWakeup(), 0u); });
    EXPECT_NE(out.find("TEST: QZ_DEMO_PM_RtcWakeup fail!"), std::string::npos) << out;
}

TEST(PmDemo, StandbyStopsARunningCardTestFirst) {
    qztest::TempDevice dev;
    dev.enable_trace();
    // The run counter belongs to the process and may already stand above 0, so the wait below
    // looks for a change from this value. Standby must not be called before the card test has
    // really run.
    QZ_U32 from = QZ_DEMO_SMC_TestsRun();
    captured([&] {
        ASSERT_EQ(QZ_DEMO_PM_InstallEnv(), 1u);
        ASSERT_EQ(QZ_DEMO_SMC_Start(0, 0, 0, 0), 1u);
        qztest::wait_until([&] { return QZ_DEMO_SMC_TestsRun() != from; });
    });
    ASSERT_NE(QZ_DEMO_SMC_CardHandle(0), QZ_INVALID_HANDLE);
    std::string out = captured([] {
        EXPECT_EQ(QZ_DEMO_PM_Standby(), 1u);
        qzsim::sleep_ms(50);  // the wake-up callback runs on the PM thread
    });
    EXPECT_NE(out.find("Stop test SMC[0]"), std::string::npos) << out;
    EXPECT_NE(out.find("PM Callback: Testing @handle:"), std::string::npos) << out;
    EXPECT_EQ(QZ_DEMO_SMC_CardHandle(0), QZ_INVALID_HANDLE);
    QZ_PM_WakeUpSource_e src;
    ASSERT_EQ(QZ_PM_GetWakeUpSource(&src), QZ_OK);
    EXPECT_EQ(src, E_QZ_PM_WAKEUP_IR);

    // No card test: straight to closing the smart-card module and the standby.
    out = captured([] { EXPECT_EQ(QZ_DEMO_PM_Standby(), 1u); });
    EXPECT_EQ(out.find("Stop test SMC"), std::string::npos) << out;
    teardown();
}

TEST(PmDemo, AnEnabledRtcMatchWakesFirst) {
    // The RTC match 3 s ahead falls before the model's own wake at 5000 ms, so the reported source
    // shows which one won.
    qztest::TempDevice dev(nlohmann::json{{"pm", {{"time_scale", 10}, {"wake", {{"after_ms", 5000}}}}}});
    captured([] { ASSERT_EQ(QZ_DEMO_PM_InstallEnv(), 1u); });
    QZ_U32 now = 0;
    ASSERT_EQ(QZ_PM_RtcGetTime(&now), QZ_OK);
    ASSERT_EQ(QZ_PM_RtcSetMatchTime(now + 3), QZ_OK);
    ASSERT_EQ(QZ_PM_RtcEnableInterrupt(1), QZ_OK);
    uint64_t t0 = qzsim::now_ms();
    EXPECT_EQ(QZ_PM_FastStandby(), QZ_OK);
    // At a scale of 10 the 3 s last about 300 ms. The bound lies under 3 s, so an unscaled sleep
    // fails it.
    EXPECT_LT(qzsim::now_ms() - t0, 2000u);
    QZ_PM_WakeUpSource_e src;
    ASSERT_EQ(QZ_PM_GetWakeUpSource(&src), QZ_OK);
    EXPECT_EQ(src, E_QZ_PM_WAKEUP_RTC);
    teardown();
}

}  // namespace
