// This tests' own decoding of a programme's pictures (libavcodec, bit-exact), checked against
// ffmpeg's frame checksums, and in BGRA as the display model converts them, so that a captured
// window can be held against them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "ts_reader.h"

namespace picref {

struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> bgra;
    std::vector<uint8_t> scaled;  // at the size asked, by libswscale's bilinear scaler
    std::string md5;
    int64_t pts = 0;
};

inline std::string md5_of(const AVFrame* f) {
    auto fmt = static_cast<AVPixelFormat>(f->format);
    int size = av_image_get_buffer_size(fmt, f->width, f->height, 1);
    std::vector<uint8_t> packed(size);
    av_image_copy_to_buffer(packed.data(), size, f->data, f->linesize, fmt, f->width, f->height, 1);
    unsigned char md[16];
    unsigned n = 0;
    EVP_Digest(packed.data(), packed.size(), md, &n, EVP_md5(), nullptr);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", md[i]);
    return hex;
}

// Decodes access units with libavcodec (bit-exact, simple IDCT) and keeps every picture; with a
// size, each also scaled to it in BGRA by libswscale's bilinear scaler.
inline std::vector<Frame> reference_decode(AVCodecID id, const std::vector<std::vector<uint8_t>>& units,
                                    const std::vector<int64_t>& pts, int scaled_w = 0, int scaled_h = 0) {
    std::vector<Frame> out;
    const AVCodec* c = avcodec_find_decoder(id);
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    ctx->idct_algo = FF_IDCT_SIMPLE;
    ctx->thread_count = 1;
    EXPECT_EQ(avcodec_open2(ctx, c, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    auto take = [&] {
        while (avcodec_receive_frame(ctx, f) == 0) {
            Frame fr;
            fr.w = f->width;
            fr.h = f->height;
            fr.pts = f->pts;
            fr.md5 = md5_of(f);
            fr.bgra.resize(size_t(fr.w) * fr.h * 4);
            // The conversion the display model uses, so that only the decoding is compared.
            SwsContext* s = sws_getContext(fr.w, fr.h, static_cast<AVPixelFormat>(f->format), fr.w, fr.h,
                                           AV_PIX_FMT_BGRA,
                                           SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT | SWS_FULL_CHR_H_INT, nullptr,
                                           nullptr, nullptr);
            uint8_t* dst[4] = {fr.bgra.data()};
            int ds[4] = {fr.w * 4};
            sws_scale(s, f->data, f->linesize, 0, fr.h, dst, ds);
            sws_freeContext(s);
            if (scaled_w > 0 && scaled_h > 0) {
                fr.scaled.resize(size_t(scaled_w) * scaled_h * 4);
#if defined(__arm__)
                const int flags = SWS_BILINEAR | SWS_ACCURATE_RND;  // as the display model has it there
#else
                const int flags = SWS_BILINEAR;
#endif
                s = sws_getContext(fr.w, fr.h, static_cast<AVPixelFormat>(f->format), scaled_w, scaled_h,
                                   AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
                uint8_t* sd[4] = {fr.scaled.data()};
                int ss[4] = {scaled_w * 4};
                sws_scale(s, f->data, f->linesize, 0, fr.h, sd, ss);
                sws_freeContext(s);
            }
            out.push_back(std::move(fr));
            av_frame_unref(f);
        }
    };
    for (size_t i = 0; i < units.size(); ++i) {
        std::vector<uint8_t> buf(units[i]);
        buf.resize(buf.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        pkt->data = buf.data();
        pkt->size = static_cast<int>(units[i].size());
        pkt->pts = pts[i];
        avcodec_send_packet(ctx, pkt);
        take();
    }
    avcodec_send_packet(ctx, nullptr);
    take();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

inline std::string fixture_md5(const std::string& file, int64_t pts) {
    std::ifstream in(tstest::source_dir() + "/tests/video/fixtures/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        long long dts, p, dur, size;
        int stream;
        char md5[64] = {};
        if (std::sscanf(line.c_str(), "%d, %lld, %lld, %lld, %lld, %63s", &stream, &dts, &p, &dur, &size, md5) == 6 &&
            (pts < 0 || p == pts))
            return md5;
    }
    return "";
}

inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double se = 0;
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int k = 0; k < 3; ++k, ++n) se += std::pow(double(a[i + k]) - b[i + k], 2);
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * n / se);
}

// The 90 kHz PTS of a PES packet that has one.
inline int64_t pes_pts(const std::vector<uint8_t>& p) {
    return (int64_t(p[9] & 0x0E) << 29) | (p[10] << 22) | ((p[11] & 0xFE) << 14) | (p[12] << 7) | (p[13] >> 1);
}

// The pictures of the programme on `pid` of the clear 786000 kHz stream (H.264 unless `id` says
// otherwise) as this test's libavcodec decodes them, in display order, checked against ffmpeg's
// checksums; with a size, each also scaled to it.
inline std::vector<Frame> programme_pictures(uint16_t pid, AVCodecID id = AV_CODEC_ID_H264, int scaled_w = 0,
                                             int scaled_h = 0) {
    std::vector<uint8_t> ts;  // none (and a failure) without the stream
    EXPECT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData pd = tstest::read_pid(ts, pid, 0x1FFF);
    std::vector<std::vector<uint8_t>> units;
    std::vector<int64_t> pts;
    for (const auto& p : pd.pes) {
        units.emplace_back(p.begin() + 9 + p[8], p.end());
        pts.push_back(pes_pts(p));
    }
    std::vector<Frame> ref = reference_decode(id, units, pts, scaled_w, scaled_h);
    std::sort(ref.begin(), ref.end(), [](const Frame& a, const Frame& b) { return a.pts < b.pts; });
    for (size_t i = 0; i < 3 && i < ref.size(); ++i)
        EXPECT_EQ(ref[i].md5, fixture_md5("dvbc_786000." + std::to_string(pid) + ".framemd5", ref[i].pts)) << i;
    return ref;
}

}  // namespace picref
