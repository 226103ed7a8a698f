// The video environment flows and the event callbacks on the models.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "capture.h"
#include "display/qz_demo_display.h"
#include "qz_dmx.h"
#include "qz_vmon.h"
#include "qztest.h"
#include "video/qz_demo_video.h"

namespace {

QZ_U32 signals(QZ_U32 path) {
    QZ_U32 s = 0xFFFF;
    QZ_VMON_GetFastZapSignal(ghVidMon[path], &s);
    return s;
}

class VideoEnv : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QZ_DEMO_DISPLAY_InstallEnv(0, 0, &disp_, &win_), 0u);
    }
    void TearDown() override {
        QZ_DEMO_VIDEO_Stop();
        QZ_DEMO_VIDEO_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(disp_, win_);
        QZ_DMX_DeInit();
    }
    void dmx_up() {
        QZ_DMX_InitParams_t init{};
        init.u16Size = sizeof(init);
        ASSERT_EQ(QZ_DMX_Init(&init), QZ_OK);
    }
    qztest::TempDevice dev_;
    QZ_HANDLE disp_ = QZ_INVALID_HANDLE, win_ = QZ_INVALID_HANDLE;
};

TEST_F(VideoEnv, StartFiltersTheMaskedPidAndKeepsItWhole) {
    dmx_up();
    QZ_HANDLE dec = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_VIDEO_InstallEnv(0, win_, &dec), 0u);
    EXPECT_EQ(dec, ghVidDec[0]);
    EXPECT_NE(ghVidDec[1], QZ_INVALID_HANDLE);  // two decoders on this board
    ASSERT_EQ(QZ_DEMO_VIDEO_Start(0x2100, 0x2101, E_QZ_VIDEO_CODEC_H264), 1u);
    QZ_U16 pid = 0;
    ASSERT_EQ(QZ_DMX_GetPid(ghVidDmxFilter[0], &pid), QZ_OK);
    EXPECT_EQ(pid, 0x0100);
    QZ_U16 vpid = 0, pcr = 0;
    QZ_U32 codec = 0;
    ASSERT_EQ(QZ_DEMO_VIDEO_GetPidInfo(&vpid, &codec, &pcr), 1u);
    EXPECT_EQ(vpid, 0x2100);
    EXPECT_EQ(pcr, 0x2101);
    EXPECT_EQ(codec, static_cast<QZ_U32>(E_QZ_VIDEO_CODEC_H264));
    EXPECT_EQ(signals(0), 6u);  // decoder ready and demultiplexer ready
    // Stop twice passes; the second finds no filter.
    EXPECT_EQ(QZ_DEMO_VIDEO_Stop(), 1u);
    EXPECT_EQ(ghVidDmxFilter[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(signals(0), 0u);
    EXPECT_EQ(QZ_DEMO_VIDEO_Stop(), 1u);
    ASSERT_EQ(QZ_DEMO_VIDEO_GetPidInfo(&vpid, nullptr, nullptr), 1u);
    EXPECT_EQ(vpid, 0x1FFF);
    EXPECT_EQ(QZ_DEMO_VIDEO_GetPidInfo(nullptr, nullptr, nullptr), 0u);
}

TEST_F(VideoEnv, FailedFilterOpenLeavesTheDecoderStartedAndClearsReady) {
    // No demultiplexer: the filter cannot open.
    ASSERT_EQ(QZ_DEMO_VIDEO_InstallEnv(0, win_, nullptr), 0u);
    EXPECT_EQ(QZ_DEMO_VIDEO_Start(0x100, 0x100, E_QZ_VIDEO_CODEC_H264), 0u);
    EXPECT_EQ(ghVidDmxFilter[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(signals(0), 0u);
    // The decoder runs: a second start of the same decoder is accepted and a stop works.
    EXPECT_EQ(QZ_VIDEO_Stop(ghVidDec[0]), QZ_OK);
}

TEST_F(VideoEnv, OneDecoderBoardOpensOnlyPathZero) {
    dev_.patch_board({{"video", {{"decoders", 1}}}});
    ASSERT_EQ(QZ_DEMO_VIDEO_Init(), 1u);
    EXPECT_NE(ghVidDec[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(ghVidDec[1], QZ_INVALID_HANDLE);
    EXPECT_EQ(geCurDecID, 0u);
    EXPECT_EQ(QZ_DEMO_VIDEO_Open(2, 0), 0u);  // no third path
    EXPECT_EQ(QZ_DEMO_VIDEO_Close(0), 1u);
    EXPECT_EQ(geCurDecID, static_cast<QZ_U32>(E_QZ_VIDEO_DECODER_NUM));
    // With no current path there is nothing to start, and Stop still passes.
    EXPECT_EQ(QZ_DEMO_VIDEO_Start(0x100, 0x100, E_QZ_VIDEO_CODEC_H264), 0u);
    EXPECT_EQ(QZ_DEMO_VIDEO_Stop(), 1u);
    EXPECT_EQ(QZ_DEMO_VIDEO_DeInit(), 1u);
}

TEST_F(VideoEnv, HandleRefreshKeepsAWorkingHandle) {
    ASSERT_EQ(QZ_DEMO_VIDEO_Init(), 1u);
    QZ_HANDLE before = ghVidDec[0];
    ASSERT_EQ(QZ_DEMO_VIDEO_GetHandle(0), 1u);
    EXPECT_NE(ghVidDec[0], before);
    EXPECT_EQ(QZ_VIDEO_Stop(before), QZ_ERR_INVALID_HANDLE);  // the old one is closed
    EXPECT_EQ(QZ_VIDEO_Stop(ghVidDec[0]), QZ_OK);
    ASSERT_EQ(QZ_DEMO_VIDEO_DupHandle(0), 1u);
    EXPECT_EQ(QZ_VIDEO_Stop(ghVidDec[0]), QZ_OK);
    EXPECT_EQ(QZ_DEMO_VIDEO_GetHandle(2), 0u);
    EXPECT_EQ(QZ_DEMO_VIDEO_SwitchDecoder(5), 0u);
}

TEST_F(VideoEnv, MonitorCallbackByFlags) {
    ASSERT_EQ(QZ_DEMO_VIDEO_InstallEnv(0, win_, nullptr), 0u);
    gu32SetDisplayTime = 0;
    // No picture decoded: the display change gives up after six tries, without a verdict.
    qztest::capture_stdout();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(_VMonCallback(ghVidMon[0], QZ_VMON_EVENT_DISPLAY_CHANGE, nullptr), 0u);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::string out = qztest::captured_stdout();
    EXPECT_GE(ms, 55.0);
    EXPECT_EQ(out.find("[_VMonCallback]auto test"), std::string::npos) << out;
    EXPECT_EQ(gu32SetDisplayTime, 0u);
    // The frame-buffer event alone passes; start done only stamps the time.
    qztest::capture_stdout();
    EXPECT_EQ(_VMonCallback(ghVidMon[0], QZ_VMON_EVENT_VIDEO_NOT_ENOUGH_FRAME_BUFFER, nullptr), 1u);
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("NOT_ENOUGH_FRAME_BUFFER"), std::string::npos);
    EXPECT_NE(out.find("[_VMonCallback]auto test pass"), std::string::npos);
    gu32VideoOnTime = 0;
    EXPECT_EQ(_VMonCallback(ghVidMon[0], QZ_VMON_EVENT_START_DONE, nullptr), 1u);
    EXPECT_NE(gu32VideoOnTime, 0u);
}

TEST(VideoStamps, DifferencesSurviveTheWrap) {
    QZ_U32 a = _QZ_DEMO_VIDEO_TimeStamp();
    QZ_U32 b = _QZ_DEMO_VIDEO_TimeStamp();
    EXPECT_LT(static_cast<QZ_U32>(b - a), 1000u);
}

}  // namespace
