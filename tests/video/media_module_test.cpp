// FFmpeg's libraries come with the media module, which the models load on the first decode: a
// program that never decodes never maps them, the first decode brings them and plays, and a
// module that cannot be loaded gives one message and failed starts, not a crash. This program
// links the models alone (no FFmpeg), so its memory map tells what the models loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "av_feed.h"
#include "qz_audio.h"
#include "qz_video.h"
#include "qzmedia/media.h"
#include "qztest.h"
#include "test_paths.h"
#include "ts_reader.h"
#include "video_model.h"

namespace {

bool mapped(const std::string& what) { return qztest::maps_contain("self", what); }

class MediaModule : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
        ASSERT_EQ(QZ_VIDEO_Init(&vi), QZ_OK);
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof(attr);
        ASSERT_EQ(QZ_VIDEO_Open(&attr, &dec_), QZ_OK);
    }
    void TearDown() override {
        QZ_VIDEO_Close(dec_);
        QZ_VIDEO_DeInit();
    }

    qztest::TempDevice dev_;
    QZ_HANDLE dec_ = QZ_INVALID_HANDLE;
};

// Every road into the module, with the module missing: each fails, the message comes once.
void use_missing_module(QZ_HANDLE dec) {
    qzmedia::set_module_path("/nonexistent/" + std::string(qzmedia::module_name()));
    bool failed = QZ_VIDEO_Start(dec, E_QZ_VIDEO_CODEC_H264) == QZ_ERR_FAILED;
    failed &= QZ_VIDEO_Start(dec, E_QZ_VIDEO_CODEC_MPEG2) == QZ_ERR_FAILED;
    QZ_AUDIO_InitParams_t ai{};
    ai.u16Size = sizeof(ai);
    QZ_HANDLE aud = QZ_INVALID_HANDLE;
    QZ_AUDIO_OpenParams_t aa{};
    aa.u16Size = sizeof(aa);
    if (QZ_AUDIO_Init(&ai) == QZ_OK && QZ_AUDIO_Open(&aa, &aud) == QZ_OK)
        failed &= QZ_AUDIO_Start(aud, E_QZ_AUDIO_CODEC_MPEG) == QZ_ERR_FAILED;
    else
        failed = false;
    qzmedia::Decoder vd;
    failed &= !vd.open(E_QZ_VIDEO_CODEC_H264);
    const uint8_t junk[16] = {0, 0, 1};
    failed &= qzmedia::decode_still(E_QZ_VIDEO_CODEC_H264, junk, sizeof junk) == nullptr;
    qzmedia::H264Encoder enc;
    failed &= !enc.open(qzmedia::EncoderConfig{176, 144, 2500, 500, 25}) && enc.header().empty();
    qzmedia::Demuxer dmx;
    std::string why;
    failed &= !dmx.open([](uint8_t*, int) { return 0; }, [](int64_t, int) { return int64_t(-1); }, &why);
    failed &= why.find(qzmedia::module_name()) != std::string::npos;
    failed &= !mapped("libavcodec") && !qzmedia::available();
    std::fflush(stderr);
    std::_Exit(failed ? 0 : 1);
}

// Runs first in this program: its forked child finds the module not yet loaded (a fork, not a
// new process, so that it runs under a user-mode emulator too).
TEST_F(MediaModule, MissingModuleGivesOneMessageAndFailedStarts) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string msg = "media: cannot load the media module /nonexistent/qzmedia_ffmpeg\\.so \\([^\n]*\\): "
                            "no picture or sound is decoded\n";
    // Only the one line: a second attempt would print it again.
    EXPECT_EXIT(use_missing_module(dec_), ::testing::ExitedWithCode(0), "^" + msg + "$");
}

// The module is loaded once per process: this runs after the test above, whose child alone
// tried the missing one.
TEST_F(MediaModule, LoadedByTheFirstDecodeWhichPlaysAsBefore) {
    // A decoder opened, its attributes read, nothing decoded: no FFmpeg.
    QZ_VIDEO_PictureInfo_t pi{};
    pi.u16Size = sizeof(pi);
    EXPECT_NE(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
    EXPECT_FALSE(mapped("libavcodec")) << "FFmpeg loaded before any decode";
    EXPECT_FALSE(mapped(qzmedia::module_name()));

    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 0x353, 0x1FFF);
    ASSERT_GT(d.pes.size(), 10u);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    EXPECT_TRUE(mapped(qzmedia::module_name()));
    EXPECT_TRUE(mapped("libavcodec"));
    for (auto& p : d.pes) qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, p.data(), p.size());
    ASSERT_TRUE(qzsim::video::settle(0));
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
    EXPECT_EQ(pi.u16Width, 176);
    QZ_VIDEO_DebugCounters_t c{};
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
    EXPECT_GT(c.u32Decoded, d.pes.size() * 8 / 10);
    EXPECT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
}

}  // namespace
