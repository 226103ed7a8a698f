// The DTV chain of the sync install test on the default device's DVB-C programme: the order
// of set-up and tear-down in the model's trace, the picture and the clock it brings up, and
// the tear-down after a step fails.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/qz_demo_audio.h"
#include "capture.h"
#include "display_compose.h"
#include "display/qz_demo_display.h"
#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_sync.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_sync.h"
#include "qz_video.h"
#include "qztest.h"
#include "video/qz_demo_video.h"

namespace {

// Function names of the trace, in order.
std::vector<std::string> functions(const qztest::TempDevice& dev) {
    std::vector<std::string> out;
    for (const std::string& l : dev.trace_lines()) {
        size_t a = l.find(' ');
        size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
        size_t c = b == std::string::npos ? b : l.find('(', b);
        if (c != std::string::npos) out.push_back(l.substr(b + 1, c - b - 1));
    }
    return out;
}

// Positions of the first (set-up) or last (tear-down) call of each name; -1 when absent.
std::vector<long> positions(const std::vector<std::string>& fns, const std::vector<std::string>& names, bool last) {
    std::vector<long> pos;
    for (const std::string& n : names) {
        long p = -1;
        for (size_t i = 0; i < fns.size(); ++i)
            if (fns[i] == n) {
                p = static_cast<long>(i);
                if (!last) break;
            }
        pos.push_back(p);
    }
    return pos;
}

void expect_in_order(const std::vector<std::string>& fns, const std::vector<std::string>& names, bool last) {
    std::vector<long> pos = positions(fns, names, last);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_GE(pos[i], 0) << names[i] << " missing";
        if (i) {
            EXPECT_LT(pos[i - 1], pos[i]) << names[i - 1] << " should come before " << names[i];
        }
    }
}

const std::vector<std::string> kSetUp = {"QZ_TUNER_Open", "QZ_DMX_Init",   "QZ_SYNC_Init", "QZ_DISPLAY_Init",
                                         "QZ_VIDEO_Init", "QZ_VIDEO_Start", "QZ_AOUT_Init", "QZ_AUDIO_Start"};

// Nothing of the chain may stay up after a tear-down.
void expect_all_down() {
    QZ_HANDLE h;
    EXPECT_EQ(QZ_DISPLAY_GetDisplayHandle(0, &h), QZ_ERR_NOT_INITED);
    EXPECT_EQ(QZ_VIDEO_GetHandle(0, &h), QZ_ERR_NOT_INITED);
    EXPECT_EQ(QZ_AOUT_GetHandle(&h, QZ_AOUT_PATH_ENV), QZ_ERR_NOT_INITED);
    EXPECT_EQ(QZ_SYNC_DeInit(), QZ_ERR_NOT_INITED);
    EXPECT_EQ(_hAoutEnv, QZ_INVALID_HANDLE);
}

class Chain : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        _u32TunerLockTimeoutMs = 2000;
    }
    QZ_U32 install(const char* freq, QZ_U32 video_codec) {
        char s1[] = "DVBC", s3[] = "64", s4[] = "6875";
        std::string f = freq;
        return QZ_DEMO_SYNC_InstallTest(s1, f.data(), s3, s4, 0, 0, 0, 0, 0x353, 0x353, video_codec, 0x354, 2);
    }
    qztest::TempDevice dev_;
};

TEST_F(Chain, PlaysTheProgrammeAndTakesItDownInReverse) {
    ASSERT_EQ(install("786000", E_QZ_VIDEO_CODEC_H264), 1u);
    // The picture arrives: the monitor's callback set the window's input to the picture size.
    QZ_DISPLAY_Rect_t in{};
    qztest::wait_until(
        [&] { return QZ_DISPLAY_GetWindowInputRect(_hSyncDisplayWindow, &in) == QZ_OK && in.u16Width == 176; });
    EXPECT_EQ(in.u16Width, 176);
    EXPECT_EQ(in.u16Height, 144);
    QZ_U32 enabled = 0;
    ASSERT_EQ(QZ_DISPLAY_GetWindowEnableStatus(_hSyncDisplayWindow, &enabled), QZ_OK);
    EXPECT_EQ(enabled, 1u);
    // The composed picture moves with the decoded pictures and holds still while frozen.
    auto picture = [] {
        std::vector<uint32_t> px;
        EXPECT_TRUE(qzsim::display::compose(0, 96, 54, &px));
        return px;
    };
    auto p1 = picture();
    EXPECT_TRUE(qztest::wait_until([&] { return picture() != p1; })) << "the picture does not move";
    ASSERT_EQ(QZ_DISPLAY_FreezeWindow(_hSyncDisplayWindow), QZ_OK);
    auto frozen = picture();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(picture(), frozen);
    ASSERT_EQ(QZ_DISPLAY_UnFreezeWindow(_hSyncDisplayWindow), QZ_OK);
    QZ_U8 volume = 0;
    ASSERT_EQ(QZ_AOUT_GetVolume(_hAoutEnv, QZ_AOUT_PATH_ENV, &volume), QZ_OK);
    EXPECT_EQ(volume, 30);  // the output is installed before the audio init raises the default to 50

    // Sync in PCR-and-audio mode: the STC follows the broadcast's PCR within a frame.
    ASSERT_EQ(QZ_DEMO_SYNC_Start(0, 1, 0x353), 1u);
    QZ_U64 pcr = 0, stc = 0;
    qztest::wait_until([&] { return QZ_SYNC_GetPcr(_hSyncControl[0], &pcr) == QZ_OK; });
    ASSERT_EQ(QZ_SYNC_GetPcr(_hSyncControl[0], &pcr), QZ_OK);
    ASSERT_EQ(QZ_SYNC_GetStc(_hSyncControl[0], &stc), QZ_OK);
    const long long frame = 90000 / 25;
    // Each time a new PCR has come in, the STC stands within a frame of it; in between it
    // runs on at 90 kHz (how far it gets depends on when the next PCR arrives, which the
    // broadcast's pacing decides, so only the moment after a PCR is judged).
    for (int n = 0; n < 5; ++n) {
        QZ_U64 last = pcr, now_pcr = pcr;
        qztest::wait_until([&] { return QZ_SYNC_GetPcr(_hSyncControl[0], &now_pcr) == QZ_OK && now_pcr != last; });
        ASSERT_NE(now_pcr, last) << "no new PCR";
        ASSERT_EQ(QZ_SYNC_GetStc(_hSyncControl[0], &stc), QZ_OK);
        long long lead = static_cast<long long>(stc) - static_cast<long long>(now_pcr);
        EXPECT_GE(lead, 0) << n;
        EXPECT_LT(lead, frame) << n;
        pcr = now_pcr;
    }
    // The sync start borrowed the running audio decoder (got, closed, de-initialised): the
    // audio plays on.
    QZ_U32 f1 = 0, f2 = 0;
    ASSERT_EQ(QZ_AUDIO_GetAttr(hAudDup, E_QZ_AUDIO_ATTR_FRAME_COUNT, &f1), QZ_OK);
    EXPECT_TRUE(qztest::wait_until([&] {
        return QZ_AUDIO_GetAttr(hAudDup, E_QZ_AUDIO_ATTR_FRAME_COUNT, &f2) == QZ_OK && f2 > f1;
    })) << "the audio does not play on: " << f1 << " frames, then " << f2;
    ASSERT_EQ(QZ_DEMO_SYNC_Stop(0), 1u);

    ASSERT_EQ(QZ_DEMO_SYNC_UnInstallTest(), 1u);
    std::vector<std::string> fns = functions(dev_);
    expect_in_order(fns, kSetUp, false);
    expect_in_order(fns, {"QZ_AUDIO_Stop", "QZ_AOUT_DeInit", "QZ_VIDEO_Stop", "QZ_VIDEO_DeInit", "QZ_DISPLAY_DeInit",
                          "QZ_SYNC_DeInit", "QZ_DMX_DeInit", "QZ_TUNER_Close"},
                    true);
    expect_all_down();
}

// A step that fails takes down what was done before it, last first, and nothing after it runs.
TEST_F(Chain, AFailedStepUndoesTheStepsBeforeItInReverse) {
    struct Case {
        const char* what;
        const char* freq;
        QZ_U32 codec;
        bool aout_taken;  // the audio output is installed by someone else already
        const char* failing;
        std::vector<std::string> undone;  // in order
        std::vector<std::string> never;
    };
    const std::vector<Case> cases = {
        {"channel that never locks", "123000", E_QZ_VIDEO_CODEC_H264, false, "QZ_DEMO_TUNER_Lock", {}, {"QZ_DMX_Init", "QZ_DISPLAY_Init"}},
        {"video start refused", "786000", E_QZ_VIDEO_CODEC_NONE, false, "QZ_DEMO_VIDEO_Start",
         {"QZ_VIDEO_Stop", "QZ_VIDEO_DeInit", "QZ_DISPLAY_DeInit", "QZ_SYNC_DeInit", "QZ_DMX_DeInit", "QZ_TUNER_Close"},
         {"QZ_AOUT_Init", "QZ_AUDIO_Start"}},
        {"audio output taken", "786000", E_QZ_VIDEO_CODEC_H264, true, "QZ_DEMO_AOUT_InstallEnv",
         {"QZ_VIDEO_Stop", "QZ_VIDEO_DeInit", "QZ_DISPLAY_DeInit", "QZ_SYNC_DeInit", "QZ_DMX_DeInit", "QZ_TUNER_Close"},
         {"QZ_AUDIO_Start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QZ_U16 path = QZ_AOUT_PATH_ENV;
        if (c.aout_taken) {
            ASSERT_EQ(QZ_DEMO_AOUT_InstallEnv(&path, 0, 0), 1u);
        }
        size_t mark = functions(dev_).size();
        qztest::capture_stdout();
        QZ_U32 r = install(c.freq, c.codec);
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, 0u);
        EXPECT_NE(out.find(std::string(c.failing) + " failed, undoing"), std::string::npos) << out;
        std::vector<std::string> all = functions(dev_);
        std::vector<std::string> fns(all.begin() + static_cast<long>(mark), all.end());
        if (!c.undone.empty()) expect_in_order(fns, c.undone, true);
        for (const std::string& n : c.never) {
            EXPECT_EQ(positions(fns, {n}, false)[0], -1) << n << " should not run";
        }
        if (c.aout_taken) {
            // The other user's output is untouched by the undo; it is taken down by its owner.
            EXPECT_NE(_hAoutEnv, QZ_INVALID_HANDLE);
            ASSERT_EQ(QZ_DEMO_AOUT_UninstallEnv(), 1u);
        }
        expect_all_down();
    }
}

}  // namespace

namespace {

TEST(SyncAutoTest, RunsTheWholeCycleAndPrintsItsPassVerdict) {
    qztest::TempDevice dev;
    _u32TunerLockTimeoutMs = 2000;
    qztest::capture_stdout();
    EXPECT_EQ(Auto_Test_Sync_main(), 0);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[AUTO_TEST][qz_demo_sync]"), std::string::npos);
    EXPECT_NE(out.find("[Auto_Test_Sync_main]auto test pass"), std::string::npos) << out;
    EXPECT_NE(out.find("SYNC get STC "), std::string::npos);
    EXPECT_NE(out.find("SYNC get PCR "), std::string::npos);
    EXPECT_EQ(out.find("auto test fail"), std::string::npos) << out;
    expect_all_down();
}

}  // namespace
