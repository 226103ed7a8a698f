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

#include "../audio/sound_reference.h"
#include "../video/ts_reader.h"
#include "audio_pcm.h"
#include "capture.h"
#include "es_parse.h"
#include "framemd5.h"
#include "inject_capture.h"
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
    const char* decoder;    // libavcodec's fixed-point decoder, as the model's
    const char* framemd5;   // ffmpeg's checksums, under tests/playback/fixtures/
};

using soundref::Decoded;

// The programme's sound as this test decodes it.
Decoded decode_reference(const Stream& s) {
    std::vector<uint8_t> file = tstest::read_all(qztest::source_dir() + "/streams/" + s.file);
    std::vector<uint8_t> ts(file.begin() + static_cast<std::ptrdiff_t>(s.lead), file.end());
    return soundref::decode(tstest::read_pid(ts, kPid, 0x1FFF).pes, avcodec_find_decoder_by_name(s.decoder));
}

const Stream kStreams[] = {
    {"inject_aac.ts", 0, "aac_fixed", "inject_aac.framemd5"},
    {"inject_mp2_unaligned.ts", 100, "mp2", "inject_mp2.framemd5"},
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
        std::string file = dev.root(std::string("streams/") + s.file);
        const std::vector<int16_t> pcm = injcap::capture_play([&] { return QZ_DEMO_INJECT_TsPlay(file.data(), 0); }, &said);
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
        EXPECT_LT(took, seconds + 4.0) << "the done events waited for nothing";
    }
}

}  // namespace
