// The elementary-stream header readers against pictures made by ffmpeg; the expected values
// are what ffprobe reports for those pictures (the bytes are their SPS / sequence headers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "es_parse.h"

using qzsim::es::VideoInfo;

namespace {

std::vector<uint8_t> hex(const std::string& s) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return v;
}

struct SpsCase {
    const char* what;
    const char* sps;
    uint32_t width, height, fps_x1000;
    bool interlaced;
};

// ffprobe: 1920x1080 30000/1001 high; 1280x720 50 baseline; 720x576 25 interlaced (tff);
// 718x398 24 high 4:4:4 (odd size: cropping in whole pixels).
const SpsCase kSps[] = {
    {"1080p high, cropped from 1088", "67640028acd940780227e5c04400000fa40003a9803c60c658", 1920, 1080, 29970, false},
    {"720p baseline, emulation bytes", "6742c020d9005005bb0110000003001000000640f1832480", 1280, 720, 50000, false},
    {"576i field coding", "6764001eacd940b424d8088000000300800000190f8a14cb", 720, 576, 25000, true},
    {"odd size 4:4:4, scaling lists path", "67f4001e919b2816867dde0220000003002000000601e2c5b2c0", 718, 398, 24000, false},
};

TEST(EsParse, H264SpsMatchesFfprobe) {
    for (const SpsCase& c : kSps) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> nal = hex(c.sps);
        VideoInfo v;
        ASSERT_TRUE(qzsim::es::h264_parse_sps(nal.data(), nal.size(), &v));
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.frame_rate_x1000, c.fps_x1000);
        EXPECT_EQ(v.interlaced, c.interlaced);
    }
}

TEST(EsParse, H264SpsTruncatedOrWrongIsRefused) {
    std::vector<uint8_t> nal = hex(kSps[0].sps);
    VideoInfo v;
    // Every cut before the picture size is complete must be refused, never read past the end.
    for (size_t n = 0; n < 9; ++n) EXPECT_FALSE(qzsim::es::h264_parse_sps(nal.data(), n, &v)) << n;
    nal[0] = 0x68;  // a PPS header byte
    EXPECT_FALSE(qzsim::es::h264_parse_sps(nal.data(), nal.size(), &v));
    std::vector<uint8_t> zeros(40, 0);
    zeros[0] = 0x67;
    EXPECT_FALSE(qzsim::es::h264_parse_sps(zeros.data(), zeros.size(), &v));  // endless ue(v) prefix
}

TEST(EsParse, UnescapeRemovesOnlyPreventionBytes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"000003", "0000"},          {"00000301", "000001"},   {"0000030000030003", "000000000003"},
        {"000300", "000300"},        {"0003", "0003"},          {"00000003", "000000"},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> in = hex(c.in);
        EXPECT_EQ(qzsim::es::h264_unescape(in.data(), in.size()), hex(c.out)) << c.in;
    }
}

TEST(EsParse, H264SlicePictureType) {
    // Header byte, then first_mb_in_slice and slice_type as exp-Golomb codes.
    struct {
        std::vector<uint8_t> nal;
        char type;
    } cases[] = {
        {{0x65, 0x88}, 'I'},  // IDR, first_mb 0 ('1'), slice_type 7 ('0001000')
        {{0x41, 0x9A}, 'P'},  // first_mb 0, slice_type 5 ('00110')
        {{0x01, 0xA0}, 'B'},  // first_mb 0, slice_type 1 ('010')
        {{0x41, 0x40}, 0},    // first_mb 1: not the first slice of its picture
        {{0x67, 0x80}, 0},    // not a slice
    };
    for (auto& c : cases) EXPECT_EQ(qzsim::es::h264_slice_picture(c.nal.data(), c.nal.size()), c.type);
}

TEST(EsParse, Mpeg2SequenceAndExtensionMatchFfprobe) {
    struct {
        const char* seq;
        const char* ext;
        uint32_t w, h, fps;
        bool interlaced;
    } cases[] = {
        {"2d024013ffffe018", "148a0001", 720, 576, 25000, false},
        {"78043834ffffe018", "14420001", 1920, 1080, 29970, true},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> seq = hex(c.seq), ext = hex(c.ext);
        VideoInfo v;
        ASSERT_TRUE(qzsim::es::mpeg2_parse_sequence(seq.data(), seq.size(), &v));
        ASSERT_TRUE(qzsim::es::mpeg2_parse_sequence_ext(ext.data(), ext.size(), &v));
        EXPECT_EQ(v.width, c.w);
        EXPECT_EQ(v.height, c.h);
        EXPECT_EQ(v.frame_rate_x1000, c.fps);
        EXPECT_EQ(v.interlaced, c.interlaced);
    }
    uint8_t zero_size[4] = {0, 0, 0, 3};
    VideoInfo v;
    EXPECT_FALSE(qzsim::es::mpeg2_parse_sequence(zero_size, 4, &v));
}

TEST(EsParse, PesHeaderAndBounds) {
    // Video PES with PTS 0x1_2345_6789 and DTS 0x0_0000_0001, payload "AB".
    std::vector<uint8_t> pes = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0xC0, 0x0A,
                                0x39, 0x8D, 0x15, 0xCF, 0x13,   // PTS
                                0x11, 0x00, 0x01, 0x00, 0x03,   // DTS
                                'A',  'B'};
    qzsim::es::Pes p;
    ASSERT_TRUE(qzsim::es::parse_pes(pes.data(), pes.size(), &p));
    EXPECT_TRUE(p.has_pts);
    EXPECT_EQ(p.pts, 0x123456789ull);
    EXPECT_TRUE(p.has_dts);
    EXPECT_EQ(p.dts, 1u);
    ASSERT_EQ(p.payload_len, 2u);
    EXPECT_EQ(p.payload[0], 'A');
    // A header length that runs past the data, and a missing prefix, are refused.
    std::vector<uint8_t> bad = pes;
    bad[8] = 0xF0;
    EXPECT_FALSE(qzsim::es::parse_pes(bad.data(), bad.size(), &p));
    bad = pes;
    bad[2] = 0x02;
    EXPECT_FALSE(qzsim::es::parse_pes(bad.data(), bad.size(), &p));
    EXPECT_FALSE(qzsim::es::parse_pes(pes.data(), 8, &p));
}

TEST(EsParse, AudioFrameHeaders) {
    qzsim::es::AudioFrame f;
    // AC-3: 48 kHz, frmsizecod 16 (128 kbps), bsid 8, acmod 2 (stereo) with lfe off.
    const uint8_t ac3[] = {0x0B, 0x77, 0x00, 0x00, 0x10, 0x40, 0x40, 0x00};
    ASSERT_TRUE(qzsim::es::ac3_parse_frame(ac3, sizeof ac3, &f));
    EXPECT_EQ(f.sample_rate, 48000u);
    EXPECT_EQ(f.frame_bytes, 512u);
    EXPECT_EQ(f.channels, 2u);
    // MPEG-1 layer II, 64 kbps, 48 kHz, mono: 144 * 64000 / 48000 = 192 bytes.
    const uint8_t mp2[] = {0xFF, 0xFD, 0x44, 0xC0};
    ASSERT_TRUE(qzsim::es::mpa_parse_frame(mp2, sizeof mp2, &f));
    EXPECT_EQ(f.sample_rate, 48000u);
    EXPECT_EQ(f.frame_bytes, 192u);
    EXPECT_EQ(f.channels, 1u);
    const uint8_t bad_rate[] = {0xFF, 0xFD, 0x4C, 0xC0};  // sampling index 3 is reserved
    EXPECT_FALSE(qzsim::es::mpa_parse_frame(bad_rate, sizeof bad_rate, &f));
}

}  // namespace
