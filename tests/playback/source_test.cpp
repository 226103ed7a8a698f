// The source flows against the device model, judged by the model's trace and the decoders'
// state: external inputs with and without sound and their signal monitor, the DTV channel
// and its first picture, the analog channel with its AFC rule, and the stream fed to the
// injector in chunks until it has played out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "playback/qz_demo_source.h"
#include "qz_audio.h"
#include "qz_extin.h"
#include "qz_sync.h"
#include "qz_video.h"
#include "qztest.h"

namespace {

using qztest::TraceCall;

constexpr QZ_DISPLAY_Rect_t kOut = {0, 0, 3840, 2160};

// The calls of `dev`'s trace from index `from` on.
std::vector<TraceCall> calls_from(const qztest::TempDevice& dev, size_t from) {
    auto all = qztest::trace_calls(dev);
    return from < all.size() ? std::vector<TraceCall>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                             : std::vector<TraceCall>{};
}

size_t count_fn(const std::vector<TraceCall>& v, const std::string& fn, const std::string& with = "") {
    size_t n = 0;
    for (const auto& c : v) n += c.fn == fn && c.line.find(with) != std::string::npos;
    return n;
}

// Waits (bounded) until `fn` stands in the trace after index `from`; its call, or null.
const TraceCall* wait_call(const qztest::TempDevice& dev, size_t from, const std::string& fn, std::vector<TraceCall>& keep) {
    for (int i = 0; i < 1000; ++i) {
        keep = calls_from(dev, from);
        for (const auto& c : keep)
            if (c.fn == fn) return &c;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// The injection sources play /data/8185.ts; the chunk tests write it from the committed
// DVB-C stream, whose second programme has the same PIDs (H.264 0x335, AC-3 0x336) and which
// is long enough for several chunks.
std::string stream_file(const qztest::TempDevice& dev) {
    std::filesystem::create_directories(dev.root("data"));
    return dev.root("data/8185.ts");
}

TEST(SourceRules, AfcAcceptance) {
    const struct {
        QZ_S32 type;
        float offset;
        QZ_U32 accepted;
    } cases[] = {
        {1, 31.25f, 1}, {1, 31.26f, 0},   // the limit of one step, and above any step
        {0, 0.0f, 1},   {0, 0.5f, 0},     // type 0 takes no offset at all
        {0, -0.5f, 0},  {15, -31.25f, 1}, // 15 counts as one step
        {15, -31.3f, 0}, {8, -250.0f, 1}, // 8 counts as eight steps
        {8, -250.1f, 0}, {2, 40.0f, 0},   // a positive offset above 31.25 fails whatever the type
        {14, -62.5f, 1}, {14, -62.6f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.accepted, SourceAfcAccepted(c.type, c.offset)) << "type " << c.type << ", offset " << c.offset;
}

TEST(SourceRules, StandardTables) {
    const QZ_U32 tuner_mode[] = {128, 128, 32, 32, 32, 32, 64, 32};
    for (QZ_U32 s = 0; s < 8; ++s) EXPECT_EQ(tuner_mode[s], SourceAtvTunerMode(s)) << s;
    const QZ_U32 audio_code[] = {0, 0, 0, 3, 4, 4, 4, 4, 4, 9, 10, 10, 10, 10, 4, 4};
    const QZ_U32 sound[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 15};
    for (QZ_U32 s = 0; s < 16; ++s) {
        EXPECT_EQ(audio_code[s], SourceAtvAudioCode(s)) << s;
        EXPECT_EQ(sound[s], SourceAtvSoundSystem(s)) << s;
    }
}

TEST(SourceRules, TheWaitWithoutDecodersEndsAtOnce) {
    QZ_DEMO_SOURCE_Handles_t saved = _stSourceHandle;
    _stSourceHandle.hAudio = _stSourceHandle.hVideo = QZ_INVALID_HANDLE;
    qztest::capture_stdout();
    EXPECT_EQ(0u, _WaitForPlayDone());
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("no decoder to wait for"), std::string::npos) << out;
    _stSourceHandle = saved;
}

class SourceFlows : public ::testing::Test {
protected:
    explicit SourceFlows(const nlohmann::json& patch = nlohmann::json()) : dev(patch) {}
    void SetUp() override {
        dev.enable_trace();
        qztest::capture_stdout();
        ASSERT_EQ(1u, SourceCommonInit());
    }
    void TearDown() override {
        EXPECT_EQ(1u, SourceCommonDeInit());
        out = qztest::captured_stdout();
        // Every module a flow initialised is de-initialised as often.
        std::map<std::string, int> open;
        for (const auto& c : qztest::trace_calls(dev)) {
            if (c.fn == "QZ_" + c.module + "_Init") ++open[c.module];
            if (c.fn == "QZ_" + c.module + "_DeInit") --open[c.module];
        }
        for (const auto& [module, n] : open) EXPECT_EQ(0, n) << module << " left initialised";
    }
    size_t mark() const { return qztest::trace_calls(dev).size(); }
    qztest::TempDevice dev;
    std::string out;
};

// An external input shows in the window; all but VGA bring their sound with them.
TEST_F(SourceFlows, ExternalInputsAndTheirSound) {
    const struct {
        QZ_U32 type;
        bool audio;
        const char* open;
    } cases[] = {
        {E_QZ_EXTIN_INPUTSOURCE_VGA, false, ""},
        {E_QZ_EXTIN_INPUTSOURCE_CVBS, true, "player 0, input 4"},
        {E_QZ_EXTIN_INPUTSOURCE_HDMI, true, "player 5, input 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        size_t from = mark();
        QZ_DEMO_SOURCE_ExtinParam_t p = {c.type, 0, {0, 0, 1920, 1080}, kOut};
        ASSERT_EQ(1u, ExtinInitEnv(&p));
        ASSERT_EQ(1u, ExtinPlay(&p));
        std::vector<TraceCall> v;
        // The monitor shows the window once it sees the stable signal.
        EXPECT_NE(nullptr, wait_call(dev, from, "QZ_DISPLAY_DisableWindowMute", v));
        EXPECT_EQ(1u, ExtinStop(&p));
        EXPECT_EQ(1u, ExtinDeInitEnv(&p));
        v = calls_from(dev, from);
        EXPECT_EQ(1u, count_fn(v, "QZ_EXTIN_Open", "(" + std::to_string(c.type) + ", 0)"));
        EXPECT_EQ(c.audio ? 1u : 0u, count_fn(v, "QZ_AUDIO_Open", c.open));
        EXPECT_EQ(c.audio ? 1u : 0u, count_fn(v, "QZ_AUDIO_Start", ", 1)"));
        EXPECT_EQ(c.audio ? 1u : 0u, count_fn(v, "QZ_AUDIO_Stop"));
        EXPECT_EQ(1u, count_fn(v, "QZ_EXTIN_Close"));
        EXPECT_EQ(QZ_INVALID_HANDLE, _stSourceHandle.hExtin);
    }
    // A stop without a running monitor does not wait for one.
    QZ_DEMO_SOURCE_ExtinParam_t vga = {E_QZ_EXTIN_INPUTSOURCE_VGA, 0, {0, 0, 1920, 1080}, kOut};
    ASSERT_EQ(1u, ExtinInitEnv(&vga));
    EXPECT_EQ(1u, ExtinStop(&vga));
    EXPECT_EQ(1u, ExtinDeInitEnv(&vga));
}

class SourceLateSignal : public SourceFlows {
protected:
    SourceLateSignal()
        : SourceFlows({{"extin",
                        {{"inputs",
                          {{{"type", "vga"}, {"index", 0}, {"width", 1024}, {"height", 768}, {"frame_rate", 60000},
                            {"timing", "1024x768@60"},
                            {"timeline", {{{"at_ms", 0}, {"status", 1}}, {{"at_ms", 400}, {"status", 0}}}}}}}}}}) {}
};

// A source without signal at first stays muted until its signal becomes stable.
TEST_F(SourceLateSignal, TheWindowStaysMutedUntilTheSignalIsStable) {
    size_t from = mark();
    QZ_DEMO_SOURCE_ExtinParam_t p = {E_QZ_EXTIN_INPUTSOURCE_VGA, 0, {0, 0, 1920, 1080}, kOut};
    ASSERT_EQ(1u, ExtinInitEnv(&p));
    std::vector<TraceCall> v;
    const TraceCall* open = wait_call(dev, from, "QZ_EXTIN_Open", v);
    ASSERT_NE(nullptr, open);
    const uint64_t opened = open->ms;
    ASSERT_EQ(1u, ExtinPlay(&p));
    const TraceCall* unmute = wait_call(dev, from, "QZ_DISPLAY_DisableWindowMute", v);
    ASSERT_NE(nullptr, unmute);
    // The trace stamps the open when it has returned, after the model started the input's
    // timeline, so the bound leaves room for a slow open; a monitor that unmuted on the first
    // status would do so within tens of milliseconds.
    EXPECT_GE(unmute->ms, opened + 300) << "unmuted before the signal was stable";
    EXPECT_EQ(1u, ExtinStop(&p));
    EXPECT_EQ(1u, ExtinDeInitEnv(&p));
}

TEST_F(SourceFlows, DtvShowsTheProgrammeAndUnmutesOnItsFirstPicture) {
    size_t from = mark();
    // The programme's PCR comes with its video.
    QZ_DEMO_SOURCE_DtvParam_t p = {0x336, 0x335, 0x335, 786000, 2, 2, 11, kOut};
    ASSERT_EQ(1u, DtvInitEnv(&p));
    ASSERT_EQ(1u, DtvPlay(&p));
    std::vector<TraceCall> v;
    // The video-monitor callback unmutes window and sound on the first picture.
    EXPECT_NE(nullptr, wait_call(dev, from, "QZ_DISPLAY_DisableWindowMute", v));
    QZ_VIDEO_PictureInfo_t info{};
    info.u16Size = sizeof info;
    ASSERT_EQ(QZ_OK, QZ_VIDEO_GetAttr(_stSourceHandle.hVideo, E_QZ_VIDEO_ATTR_PICTURE_INFO, &info));
    EXPECT_EQ(176, info.u16Width);
    EXPECT_EQ(144, info.u16Height);
    EXPECT_EQ(1u, count_fn(v, "QZ_TUNER_Tune", "786000 kHz"));
    EXPECT_EQ(1u, count_fn(v, "QZ_DMX_SetPid", ", 821"));
    EXPECT_EQ(1u, count_fn(v, "QZ_DMX_SetPid", ", 822"));
    // The sync takes the PCR on the live path its filters sit on, so the clock locks.
    EXPECT_EQ(1u, count_fn(v, "QZ_SYNC_SetMode", "{0x101000, 0x0, 0x335, "));
    QZ_U64 pcr = 0;
    QZ_RESULT got = QZ_ERR_NOT_AVAILABLE;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((got = QZ_SYNC_GetPcr(_stSourceHandle.hSync, &pcr)) != QZ_OK && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(QZ_OK, got) << "no PCR reached the sync";
    EXPECT_GT(pcr, 0u);
    EXPECT_EQ(1u, DtvStop(&p));
    EXPECT_EQ(1u, DtvDeInitEnv(&p));
    EXPECT_EQ(QZ_INVALID_HANDLE, _stSourceHandle.hVideo);
    EXPECT_EQ(QZ_INVALID_HANDLE, _stSourceHandle.hSync);
}

// The analog channel locks, its standards are detected and it is tuned again with them; the
// AFC rule judges how far the tuned frequency is from the carrier (62.5 kHz steps).
TEST_F(SourceFlows, AtvTunesTwiceAndJudgesTheAfcOffset) {
    const struct {
        QZ_U32 freq;
        QZ_U32 result;
        const char* afc;
    } cases[] = {
        {83250, 1, "Afc Type=0, Afc Offset=0.000000"},
        {83282, 1, "Afc Type=14, Afc Offset=-32.000000"},  // two steps below: within 62.5 kHz
        {83218, 0, "Afc Type=2, Afc Offset=32.000000"},    // above the carrier by more than 31.25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freq);
        size_t from = mark();
        QZ_DEMO_SOURCE_AtvParam_t p = {c.freq, {20, 20, 680, 536}, kOut};
        std::string before = qztest::captured_stdout();
        qztest::capture_stdout();
        ASSERT_EQ(1u, AtvInitEnv(&p));
        EXPECT_EQ(c.result, AtvPlay(&p));
        EXPECT_EQ(1u, AtvStop(&p));
        EXPECT_EQ(1u, AtvDeInitEnv(&p));
        std::string text = qztest::captured_stdout();
        qztest::capture_stdout();
        EXPECT_NE(text.find(c.afc), std::string::npos) << text;
        auto v = calls_from(dev, from);
        EXPECT_EQ(c.result ? 2u : 1u, count_fn(v, "QZ_TUNER_Tune"));
        if (c.result) {
            EXPECT_EQ(1u, count_fn(v, "QZ_AFE_SetVIF_SoundSystem", ", 0)"));  // PAL B/G
            EXPECT_EQ(1u, count_fn(v, "QZ_AUDIO_Start", ", 1)"));
        } else {
            EXPECT_NE(text.find("error ret"), std::string::npos);
        }
        EXPECT_EQ(QZ_INVALID_HANDLE, _stSourceHandle.hAfe);
    }
}

class SourceChinaNtsc : public SourceFlows {
protected:
    SourceChinaNtsc()
        : SourceFlows({{"atv",
                        {{"channels",
                          {{{"carrier_khz", 83250}, {"video", 0}, {"audio", 4}, {"china_ntsc", true}},
                           {{"carrier_khz", 100050}, {"video", 0}, {"audio", 4}, {"china_ntsc", false}}}}}}}) {}
};

// A China NTSC carrier makes the audio standard M (10) whatever the detection gave, and the
// sound system 11; the same standards on an ordinary NTSC carrier keep the detected one.
TEST_F(SourceChinaNtsc, TheChinaCaseTurnsTheAudioStandardIntoM) {
    const struct {
        QZ_U32 freq;
        QZ_U32 audio, sound;
    } cases[] = {{83250, 10, 11}, {100050, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freq);
        size_t from = mark();
        QZ_DEMO_SOURCE_AtvParam_t p = {c.freq, {20, 20, 680, 536}, kOut};
        ASSERT_EQ(1u, AtvInitEnv(&p));
        EXPECT_EQ(1u, AtvPlay(&p));
        QZ_U32 sif = 99;
        EXPECT_EQ(QZ_OK, QZ_AUDIO_GetAttr(_stSourceHandle.hAudio, E_QZ_AUDIO_ATTR_SIF_STANDARD, &sif));
        EXPECT_EQ(c.audio, sif);
        EXPECT_EQ(1u, AtvStop(&p));
        EXPECT_EQ(1u, AtvDeInitEnv(&p));
        auto v = calls_from(dev, from);
        EXPECT_EQ(1u, count_fn(v, "QZ_AFE_SetVIF_SoundSystem", ", " + std::to_string(c.sound) + ")"));
    }
}

// The file goes to the injector in 128 KiB chunks, a short last one, then the end of stream,
// and the play ends once the decoders have played it out.
TEST_F(SourceFlows, InjectFeedsTheFileInChunksAndPlaysItOut) {
    const std::string file = stream_file(dev);
    std::vector<char> whole;
    {
        FILE* f = std::fopen(dev.root("streams/dvbc_786000.ts").c_str(), "rb");
        ASSERT_NE(nullptr, f);
        char b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) whole.insert(whole.end(), b, b + n);
        std::fclose(f);
    }
    ASSERT_GT(whole.size(), 3u * 131072);
    const size_t full = whole.size();
    const struct {
        size_t size;
        size_t chunks;  // whole chunks
        size_t tail;    // the short last one, 0 for none
    } cases[] = {{262144, 2, 0}, {full, full / 131072, full % 131072}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove(file);
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(whole.data(), 1, c.size, f);
        std::fclose(f);
        size_t from = mark();
        QZ_DEMO_SOURCE_InjectParam_t p = {0x336, 0x335, 0x336, 2, 11, kOut};
        ASSERT_EQ(1u, InjectInitEnv(&p));
        EXPECT_EQ(1u, InjectPlay(&p));
        QZ_VIDEO_DebugCounters_t counters{};
        counters.u16Size = sizeof counters;
        ASSERT_EQ(QZ_OK, QZ_VIDEO_GetAttr(_stSourceHandle.hVideo, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &counters));
        EXPECT_GT(counters.u32Decoded, 0u) << "the injected programme was decoded";
        EXPECT_EQ(1u, InjectStop(&p));
        EXPECT_EQ(1u, InjectDeInitEnv(&p));
        auto v = calls_from(dev, from);
        EXPECT_EQ(c.chunks, count_fn(v, "QZ_INJECT_WriteBufferComplete", ", 131072 bytes, eos 0"));
        if (c.tail) {
            EXPECT_EQ(1u, count_fn(v, "QZ_INJECT_WriteBufferComplete", ", " + std::to_string(c.tail) + " bytes, eos 0"));
        }
        EXPECT_EQ(1u, count_fn(v, "QZ_INJECT_WriteBufferComplete", ", 0 bytes, eos 1"));
        EXPECT_EQ(c.chunks + (c.tail ? 1 : 0) + 1, count_fn(v, "QZ_INJECT_WriteBufferComplete"));
        EXPECT_EQ(1u, count_fn(v, "QZ_DMX_PathSwitch", "0x11018"));
        EXPECT_EQ(QZ_INVALID_HANDLE, _stSourceHandle.hInject);
    }
    // Without the file both injection plays give 0 after their set-up; stop and take-down run.
    std::filesystem::remove(file);
    QZ_DEMO_SOURCE_InjectParam_t p = {0x336, 0x335, 0x336, 2, 11, kOut};
    ASSERT_EQ(1u, InjectInitEnv(&p));
    EXPECT_EQ(0u, InjectPlay(&p));
    EXPECT_EQ(1u, InjectStop(&p));
    EXPECT_EQ(1u, InjectDeInitEnv(&p));
}

// The device's /data/8185.ts carries its clock on the audio PID: the sync on the file input
// takes its PCR while the injected stream plays.
TEST_F(SourceFlows, TheInjectedStreamClocksTheSyncOnItsAudioPid) {
    if (!std::filesystem::exists(dev.root("data/8185.ts"))) GTEST_SKIP() << "the device has no /data/8185.ts";
    QZ_DEMO_SOURCE_InjectParam_t p = {0x336, 0x335, 0x336, 2, 11, kOut};
    ASSERT_EQ(1u, InjectInitEnv(&p));
    EXPECT_EQ(1u, InjectPlay(&p));
    QZ_U64 pcr = 0, stc = 0;
    EXPECT_EQ(QZ_OK, QZ_SYNC_GetPcr(_stSourceHandle.hSync, &pcr));
    EXPECT_GT(pcr, 0u) << "no PCR of 0x336 reached the sync";
    EXPECT_EQ(QZ_OK, QZ_SYNC_GetStc(_stSourceHandle.hSync, &stc));
    EXPECT_GE(stc, pcr);
    QZ_VIDEO_PictureInfo_t info{};
    info.u16Size = sizeof info;
    EXPECT_EQ(QZ_OK, QZ_VIDEO_GetAttr(_stSourceHandle.hVideo, E_QZ_VIDEO_ATTR_PICTURE_INFO, &info));
    EXPECT_GT(info.u16Width, 0);
    EXPECT_EQ(1u, InjectStop(&p));
    EXPECT_EQ(1u, InjectDeInitEnv(&p));
}

}  // namespace
