// The sync model's clock: after Start the STC runs at 90 kHz from the last PCR of the chosen
// PID on the mode record's path; other PIDs and other paths do not move it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "av_feed.h"
#include "qz_audio.h"
#include "qz_sync.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

constexpr uint32_t kPath = 0x101000;

class SyncModel : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_SYNC_InitParams_t init = {sizeof(QZ_SYNC_InitParams_t)};
        ASSERT_EQ(QZ_SYNC_Init(&init), QZ_OK);
        QZ_SYNC_OpenParams_t open = {sizeof(QZ_SYNC_OpenParams_t), 0, 0};
        ASSERT_EQ(QZ_SYNC_Open(&open, &h_), QZ_OK);
        ASSERT_EQ(QZ_AUDIO_Init(nullptr), QZ_OK);
        QZ_AUDIO_OpenParams_t ao{};
        ao.u16Size = sizeof ao;
        ASSERT_EQ(QZ_AUDIO_Open(&ao, &audio_), QZ_OK);
    }
    void TearDown() override {
        QZ_SYNC_Close(h_);
        QZ_SYNC_DeInit();
        QZ_AUDIO_Close(audio_);
        QZ_AUDIO_DeInit();
    }
    void pcr(uint16_t pid, uint64_t base90k, uint32_t path = kPath) {
        qzsim::av::deliver_pcr(path, pid, base90k * 300, qzsim::now_us());
    }
    qztest::TempDevice dev_;
    QZ_HANDLE h_ = QZ_INVALID_HANDLE;
    QZ_HANDLE audio_ = QZ_INVALID_HANDLE;
};

TEST_F(SyncModel, StcFollowsThePcrOfItsPid) {
    QZ_SYNC_ModeParams_t mode{};
    mode.u32Word0 = kPath;
    mode.u16PcrPid = 0x2353;  // masked to 13 bits
    mode.u32Word3 = audio_;
    ASSERT_EQ(QZ_SYNC_SetMode(h_, E_QZ_SYNC_MODE_PCR_AUDIO_AUTO, &mode), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Close(audio_), QZ_OK);  // the record was taken at SetMode
    audio_ = QZ_INVALID_HANDLE;
    QZ_U64 v = 0;
    pcr(0x353, 1000000);  // before Start: not taken
    EXPECT_NE(QZ_SYNC_GetStc(h_, &v), QZ_OK);
    ASSERT_EQ(QZ_SYNC_Start(h_), QZ_OK);
    EXPECT_EQ(QZ_SYNC_GetPcr(h_, &v), QZ_ERR_NOT_AVAILABLE);

    // The clock runs from the PCR's arrival: the reading lies between the time that surely passed
    // since (from after the PCR to before the reading) and the most that can have (from before
    // the PCR to after the reading), whatever the machine's scheduler did in between.
    uint64_t before = qzsim::now_us();
    pcr(0x353, 5000000);
    uint64_t delivered = qzsim::now_us();
    ASSERT_EQ(QZ_SYNC_GetPcr(h_, &v), QZ_OK);
    EXPECT_EQ(v, 5000000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint64_t asked = qzsim::now_us();
    ASSERT_EQ(QZ_SYNC_GetStc(h_, &v), QZ_OK);
    uint64_t answered = qzsim::now_us();
    EXPECT_GE(v, 5000000 + (asked - delivered) * 90 / 1000);
    EXPECT_LE(v, 5000000 + (answered - before) * 90 / 1000 + 1);
    EXPECT_GE(v, 5000000u + 200 * 90) << "it ran on over the sleep";

    // Another PID, and the same PID on another path, leave the clock alone.
    pcr(0x354, 100);
    pcr(0x353, 100, 0x102001);
    ASSERT_EQ(QZ_SYNC_GetPcr(h_, &v), QZ_OK);
    EXPECT_EQ(v, 5000000u);
    // A jump of the stream's clock (a loop) is followed at once.
    before = qzsim::now_us();
    pcr(0x353, 42);
    ASSERT_EQ(QZ_SYNC_GetStc(h_, &v), QZ_OK);
    answered = qzsim::now_us();
    EXPECT_GE(v, 42u);
    EXPECT_LE(v, 42 + (answered - before) * 90 / 1000 + 1);
    // After Stop nothing moves it.
    ASSERT_EQ(QZ_SYNC_Stop(h_), QZ_OK);
    pcr(0x353, 7777777);
    EXPECT_NE(QZ_SYNC_GetPcr(h_, &v), QZ_OK);
}

TEST_F(SyncModel, ModeAndHandleRules) {
    QZ_SYNC_ModeParams_t mode{};
    QZ_U64 v = 0;
    EXPECT_EQ(QZ_SYNC_Start(h_), QZ_ERR_FAILED);  // no mode yet
    mode.u16PcrPid = 0x1FFF;
    EXPECT_EQ(QZ_SYNC_SetMode(h_, E_QZ_SYNC_MODE_PCR_MASTER, &mode), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_SYNC_SetMode(h_, E_QZ_SYNC_MODE_NUM, &mode), QZ_ERR_INVALID_PARAMETER);
    // An audio-master sync needs a live decoder: with none, nothing runs.
    mode.u32Word0 = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_SYNC_SetMode(h_, E_QZ_SYNC_MODE_AUDIO_MASTER, &mode), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_SYNC_Start(h_), QZ_ERR_FAILED);
    EXPECT_EQ(QZ_SYNC_GetStc(h_, &v), QZ_ERR_FAILED);
    mode.u32Word0 = audio_;
    ASSERT_EQ(QZ_SYNC_SetMode(h_, E_QZ_SYNC_MODE_AUDIO_MASTER, &mode), QZ_OK);
    ASSERT_EQ(QZ_SYNC_Start(h_), QZ_OK);
    // A free-running clock can be set and runs on from there.
    ASSERT_EQ(QZ_SYNC_SetStc(h_, 900000), QZ_OK);
    ASSERT_EQ(QZ_SYNC_GetStc(h_, &v), QZ_OK);
    EXPECT_GE(v, 900000u);
    EXPECT_LT(v, 900000u + 90 * 50);
    EXPECT_EQ(QZ_SYNC_ReSync(h_), QZ_OK);
    QZ_HANDLE other = QZ_INVALID_HANDLE;
    QZ_SYNC_OpenParams_t open = {sizeof(QZ_SYNC_OpenParams_t), 0, 0};
    EXPECT_EQ(QZ_SYNC_Open(&open, &other), QZ_ERR_BUSY);
    open.ePlaybackPath = 2;
    EXPECT_EQ(QZ_SYNC_Open(&open, &other), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_SYNC_GetStc(0, &v), QZ_ERR_INVALID_HANDLE);
}

}  // namespace
