// LPCM through the TS + A/V ES play: the demo strips each unit's 4-byte header, the player
// plays the bare samples as the codec data describes them, and the capture holds the file's
// tone as ffmpeg decodes it (the test's own decoding, checked against ffmpeg's frame checksums).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "../video/ts_reader.h"
#include "capture.h"
#include "es_parse.h"
#include "playback/qz_demo_inject.h"
#include "qz_acap.h"
#include "qz_audio.h"
#include "framemd5.h"
#include "inject_capture.h"
#include "qztest.h"

namespace {

const char kFile[] = "/streams/lpcm_440.m2ts";
constexpr uint16_t kPid = 0x1100;

struct Decoded {
    std::vector<int16_t> pcm;  // interleaved stereo
    std::vector<std::string> md5;
};

// Each PES payload of the LPCM PID is one packet of libavcodec's Blu-ray PCM decoder.
Decoded decode_reference() {
    Decoded out;
    std::vector<uint8_t> m2ts = tstest::read_all(qztest::source_dir() + kFile), ts;
    for (size_t i = 0; i + 192 <= m2ts.size(); i += 192) ts.insert(ts.end(), &m2ts[i + 4], &m2ts[i + 192]);
    const auto data = tstest::read_pid(ts, kPid, 0x1FFF);
    const AVCodec* dec = avcodec_find_decoder(AV_CODEC_ID_PCM_BLURAY);
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_open2(ctx, dec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    for (const auto& pes : data.pes) {
        qzsim::es::Pes p;
        if (!qzsim::es::parse_pes(pes.data(), pes.size(), &p)) continue;
        std::vector<uint8_t> payload(p.payload, p.payload + p.payload_len);
        payload.resize(payload.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        pkt->data = payload.data();
        pkt->size = static_cast<int>(p.payload_len);
        if (avcodec_send_packet(ctx, pkt) < 0) continue;
        while (avcodec_receive_frame(ctx, f) == 0) {
            const auto* s = reinterpret_cast<const int16_t*>(f->data[0]);
            const size_t n = static_cast<size_t>(f->nb_samples) * 2;
            out.md5.push_back(qztest::md5_hex(s, n * 2));
            out.pcm.insert(out.pcm.end(), s, s + n);
            av_frame_unref(f);
        }
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

TEST(InjectLpcmReference, OwnDecodingMatchesFfmpegFrameByFrame) {
    const Decoded d = decode_reference();
    const auto want = qztest::framemd5(qztest::source_dir() + "/tests/playback/fixtures/lpcm_440.framemd5");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(d.md5, want);
}

TEST(InjectLpcm, TheStrippedStreamPlaysTheFilesTone) {
    qztest::TempDevice dev;
    const Decoded ref = decode_reference();
    ASSERT_GT(ref.pcm.size(), 48000u);
    std::string file = dev.root("streams/lpcm_440.m2ts"), said;
    const std::vector<int16_t> pcm = injcap::capture_play([&] { return QZ_DEMO_INJECT_TsAVesPlay(file.data(), 0); }, &said);
    ASSERT_FALSE(pcm.empty()) << "the play stayed silent\n" << said;
    // The stretch that sounded, from its first to its last sample that is not silence.
    size_t first = 0, last = pcm.size() / 2;
    while (first < last && pcm[2 * first] == 0 && pcm[2 * first + 1] == 0) ++first;
    while (last > first && pcm[2 * (last - 1)] == 0 && pcm[2 * (last - 1) + 1] == 0) --last;
    const size_t frames = last - first, ref_frames = ref.pcm.size() / 2;
    EXPECT_GT(frames, ref_frames * 9 / 10) << "most of the file was heard";
    // Where the sound starts in the reference: the offset whose next 512 frames match.
    long at = -1;
    for (size_t k = 0; k + 512 <= ref_frames && at < 0; ++k) {
        bool ok = true;
        for (size_t i = 0; i < 512 && ok; ++i)
            ok = std::abs(pcm[2 * (first + i)] - ref.pcm[2 * (k + i)]) <= 1 &&
                 std::abs(pcm[2 * (first + i) + 1] - ref.pcm[2 * (k + i) + 1]) <= 1;
        if (ok) at = static_cast<long>(k);
    }
    ASSERT_GE(at, 0) << "the capture matches no stretch of the file's tone";
    size_t good = 0, n = std::min(frames, ref_frames - static_cast<size_t>(at));
    for (size_t i = 0; i < n; ++i) {
        const size_t c = 2 * (first + i), r = 2 * (static_cast<size_t>(at) + i);
        good += std::abs(pcm[c] - ref.pcm[r]) <= 1 && std::abs(pcm[c + 1] - ref.pcm[r + 1]) <= 1;
    }
    EXPECT_GT(double(good) / double(n), 0.98) << good << " of " << n;
}

}  // namespace
