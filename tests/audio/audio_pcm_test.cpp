// The decoded sound: the test decodes PID 852 itself with libavcodec (checked against
// ffmpeg's frame checksums), then judges what the capture of the running decoder holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../video/test_paths.h"
#include "../video/ts_reader.h"
#include "audio/qz_demo_audio.h"
#include "audio_pcm.h"
#include "es_parse.h"
#include "qz_acap.h"
#include "framemd5.h"
#include "qztest.h"
#include "sound_reference.h"

namespace {

const std::string kStream = "/streams/dvbc_786000.ts";

// 48 kHz 16-bit stereo of one PID, decoded frame by frame, with each frame's MD5.
using soundref::Decoded;

// `decoder`: libavcodec's decoder by name (the model's fixed-point AC-3 decoder).
Decoded decode_pid(uint16_t pid, const char* decoder) {
    auto ts = tstest::read_all(tstest::source_dir() + kStream);
    return soundref::decode(tstest::read_pid(ts, pid, 0x1FFF).pes, avcodec_find_decoder_by_name(decoder));
}

// Where the capture starts in the (looped) reference: the offset whose first samples match.
long align(const std::vector<int16_t>& ref, const std::vector<int16_t>& cap, size_t from, int tol = 1) {
    size_t frames = ref.size() / 2;
    for (size_t k = 0; k < frames; ++k) {
        bool ok = true;
        for (size_t i = 0; i < 512 && ok; ++i)
            ok = std::abs(cap[2 * (from + i)] - ref[2 * ((k + i) % frames)]) <= tol;
        if (ok) return static_cast<long>(k);
    }
    return -1;
}

// The share of samples of cap[from..] within `tol` of scale * ref (looped, from offset k).
double matching(const std::vector<int16_t>& ref, const std::vector<int16_t>& cap, size_t from, long k, int scale_pct,
                int tol) {
    size_t frames = ref.size() / 2, n = cap.size() / 2 - from, good = 0;
    for (size_t i = 0; i < n; ++i) {
        int want = ref[2 * ((k + i) % frames)] * scale_pct / 100;
        good += std::abs(cap[2 * (from + i)] - want) <= tol && std::abs(cap[2 * (from + i) + 1] - want) <= tol;
    }
    return n ? double(good) / double(n) : 0;
}

// Energy of one frequency (Goertzel) over the left channel.
double tone(const std::vector<int16_t>& pcm, double hz) {
    double w = 2 * M_PI * hz / 48000, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (size_t i = 0; i < pcm.size(); i += 2) {
        double s = pcm[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

size_t first_sound(const std::vector<int16_t>& pcm) {
    size_t i = 0;
    while (i < pcm.size() && pcm[i] == 0) ++i;
    return i / 2 + 2048;  // a little past the start, where the decoder has settled
}

TEST(AudioReference, OwnDecodingMatchesFfmpegFrameByFrame) {
    Decoded d = decode_pid(852, "ac3_fixed");
    auto want = qztest::framemd5(tstest::source_dir() + "/tests/audio/fixtures/dvbc_786000_852.framemd5");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(d.md5, want);
}

// The DTV environment playing PID 852 on path 0, and a started capture of source 10.
class Capture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ref_ = new Decoded(decode_pid(852, "ac3_fixed")); }
    void SetUp() override {
        ASSERT_EQ(QZ_ModuleTest_AUDIO_InstallEnv("DTV", "DVBC", "786000", "64", "6875"), 1u);
        ASSERT_EQ(QZ_DEMO_AUDIO_Start(0, 852, 2), 1u);
        QZ_ACAP_InitParams_t init{4, 0};
        ASSERT_EQ(QZ_ACAP_Init(&init), QZ_OK);
        QZ_ACAP_OpenParams_t open{12, 0, 0, 10};
        ASSERT_EQ(QZ_ACAP_Open(&open, &cap_), QZ_OK);
        QZ_ACAP_SourceAttr_t src{12, 0, E_QZ_ACAP_DEVICE_0, E_QZ_ACAP_SOURCE_MAIN_MIX};
        ASSERT_EQ(QZ_ACAP_SetAttr(cap_, QZ_ACAP_ATTR_SOURCE, &src), QZ_OK);
    }
    void TearDown() override {
        QZ_ACAP_Close(cap_);
        QZ_ACAP_DeInit();
        if (_hAudAd != QZ_INVALID_HANDLE) QZ_DEMO_AUDIO_AD_Stop();
        QZ_DEMO_AUDIO_Stop(0);
        QZ_ModuleTest_AUDIO_UninstallEnv("DTV");
    }
    std::vector<int16_t> read(int reads) {
        EXPECT_EQ(QZ_ACAP_Start(cap_), QZ_OK);
        std::vector<int16_t> pcm(static_cast<size_t>(reads) * QZ_ACAP_READ_UNIT / 2);
        for (int i = 0; i < reads; ++i)
            EXPECT_EQ(QZ_ACAP_Read(cap_, &pcm[static_cast<size_t>(i) * QZ_ACAP_READ_UNIT / 2], QZ_ACAP_READ_UNIT), QZ_OK);
        EXPECT_EQ(QZ_ACAP_Stop(cap_), QZ_OK);
        return pcm;
    }
    static Decoded* ref_;
    qztest::TempDevice dev_;
    QZ_HANDLE cap_ = QZ_INVALID_HANDLE;
};
Decoded* Capture::ref_ = nullptr;

TEST_F(Capture, HoldsTheProgrammesDecodedSound) {
    auto pcm = read(12);
    size_t from = first_sound(pcm);
    ASSERT_LT(from + 4096, pcm.size() / 2) << "the capture stayed silent";
    long k = align(ref_->pcm, pcm, from);
    ASSERT_GE(k, 0) << "the capture matches no stretch of PID 852's sound";
    // Equal within one step; the loop of the broadcast may join two frames differently.
    EXPECT_GT(matching(ref_->pcm, pcm, from, k, 100, 1), 0.98);
}

TEST_F(Capture, VolumeHalvesAndMuteSilences) {
    QZ_U32 half = 50;
    ASSERT_EQ(QZ_AOUT_SetAttr(_hAoutEnv, E_QZ_AOUT_ATTR_CAPTURE1_VOLUME, &half), QZ_OK);
    auto pcm = read(12);
    size_t from = first_sound(pcm);
    ASSERT_LT(from + 4096, pcm.size() / 2);
    // Align on the full-scale reference by doubling what was captured.
    std::vector<int16_t> doubled(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) doubled[i] = static_cast<int16_t>(pcm[i] * 2);
    long k = align(ref_->pcm, doubled, from, 2);  // doubling loses the low bit
    ASSERT_GE(k, 0);
    EXPECT_GT(matching(ref_->pcm, pcm, from, k, 50, 1), 0.98);

    QZ_U8 mute = 1;
    ASSERT_EQ(QZ_AOUT_SetAttr(_hAoutEnv, E_QZ_AOUT_ATTR_CAPTURE1_MUTE, &mute), QZ_OK);
    auto silent = read(4);
    for (int16_t s : silent) ASSERT_EQ(s, 0);
}

TEST_F(Capture, AudioDescriptionAddsItsToneOnlyWhenEnabled) {
    ASSERT_EQ(QZ_DEMO_AUDIO_AD_Start(822, 2), 1u);  // the second programme's 660 Hz
    auto plain = read(8);
    ASSERT_EQ(QZ_DEMO_AUDIO_ADEnable(1), 1u);
    auto mixed = read(8);
    double main_plain = tone(plain, 440), ad_plain = tone(plain, 660);
    double main_mixed = tone(mixed, 440), ad_mixed = tone(mixed, 660);
    EXPECT_GT(main_plain, 100 * ad_plain);
    EXPECT_GT(ad_mixed, main_mixed / 20) << "the AD tone is missing from the mix";
    EXPECT_GT(main_mixed, main_plain / 4);
}

// The decoder's ring keeps the newest frames of every write in order, across its end and when
// one write holds more than it can keep; a reader that fell behind gets the oldest it kept.
TEST(PcmRing, KeepsTheNewestFramesInOrder) {
    constexpr size_t kCap = 8;
    const std::vector<std::vector<size_t>> cases = {{3}, {8}, {5, 6}, {7, 1, 9}, {20}, {9, 9, 2}};
    for (const auto& writes : cases) {
        qzsim::pcm::Ring ring(kCap);
        uint64_t total = 0;
        for (size_t n : writes) {
            std::vector<int16_t> frames;
            for (size_t i = 0; i < n; ++i) {
                frames.push_back(static_cast<int16_t>(total + i));
                frames.push_back(static_cast<int16_t>(-static_cast<int>(total + i)));
            }
            ring.write(frames.data(), n);
            total += n;
        }
        ASSERT_EQ(ring.position(), total);
        uint64_t cursor = 0;
        std::vector<int16_t> out(2 * kCap, 0x7777);
        const size_t got = ring.read(&cursor, out.data(), kCap, 0);
        const size_t kept = std::min<size_t>(total, kCap);
        SCOPED_TRACE(::testing::PrintToString(writes));
        ASSERT_EQ(got, kept);
        EXPECT_EQ(cursor, total);
        for (size_t i = 0; i < kept; ++i) {
            const int v = static_cast<int>(total - kept + i);
            EXPECT_EQ(out[2 * i], v) << "left of frame " << v;
            EXPECT_EQ(out[2 * i + 1], -v) << "right of frame " << v;
        }
    }
}

}  // namespace
