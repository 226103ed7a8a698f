// Compressed sound through the TS play of the injection player, as the main mix captures it:
// an AAC programme whose audio packet runs across the end of the demo's first 128 KiB read, and
// an MP2 programme none of whose packets lines up with a read. The capture must hold the
// programme's sound as ffmpeg decodes it (this test's own decoding, checked against ffmpeg's
// frame checksums), its middle and its last 100 ms too: the play ends on the done events, which
// come once the sound has played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "../video/ts_reader.h"
#include "audio_pcm.h"
#include "capture.h"
#include "es_parse.h"
#include "framemd5.h"
#include "playback/qz_demo_inject.h"
#include "qz_acap.h"
#include "qz_audio.h"
#include "qztest.h"

namespace {

constexpr uint16_t kPid = 0x1100;
constexpr size_t kLast = 4800;  // 100 ms at 48 kHz

struct Stream {
    const char* file;       // under streams/ of the device and the source tree
    size_t lead;            // bytes before the first packet
    AVCodecID codec;
    const char* framemd5;   // ffmpeg's checksums, under tests/playback/fixtures/
};

struct Decoded {
    std::vector<int16_t> pcm;  // interleaved stereo, 48 kHz
    std::vector<std::string> md5;
};

// The PID's PES payloads through libavcodec's parser and decoder, as 16-bit stereo.
Decoded decode_reference(const Stream& s) {
    Decoded out;
    std::vector<uint8_t> file = tstest::read_all(qztest::source_dir() + "/streams/" + s.file);
    std::vector<uint8_t> ts(file.begin() + static_cast<std::ptrdiff_t>(s.lead), file.end());
    const auto data = tstest::read_pid(ts, kPid, 0x1FFF);
    const AVCodec* dec = avcodec_find_decoder(s.codec);
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_open2(ctx, dec, nullptr);
    AVCodecParserContext* parser = av_parser_init(s.codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    SwrContext* swr = nullptr;
    auto take = [&] {
        while (avcodec_receive_frame(ctx, f) == 0) {
            if (!swr) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 48000, &f->ch_layout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
                swr_init(swr);
            }
            std::vector<int16_t> pcm(static_cast<size_t>(f->nb_samples) * 2 + 64);
            uint8_t* dst = reinterpret_cast<uint8_t*>(pcm.data());
            const int n = swr_convert(swr, &dst, f->nb_samples + 32, const_cast<const uint8_t**>(f->extended_data),
                                      f->nb_samples);
            pcm.resize(static_cast<size_t>(std::max(n, 0)) * 2);
            out.md5.push_back(qztest::md5_hex(pcm.data(), pcm.size() * 2));
            out.pcm.insert(out.pcm.end(), pcm.begin(), pcm.end());
            av_frame_unref(f);
        }
    };
    for (const auto& pes : data.pes) {
        qzsim::es::Pes p;
        if (!qzsim::es::parse_pes(pes.data(), pes.size(), &p)) continue;
        std::vector<uint8_t> payload(p.payload, p.payload + p.payload_len);
        payload.resize(payload.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const uint8_t* at = payload.data();
        int left = static_cast<int>(p.payload_len);
        while (left > 0) {
            uint8_t* unit = nullptr;
            int unit_size = 0;
            const int used = av_parser_parse2(parser, ctx, &unit, &unit_size, at, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            at += used;
            left -= used;
            if (unit_size > 0) {
                pkt->data = unit;
                pkt->size = unit_size;
                if (avcodec_send_packet(ctx, pkt) == 0) take();
            }
        }
    }
    uint8_t* unit = nullptr;
    int unit_size = 0;
    av_parser_parse2(parser, ctx, &unit, &unit_size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (unit_size > 0) {
        pkt->data = unit;
        pkt->size = unit_size;
        if (avcodec_send_packet(ctx, pkt) == 0) take();
    }
    avcodec_send_packet(ctx, nullptr);
    take();
    swr_free(&swr);
    av_frame_free(&f);
    av_packet_free(&pkt);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return out;
}

const Stream kStreams[] = {
    {"inject_aac.ts", 0, AV_CODEC_ID_AAC, "inject_aac.framemd5"},
    {"inject_mp2_unaligned.ts", 100, AV_CODEC_ID_MP2, "inject_mp2.framemd5"},
};

TEST(InjectAudioReference, OwnDecodingMatchesFfmpegFrameByFrame) {
    for (const Stream& s : kStreams) {
        SCOPED_TRACE(s.file);
        const Decoded d = decode_reference(s);
        const auto want = qztest::framemd5(qztest::source_dir() + "/tests/playback/fixtures/" + s.framemd5);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(d.md5, want);
    }
}

// The main mix while the programme plays, from its first sound until the play has stopped.
std::vector<int16_t> capture_play(const qztest::TempDevice& dev, const Stream& s, std::string* said) {
    QZ_DEMO_SCRIPT_INJPLAY_VariableInit();
    qztest::capture_stdout();
    EXPECT_EQ(QZ_OK, QZ_AUDIO_Init(nullptr));
    EXPECT_EQ(1u, QZ_DEMO_INJECT_Init());
    EXPECT_EQ(1u, _QZ_DEMO_INJECT_OpenAudio());
    QZ_ACAP_InitParams_t init{4, 0};
    EXPECT_EQ(QZ_ACAP_Init(&init), QZ_OK);
    QZ_ACAP_OpenParams_t open{12, 0, 0, 10};
    QZ_HANDLE cap = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_ACAP_Open(&open, &cap), QZ_OK);
    QZ_ACAP_SourceAttr_t src{12, 0, E_QZ_ACAP_DEVICE_0, E_QZ_ACAP_SOURCE_MAIN_MIX};
    EXPECT_EQ(QZ_ACAP_SetAttr(cap, QZ_ACAP_ATTR_SOURCE, &src), QZ_OK);
    EXPECT_EQ(QZ_ACAP_Start(cap), QZ_OK);

    std::string file = dev.root(std::string("streams/") + s.file);
    EXPECT_EQ(1u, QZ_DEMO_INJECT_TsPlay(file.data(), 0));
    // Reads of 64 ms until the sound has come and the done events have stopped the play, bounded.
    std::vector<int16_t> pcm;
    size_t quiet_reads = 0;
    bool heard = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && !(heard && quiet_reads >= 4)) {
        std::vector<int16_t> buf(QZ_ACAP_READ_UNIT / 2);
        if (QZ_ACAP_Read(cap, buf.data(), QZ_ACAP_READ_UNIT) != QZ_OK) break;
        bool any = false;
        for (int16_t v : buf) any = any || v != 0;
        heard = heard || any;
        quiet_reads = any ? 0 : quiet_reads + 1;
        if (heard) pcm.insert(pcm.end(), buf.begin(), buf.end());
    }
    QZ_ACAP_Stop(cap);
    QZ_ACAP_Close(cap);
    QZ_ACAP_DeInit();
    QZ_DEMO_INJECT_Stop();
    QZ_AUDIO_Close(_hInjAudio);
    _hInjAudio = QZ_INVALID_HANDLE;
    QZ_DEMO_INJECT_DeInit();
    QZ_AUDIO_DeInit();
    *said = qztest::captured_stdout();
    return pcm;
}

bool near(const std::vector<int16_t>& a, size_t i, const std::vector<int16_t>& b, size_t k) {
    return std::abs(a[2 * i] - b[2 * k]) <= 1 && std::abs(a[2 * i + 1] - b[2 * k + 1]) <= 1;
}

TEST(InjectAudio, TheProgrammesSoundPlaysWholeAcrossTheReads) {
    for (const Stream& s : kStreams) {
        SCOPED_TRACE(s.file);
        qztest::TempDevice dev;
        const Decoded ref = decode_reference(s);
        const size_t ref_frames = ref.pcm.size() / 2;
        ASSERT_GT(ref_frames, 48000u);
        std::string said;
        const std::vector<int16_t> pcm = capture_play(dev, s, &said);
        EXPECT_NE(said.find("E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE receive OK"), std::string::npos) << said;
        const size_t frames = pcm.size() / 2;
        ASSERT_GT(frames, 4096u) << "the play stayed silent\n" << said;
        // Where the capture's first 1024 frames of sound lie in the programme's sound.
        size_t first = 0;
        while (first < frames && pcm[2 * first] == 0 && pcm[2 * first + 1] == 0) ++first;
        long at = -1;
        for (size_t k = 0; k + 1024 <= ref_frames && first + 1024 <= frames && at < 0; ++k) {
            bool ok = true;
            for (size_t i = 0; i < 1024 && ok; ++i) ok = near(pcm, first + i, ref.pcm, k + i);
            if (ok) at = static_cast<long>(k);
        }
        ASSERT_GE(at, 0) << "the capture's start matches no stretch of the programme's sound";
        EXPECT_LT(at, 48000 / 4) << "the sound was heard from near its start";
        // Every frame of the programme from there to its end, within one step.
        const size_t n = ref_frames - static_cast<size_t>(at);
        ASSERT_GE(frames - first, n) << "the capture ends " << n - (frames - first) << " frames before the sound";
        size_t good = 0, good_last = 0;
        for (size_t i = 0; i < n; ++i) {
            const bool ok = near(pcm, first + i, ref.pcm, static_cast<size_t>(at) + i);
            good += ok;
            good_last += ok && i + kLast >= n;
        }
        EXPECT_GE(double(good) / double(n), 0.999) << good << " of " << n;
        EXPECT_GE(double(good_last) / double(kLast), 0.999) << "the last 100 ms: " << good_last << " of " << kLast;
    }
}

// The play's end (its done events stop it, which ends the decoder's sound) comes once the sound
// has played: no sooner after the first sound than the programme's sound lasts.
TEST(InjectAudio, TheDoneEventsComeOnceTheSoundHasPlayed) {
    for (const Stream& s : kStreams) {
        SCOPED_TRACE(s.file);
        qztest::TempDevice dev;
        const double seconds = double(decode_reference(s).pcm.size() / 2) / 48000.0;
        QZ_DEMO_SCRIPT_INJPLAY_VariableInit();
        qztest::capture_stdout();
        ASSERT_EQ(QZ_OK, QZ_AUDIO_Init(nullptr));
        ASSERT_EQ(1u, QZ_DEMO_INJECT_Init());
        ASSERT_EQ(1u, _QZ_DEMO_INJECT_OpenAudio());
        std::string file = dev.root(std::string("streams/") + s.file);
        ASSERT_EQ(1u, QZ_DEMO_INJECT_TsPlay(file.data(), 0));
        // The decoder started with the play; its first sound comes after the null packets.
        auto ring = qzsim::pcm::ring_of(0, E_QZ_AUDIO_PLAYER_MAIN);
        ASSERT_TRUE(ring);
        int16_t frame[2];
        uint64_t cursor = 0;
        ASSERT_EQ(ring->read(&cursor, frame, 1, 10000), 1u);
        const auto first = std::chrono::steady_clock::now();
        // A read of what will never come returns when the stop ends the decoder's sound.
        cursor = uint64_t(1) << 40;
        ring->read(&cursor, frame, 1, 20000);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
        QZ_DEMO_INJECT_Stop();
        QZ_AUDIO_Close(_hInjAudio);
        _hInjAudio = QZ_INVALID_HANDLE;
        QZ_DEMO_INJECT_DeInit();
        QZ_AUDIO_DeInit();
        const std::string said = qztest::captured_stdout();
        EXPECT_NE(said.find("E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE receive OK"), std::string::npos) << said;
        EXPECT_GE(took, seconds - 0.03) << "the play ended " << seconds - took << " s before its sound";
        EXPECT_LT(took, seconds + 2.0);
    }
}

}  // namespace
