// FFmpeg's libraries come with the media module. The calls after which decoding is sure to
// follow (a tune to a channel; a video, audio, capture or coprocessor codec Init) start its load
// on a thread of its own and return at once; calls that only ask what exists answer without it;
// a program that makes none of them never maps it (the console's prompt test); a module that
// cannot be loaded gives one message and failed starts, not a crash. This program links the
// models alone (no FFmpeg), so its memory map tells what the models loaded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "av_feed.h"
#include "quvane.h"
#include "qz_audio.h"
#include "qz_cap.h"
#include "qz_tuner.h"
#include "qz_video.h"
#include "qzmedia/media.h"
#include "open_decoder.h"
#include "qztest.h"
#include "test_paths.h"
#include "ts_reader.h"
#include "video_model.h"

namespace {

bool mapped(const std::string& what) { return qztest::maps_contain("self", what); }

constexpr uint32_t kApiCodecs = 1u << E_QZ_VIDEO_CODEC_MPEG2 | 1u << E_QZ_VIDEO_CODEC_H264 |
                                1u << E_QZ_VIDEO_CODEC_AVS | 1u << E_QZ_VIDEO_CODEC_HEVC;

uint32_t caps_codecs() {
    QZ_VIDEO_Caps_t c{};
    return QZ_VIDEO_GetCaps(&c) == QZ_OK ? c.u32SupportedCodecs : 0;
}

bool tune_channel() {
    QZ_TUNER_OpenParams_t op{sizeof(QZ_TUNER_OpenParams_t), 0xFF, 0, E_QZ_TUNER_MODE_DVBC};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbc.u32Frequency = 786000;
    p.stDvbc.eQam = E_QZ_TUNER_QAM_64;
    p.stDvbc.u16SymbolRate = 6875;
    return QZ_TUNER_Init(nullptr) == QZ_OK && QZ_TUNER_Open(&op, &h) == QZ_OK && QZ_TUNER_Tune(h, &p, 0) == QZ_OK;
}

bool init_video() {
    QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
    return QZ_VIDEO_Init(&vi) == QZ_OK;
}

struct Trigger {
    const char* name;
    std::function<bool()> call;
};
const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> t = {
        {"a tune to a channel", tune_channel},
        {"QZ_VIDEO_Init", init_video},
        {"QZ_AUDIO_Init", [] { return QZ_AUDIO_Init(nullptr) == QZ_OK; }},
        {"QZ_CAP_Init", [] { return QZ_CAP_Init(nullptr) == QZ_OK; }},
        {"ZApp_MediaCodec_Initialize", [] { return ZApp_MediaCodec_Initialize() == 1; }},
    };
    return t;
}

// A file in memory, as the demuxer reads one (whence 2: its size).
struct InMemory {
    explicit InMemory(const std::vector<uint8_t>& b) : bytes(b) {}
    bool open(qzmedia::Demuxer& dmx, std::string* why) {
        return dmx.open(
            [this](uint8_t* buf, int size) {
                const size_t n = std::min(bytes.size() - at, static_cast<size_t>(size));
                std::memcpy(buf, bytes.data() + at, n);
                at += n;
                return static_cast<int>(n);
            },
            [this](int64_t off, int whence) {
                const int64_t size = static_cast<int64_t>(bytes.size());
                if (whence == 2 && off == 0) return size;
                const int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(at) : size;
                at = static_cast<size_t>(std::clamp<int64_t>(base + off, 0, size));
                return static_cast<int64_t>(at);
            },
            why);
    }
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
};

// Every road into the module, with the module missing: each fails, and GetCaps still answers.
bool roads_fail_without_module() {
    bool failed = caps_codecs() == kApiCodecs;
    QZ_VIDEO_PlayerAttr_t attr{};
    attr.u16Size = sizeof(attr);
    QZ_HANDLE dec = QZ_INVALID_HANDLE;
    failed &= QZ_VIDEO_Open(&attr, &dec) == QZ_OK;
    failed &= QZ_VIDEO_Start(dec, E_QZ_VIDEO_CODEC_H264) == QZ_ERR_FAILED;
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
    return failed && !mapped("libavcodec") && !qzmedia::available();
}

// In a forked child whose module is a FIFO: the loader's open of it blocks until a writer
// comes, and its read of the header until the writer writes, so no load can end before this
// child lets it. `trigger` returns all the same (a call that waited for the load would hang
// until the alarm ends the child); the blocking open for writing returns once the load is
// under way; a video Init (another trigger) and GetCaps in the middle of the load return too.
// The junk written then makes the module missing: one message, then every road fails.
void trigger_with_held_module(const std::string& fifo, const Trigger& trigger, bool roads) {
    alarm(60);  // the deadline: a call that waits for the load never returns
    qzmedia::set_module_path(fifo);
    bool ok = trigger.call();
    const int fd = open(fifo.c_str(), O_WRONLY);  // returns once the loader has it open
    ok &= fd >= 0 && init_video() && caps_codecs() == kApiCodecs;
    ok &= fd >= 0 && write(fd, "not a module", 12) == 12;
    if (fd >= 0) close(fd);
    ok &= !qzmedia::available();  // waits for the failed load: its message is out
    if (roads) ok &= roads_fail_without_module();
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

// These run before the tests below, whose video Init loads the module in this process: each
// child is forked from a process that has loaded nothing (a fork, not a new process, so that it
// runs under a user-mode emulator too). The child's stderr holds the one message alone: a
// second attempt would print it again.
class LoadAhead : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_EQ(0, mkfifo(fifo_.c_str(), 0600)) << fifo_;
    }
    qztest::TempDevice dev_;
    const std::string fifo_ = dev_.dir() + "/held_" + qzmedia::module_name();
    const std::string msg_ =
        "^media: cannot load the media module " + fifo_ + " \\([^\n]*\\): no picture or sound is decoded\n$";
};

TEST_F(LoadAhead, EachTriggerStartsTheLoadAndReturnsWithoutWaitingForIt) {
    for (const Trigger& t : triggers()) {
        SCOPED_TRACE(t.name);
        EXPECT_EXIT(trigger_with_held_module(fifo_, t, false), ::testing::ExitedWithCode(0), msg_);
    }
}

TEST_F(LoadAhead, MissingModuleGivesOneMessageAndFailedStartsWhileGetCapsAnswers) {
    EXPECT_EXIT(trigger_with_held_module(fifo_, triggers()[1], true), ::testing::ExitedWithCode(0), msg_);
}

class MediaModule : public qztest::OpenDecoderTest {
protected:
    qztest::TempDevice dev_;
};

// The module is loaded once per process, here ahead by the video Init, before any decode.
TEST_F(MediaModule, LoadedAheadByTheVideoInitWhichPlaysAsBefore) {
    QZ_VIDEO_PictureInfo_t pi{};
    pi.u16Size = sizeof(pi);
    EXPECT_NE(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
    ASSERT_TRUE(qzmedia::available());  // the load under way, waited for
    EXPECT_TRUE(mapped(qzmedia::module_name()));
    EXPECT_TRUE(mapped("libavcodec"));
    EXPECT_EQ(caps_codecs(), kApiCodecs);

    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 0x353, 0x1FFF);
    ASSERT_GT(d.pes.size(), 10u);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    for (auto& p : d.pes) qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, p.data(), p.size());
    ASSERT_TRUE(qzsim::video::settle(0));
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
    EXPECT_EQ(pi.u16Width, 176);
    QZ_VIDEO_DebugCounters_t c{};
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
    EXPECT_GT(c.u32Decoded, d.pes.size() * 8 / 10);
    EXPECT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);

    // Pictures need no container library: libavformat comes with the first container opened.
    EXPECT_FALSE(mapped("libavformat")) << "libavformat loaded for a channel's pictures";
    std::vector<uint8_t> mp4;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/boot.mp4", &mp4));
    ASSERT_FALSE(mp4.empty());
    InMemory file(mp4);
    qzmedia::Demuxer dmx;
    std::string why;
    ASSERT_TRUE(file.open(dmx, &why)) << why;
    EXPECT_TRUE(mapped("libavformat"));
    EXPECT_EQ(dmx.video_codec(), static_cast<uint32_t>(E_QZ_VIDEO_CODEC_H264));
}

// Each container the coprocessor plays gives its streams as ffprobe reports them (the fixtures'
// notes), whether its header tells them all (MP4, Matroska, WAV: no pictures decoded ahead)
// or they are found in its packets (a transport stream), and its first packet follows.
TEST_F(MediaModule, ContainersGiveTheirStreamsWithOrWithoutDecodingAhead) {
    struct Case {
        const char* stream;
        uint32_t video;  // the player's codec, 0: none
        uint32_t audio_type, rate, channels;
    } cases[] = {
        {"boot.mp4", E_QZ_VIDEO_CODEC_H264, 0x2000200, 48000, 1},
        {"boot.mkv", E_QZ_VIDEO_CODEC_H264, 0x2004000, 48000, 1},
        {"boot.wav", 0, 0x2000400, 48000, 2},
        {"bootvideo.ts", E_QZ_VIDEO_CODEC_H264, 0x2000200, 48000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/" + c.stream, &bytes));
        InMemory file(bytes);
        qzmedia::Demuxer dmx;
        std::string why;
        ASSERT_TRUE(file.open(dmx, &why)) << why;
        EXPECT_EQ(dmx.video_codec(), c.video);
        const qzmedia::Demuxer::Audio a = dmx.audio();
        EXPECT_EQ(a.type, c.audio_type);
        EXPECT_EQ(a.sample_rate, c.rate);
        EXPECT_EQ(a.channels, c.channels);
        if (c.video) {
            EXPECT_TRUE(dmx.start_video());
        }
        qzmedia::Demuxer::Packet p;
        ASSERT_TRUE(dmx.next(&p));
        EXPECT_TRUE(p.video || p.audio);
    }
}

// The coprocessor's sound of a file at another rate comes whole: at the end of the file the
// resampler gives what it held back (1.5 s at 44.1 kHz is 72,000 frames at 48 kHz).
TEST_F(MediaModule, AFilesSoundAtAnotherRateComesWholeAtTheEnd) {
    constexpr uint32_t kRate = 44100, kFrames = kRate * 3 / 2;
    std::vector<uint8_t> wav(44 + kFrames * 4);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) wav[at + i] = uint8_t(v >> (8 * i)); };
    auto put16 = [&](size_t at, uint16_t v) { wav[at] = uint8_t(v), wav[at + 1] = uint8_t(v >> 8); };
    std::memcpy(&wav[0], "RIFF", 4);
    put32(4, uint32_t(wav.size() - 8));
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, kRate);
    put32(28, kRate * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, kFrames * 4);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05)));
        put16(44 + i * 4, v);
        put16(46 + i * 4, v);
    }
    InMemory file(wav);
    qzmedia::Demuxer dmx;
    std::string why;
    ASSERT_TRUE(file.open(dmx, &why)) << why;
    ASSERT_TRUE(dmx.start_audio());
    size_t frames = 0;
    auto sink = [&](const qzmedia::Demuxer::Sound& s) {
        EXPECT_TRUE(s.ok);
        frames += s.frames;
    };
    qzmedia::Demuxer::Packet p;
    while (dmx.next(&p))
        if (p.audio) dmx.sound(48000, sink);
    dmx.sound(48000, sink);  // the tail
    EXPECT_EQ(frames, 72000u);
}

}  // namespace
