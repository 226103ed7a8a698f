// Audio output and decoder models, and the audio environment flows on them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "../video/test_paths.h"
#include "../video/ts_reader.h"
#include "audio/qz_demo_audio.h"
#include "av_feed.h"
#include "capture.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_dmx.h"
#include "qz_video.h"
#include "qztest.h"
#include "thread_wakeups.h"

namespace {

// Exercises the audio output and the audio decoder through their module calls, and then the demo
// environment calls built on them. Each fixture initialises its module before a test and shuts it
// down afterwards. The decoder tests cut PES packets of PID 0x354 out of the stream file, hand
// them straight to live path 0 with deliver_pes, and judge the result by attributes, callbacks and
// captured output. The callbacks count in file-level atomics that outlive a test, so the tests
// that use them clear them first. Tests that touch _eAudEnv put it back to -1 when they finish.
class Aout : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        QZ_AOUT_InitParams_t init{};
        init.u16Size = sizeof(init);
        ASSERT_EQ(QZ_AOUT_Init(&init), QZ_OK);
    }
    void TearDown() override { QZ_AOUT_DeInit(); }
    // As a member it is built before SetUp calls Init and destroyed only after TearDown has called
    // DeInit, so the module runs entirely within its lifetime.
    qztest::TempDevice dev_;
};

// Opens two paths side by side and checks that volume and mute belong to the path named in the
// call, not to the handle it goes through.
TEST_F(Aout, VolumeAndMuteReadBackPerPath) {
    QZ_HANDLE h = QZ_INVALID_HANDLE, spdif = QZ_INVALID_HANDLE;
    EXPECT_NE(QZ_AOUT_GetHandle(&h, QZ_AOUT_PATH_ENV), QZ_OK);  // not open yet
    QZ_AOUT_OpenParams_t open{};
    open.eOpenPath = QZ_AOUT_PATH_ENV;
    ASSERT_EQ(QZ_AOUT_Open(&open, &h), QZ_OK);
    open.eOpenPath = QZ_AOUT_PATH_SPDIF;
    ASSERT_EQ(QZ_AOUT_Open(&open, &spdif), QZ_OK);
    // A path can be open only once. The refused call gets the live handle as its output, and the
    // reads below go on using it, so a refusal has to leave it unchanged.
    EXPECT_EQ(QZ_AOUT_Open(&open, &spdif), QZ_ERR_BUSY);
    // The path count serves as a path value outside the valid range, here for Open and further
    // down for SetVolume.
    open.eOpenPath = QZ_AOUT_PATH_NUM;
    QZ_HANDLE bad;
    EXPECT_EQ(QZ_AOUT_Open(&open, &bad), QZ_ERR_INVALID_PARAMETER);

    ASSERT_EQ(QZ_AOUT_SetVolume(h, QZ_AOUT_PATH_ENV, 42), QZ_OK);
    // Set through the ENV handle but read back below through the SPDIF handle: 7 must arrive there
    // while ENV keeps its 42.
    ASSERT_EQ(QZ_AOUT_SetVolume(h, QZ_AOUT_PATH_SPDIF, 7), QZ_OK);
    ASSERT_EQ(QZ_AOUT_SetMute(h, 0, QZ_AOUT_PATH_ENV, 1), QZ_OK);
    QZ_U8 v = 0, m = 0;
    ASSERT_EQ(QZ_AOUT_GetVolume(h, QZ_AOUT_PATH_ENV, &v), QZ_OK);
    EXPECT_EQ(v, 42);
    ASSERT_EQ(QZ_AOUT_GetVolume(spdif, QZ_AOUT_PATH_SPDIF, &v), QZ_OK);
    EXPECT_EQ(v, 7);
    ASSERT_EQ(QZ_AOUT_GetMute(h, QZ_AOUT_PATH_ENV, &m), QZ_OK);
    EXPECT_EQ(m, 1);
    // m still holds 1 from the read before, so a 0 proves both that the call wrote it and that
    // muting ENV left SPDIF alone.
    ASSERT_EQ(QZ_AOUT_GetMute(h, QZ_AOUT_PATH_SPDIF, &m), QZ_OK);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(QZ_AOUT_SetVolume(h, QZ_AOUT_PATH_NUM, 1), QZ_ERR_INVALID_PARAMETER);
    // A volume of 101 is refused with an error rather than clamped.
    EXPECT_EQ(QZ_AOUT_SetVolume(h, QZ_AOUT_PATH_ENV, 101), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(QZ_AOUT_Close(spdif), QZ_OK);
    // The closed handle must be refused even though the other output is still open.
    EXPECT_EQ(QZ_AOUT_SetVolume(spdif, QZ_AOUT_PATH_SPDIF, 1), QZ_ERR_INVALID_HANDLE);
    ASSERT_EQ(QZ_AOUT_Close(h), QZ_OK);
}

// A second install or uninstall answers 0 instead of stacking up, so one uninstall is enough to
// end the environment.
TEST_F(Aout, EnvironmentInstallsOnceAndUninstallsOnce) {
    QZ_U16 path = QZ_AOUT_PATH_ENV;
    // The refused null path must leave nothing installed, or the install on the next line would
    // answer 0 as well.
    EXPECT_EQ(QZ_DEMO_AOUT_InstallEnv(nullptr, 0, 0), 0u);
    ASSERT_EQ(QZ_DEMO_AOUT_InstallEnv(&path, 0, 0), 1u);
    // Capturing begins after the successful install, so the text found can only come from the
    // repeated one.
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_AOUT_InstallEnv(&path, 0, 0), 0u);
    EXPECT_NE(qztest::captured_stdout().find("Aout has been installed."), std::string::npos);
    QZ_U8 v = 0;
    // Reads through the global handle, which shows that the refused second install did not disturb
    // the first.
    ASSERT_EQ(QZ_AOUT_GetVolume(_hAoutEnv, QZ_AOUT_PATH_ENV, &v), QZ_OK);
    EXPECT_EQ(v, _u8AudDefaultVolume);
    ASSERT_EQ(QZ_DEMO_AOUT_UninstallEnv(), 1u);
    // Uninstalling resets the globals to their unset values, the invalid handle and path 255.
    EXPECT_EQ(_hAoutEnv, QZ_INVALID_HANDLE);
    EXPECT_EQ(_u8AoutEnvPath, 255);
    EXPECT_EQ(QZ_DEMO_AOUT_UninstallEnv(), 0u);
}

std::atomic<int> g_status{0};
// Counts only status events that carry the value 1; a null parameter is skipped before it would be
// read.
void on_audio(QZ_HANDLE, QZ_U32 ev, QZ_U32* param) {
    if (ev == QZ_AUDIO_EVENT_DEC_STATUS && param && *param == 1) ++g_status;
}

class Audio : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_AUDIO_InitParams_t init{};
        init.u16Size = sizeof(init);
        ASSERT_EQ(QZ_AUDIO_Init(&init), QZ_OK);
    }
    void TearDown() override { QZ_AUDIO_DeInit(); }
    qztest::TempDevice dev_;
};

std::atomic<int> g_es_empty{0}, g_pcm_empty{0};
// Registration takes several events joined by OR, but each call is compared with single values, so
// the counts rely on one event per call.
void on_empty(QZ_HANDLE, QZ_U32 event, QZ_U32*) {
    if (event == QZ_AUDIO_EVENT_ES_EMPTY) ++g_es_empty;
    if (event == QZ_AUDIO_EVENT_PCM_EMPTY) ++g_pcm_empty;
}

// Feeds three packets, lets the decoder run dry, then feeds a fourth. Each dry spell must report
// each buffer empty exactly once, so the totals go from 1 to 2.
TEST_F(Audio, AnInputThatStopsComingEmptiesTheBuffersOnce) {
    QZ_AUDIO_OpenParams_t open{};
    open.u16Size = sizeof(open);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_AUDIO_Open(&open, &h), QZ_OK);
    QZ_AUDIO_CallbackParams_t cb = {QZ_AUDIO_EVENT_ES_EMPTY | QZ_AUDIO_EVENT_PCM_EMPTY, on_empty, 0};
    ASSERT_EQ(QZ_AUDIO_RegisterCallback(h, &cb), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Start(h, E_QZ_AUDIO_CODEC_AC3), QZ_OK);
    // Cleared after Start and just before the first packet, so that only events from this feed
    // count.
    g_es_empty = g_pcm_empty = 0;
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 0x354, 0x1FFF);
    for (size_t i = 0; i < 3; ++i)
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, d.pes[i].data(), d.pes[i].size());
    qztest::wait_until([&] { return g_pcm_empty != 0; });
    // Extra time after the first report, so that a wrongly repeated one would raise a count to 2
    // before the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(g_es_empty.load(), 1);
    EXPECT_EQ(g_pcm_empty.load(), 1);
    // Dry and told: the watch sleeps until data comes again, which begins a new spell.
    long now = qztest::settled_thread_wakeups("qz-audio-dry");
    ASSERT_GE(now, 0) << "no dry watch";
    // A watch that polled every 100 ms, for example, would add about ten wakeups in this second;
    // the difference from the settled count must be 0.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(0, qztest::thread_wakeups("qz-audio-dry") - now) << "woke while dry";
    qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, d.pes[3].data(), d.pes[3].size());
    // Waits at most 500 times 10 ms, about five seconds, so a missing event fails the checks below
    // instead of hanging the test.
    for (int i = 0; i < 500 && g_pcm_empty < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_es_empty.load(), 2);
    EXPECT_EQ(g_pcm_empty.load(), 2);
    ASSERT_EQ(QZ_AUDIO_UnRegisterCallback(h, QZ_AUDIO_EVENT_ES_EMPTY | QZ_AUDIO_EVENT_PCM_EMPTY), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Close(h), QZ_OK);
}

TEST_F(Audio, AttributesWriteExactlyTheirSizeAndFollowTheStream) {
    QZ_AUDIO_OpenParams_t open{};
    open.u16Size = sizeof(open);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_AUDIO_Open(&open, &h), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Start(h, E_QZ_AUDIO_CODEC_AC3), QZ_OK);
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 0x354, 0x1FFF);
    for (size_t i = 0; i < 4; ++i)
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, d.pes[i].data(), d.pes[i].size());
    // Each read writes its own size and not a byte more: 8 for the PTS, 1 for the pending
    // data, 4 for the others.
    struct Case {
        QZ_U32 attr;
        size_t size;
    };
    // The 16-byte buffer is filled with 0xEE before each read, and every byte from the expected
    // size on must still hold it. For attribute 3 with size 8, bytes 8 to 15 are checked; for
    // attribute 10 with size 1, bytes 1 to 15. This catches a write that is too long, not one that
    // is too short.
    for (Case c : {Case{3, 8}, Case{10, 1}, Case{4, 4}, Case{12, 4}, Case{37, 4}, Case{38, 4}, Case{43, 4}, Case{7, 4}}) {
        uint8_t buf[16];
        std::memset(buf, 0xEE, sizeof buf);
        ASSERT_EQ(QZ_AUDIO_GetAttr(h, c.attr, buf), QZ_OK) << c.attr;
        for (size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xEE) << "attribute " << c.attr << " byte " << i;
    }
    QZ_U32 v = 0;
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_COMM_FRAME_COUNT, &v), QZ_OK);
    EXPECT_GT(v, 0u);
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_SAMPLE_RATE, &v), QZ_OK);
    EXPECT_EQ(v, 48000u);
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_BIT_RATE, &v), QZ_OK);
    EXPECT_EQ(v, 64000u);
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_STATUS, &v), QZ_OK);
    EXPECT_EQ(v, 1u);
    // One byte wide to match what this attribute writes; in a QZ_U32 the other three bytes would
    // keep their old content.
    QZ_U8 pending = 0;
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_PENDING_DATA, &pending), QZ_OK);
    EXPECT_EQ(pending, 1);

    // The SIF standard round-trips; the detection reads 15 until it has found one.
    QZ_U32 sif = 5, back = 0, detected = 0;
    ASSERT_EQ(QZ_AUDIO_SetAttr(h, E_QZ_AUDIO_ATTR_SIF_STANDARD, &sif), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_SIF_STANDARD, &back), QZ_OK);
    EXPECT_EQ(back, 5u);
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_DETECTED_STANDARD, &detected), QZ_OK);
    EXPECT_EQ(detected, QZ_AUDIO_STANDARD_NONE);
    QZ_U8 go = 1;
    ASSERT_EQ(QZ_AUDIO_SetAttr(h, E_QZ_AUDIO_ATTR_START_DETECTION, &go), QZ_OK);
    // The condition itself refreshes detected on each poll, so the check after the wait sees the
    // last value read. The expected answer is 5, the standard set above.
    qztest::wait_until([&] {
        return QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_DETECTED_STANDARD, &detected) == QZ_OK &&
               detected != QZ_AUDIO_STANDARD_NONE;
    });
    EXPECT_EQ(detected, 5u);

    // Corrupt data is counted as a decode error, not taken as sound.
    std::vector<uint8_t> bad = d.pes[5];
    // The first 20 bytes stay, so the packet still begins like a real PES packet. The rest becomes
    // i * 7 cut to a byte: 140 at index 20, and 259 - 256 = 3 at index 37.
    for (size_t i = 20; i < bad.size(); ++i) bad[i] = static_cast<uint8_t>(i * 7);
    // (The first delivery may still complete the frame the parser held back.)
    qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, bad.data(), bad.size());
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_FRAME_COUNT, &v), QZ_OK);
    QZ_U32 before = v;
    qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, bad.data(), bad.size());
    ASSERT_EQ(QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_FRAME_COUNT, &v), QZ_OK);
    EXPECT_EQ(v, before);
    ASSERT_EQ(QZ_AUDIO_Close(h), QZ_OK);
}

// libavcodec's own complaints about bad bytes are model messages: on standard output under
// the module's name, and only from the audio module's WARN level on; never on standard error.
TEST_F(Audio, FfmpegComplaintsFollowTheModuleLevel) {
    QZ_AUDIO_OpenParams_t open{};
    open.u16Size = sizeof(open);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_AUDIO_Open(&open, &h), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Start(h, E_QZ_AUDIO_CODEC_LPCM), QZ_OK);
    // An LPCM packet of two bytes, shorter than its own header.
    const std::vector<uint8_t> tiny = {0, 0, 1, 0xBD, 0, 5, 0x80, 0, 0, 0x12, 0x34};
    const std::string complaint = "PCM packet too small";
    // Delivers the packet once with both output streams captured and returns them as (stdout,
    // stderr). The packet's length field of 5 covers three header bytes and the two payload bytes.
    auto deliver = [&] {
        qztest::capture_stdout();
        qztest::capture_stderr();
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, tiny.data(), tiny.size());
        std::string err = qztest::captured_stderr();
        std::string out = qztest::captured_stdout();
        return std::make_pair(out, err);
    };
    auto [out, err] = deliver();
    EXPECT_EQ(out.find(complaint), std::string::npos) << "shown at the default level:\n" << out;
    EXPECT_EQ(err.find(complaint), std::string::npos) << err;

    ASSERT_EQ(QZ_AUDIO_SetDebug(QZ_DBG_CMD_SET_LEVEL, QZ_DBG_LEVEL_WARN), QZ_OK);
    // The level is read again within a second: deliver until the line shows, for a while.
    bool shown = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shown && std::chrono::steady_clock::now() < until) {
        std::tie(out, err) = deliver();
        EXPECT_EQ(err.find(complaint), std::string::npos) << err;
        // Only the fixed part of the prefix is searched for, since libavcodec prints a changing
        // address after the @.
        shown = out.find("[AUDIO] [pcm_bluray @ ") != std::string::npos && out.find(complaint) != std::string::npos;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << out;
    // Sets the level down again so that WARN messages do not carry on past this test.
    ASSERT_EQ(QZ_AUDIO_SetDebug(QZ_DBG_CMD_SET_LEVEL, QZ_DBG_LEVEL_ERR), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Close(h), QZ_OK);
}

// Plays the whole PID through one decoder instance reached by several handles, then closes them
// one by one.
TEST_F(Audio, DecodesTheBroadcastsAc3AndReportsItOnce) {
    QZ_AUDIO_OpenParams_t open{};
    open.u16Size = sizeof(open);
    QZ_HANDLE opened = QZ_INVALID_HANDLE, got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    // The start sequence of the environment: open, get, strong duplicate, close the got handle.
    ASSERT_EQ(QZ_AUDIO_Open(&open, &opened), QZ_OK);
    EXPECT_EQ(QZ_AUDIO_Open(&open, &got), QZ_ERR_BUSY);
    ASSERT_EQ(QZ_AUDIO_GetHandle(0, 0, &got), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_DupHandle(got, 1, &dup), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Close(got), QZ_OK);
    QZ_AUDIO_CallbackParams_t cb = {QZ_AUDIO_EVENT_DEC_STATUS, on_audio, 0};
    ASSERT_EQ(QZ_AUDIO_RegisterCallback(dup, &cb), QZ_OK);
    // No input is connected, as the packets come from deliver_pes; the call must still accept the
    // invalid handle.
    ASSERT_EQ(QZ_AUDIO_ConnectInput(dup, QZ_INVALID_HANDLE), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Start(dup, E_QZ_AUDIO_CODEC_AC3), QZ_OK);
    g_status = 0;
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 0x354, 0x1FFF);
    ASSERT_GT(d.pes.size(), 5u);
    // The attributes are read right after this loop without waiting, so the test relies on the
    // frames being decoded by the time deliver_pes returns.
    for (auto& p : d.pes) qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, p.data(), p.size());
    QZ_U32 frames = 0, rate = 0, ch = 0;
    QZ_U64 pts = 0;
    // Read through the first handle while the others go through the duplicate, which shows that
    // both reach the same instance.
    ASSERT_EQ(QZ_AUDIO_GetAttr(opened, E_QZ_AUDIO_ATTR_FRAME_COUNT, &frames), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_GetAttr(dup, E_QZ_AUDIO_ATTR_SAMPLE_RATE, &rate), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_GetAttr(dup, E_QZ_AUDIO_ATTR_CHANNELS, &ch), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_GetAttr(dup, E_QZ_AUDIO_ATTR_CURRENT_PTS, &pts), QZ_OK);
    // ffprobe: AC-3, 48 kHz, one channel; 4 s of 1536-sample frames is 125 frames.
    EXPECT_GE(frames, 120u);
    EXPECT_LE(frames, 130u);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(ch, 1u);
    EXPECT_NE(pts, 0u);
    qztest::wait_until([&] { return g_status != 0; });
    // Leaves time for a second report to arrive: over a hundred frames were decoded, yet the
    // status may be told only once.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_status, 1);
    // The instance lives on the duplicate until its last handle goes.
    ASSERT_EQ(QZ_AUDIO_Close(opened), QZ_OK);
    EXPECT_EQ(QZ_AUDIO_Stop(dup), QZ_OK);
    ASSERT_EQ(QZ_AUDIO_Close(dup), QZ_OK);
    EXPECT_NE(QZ_AUDIO_GetHandle(0, 0, &got), QZ_OK);
    // A repeated Init counts and answers 0: the sync start relies on it.
    QZ_AUDIO_InitParams_t init{};
    EXPECT_EQ(QZ_AUDIO_Init(&init), QZ_OK);
    // Balances the repeated Init only; TearDown's DeInit answers the one from SetUp.
    EXPECT_EQ(QZ_AUDIO_DeInit(), QZ_OK);
}

// For these environments Start must return 0 and print nothing.
TEST_F(Audio, StartIsRefusedSilentlyInEnvironmentsThatPlayElsewhere) {
    for (const char* env : {"AD", "MM", "ATV", "KTV"}) {
        _eAudEnv = _QZ_DEMO_AUDIO_GetEnvId(env);
        qztest::capture_stdout();
        EXPECT_EQ(QZ_DEMO_AUDIO_Start(0, 0x100, 2), 0u) << env;
        EXPECT_EQ(qztest::captured_stdout(), "") << env;
    }
    // An unknown name gives -1, the same value the tests leave in _eAudEnv.
    EXPECT_EQ(_QZ_DEMO_AUDIO_GetEnvId("dtv"), -1);  // exact, case-sensitive
    _eAudEnv = -1;
}

// A PID has 13 bits, so the filter must get 0x2100 & 0x1FFF = 0x0100, while GetPidInfo still
// returns the full 0x2100.
TEST_F(Audio, DtvStartMasksThePidForTheFilterAndKeepsItWhole) {
    QZ_DMX_InitParams_t dinit{};
    dinit.u16Size = sizeof(dinit);
    // The fixture starts only the audio module, and the DTV install below also needs a demux
    // filter.
    ASSERT_EQ(QZ_DMX_Init(&dinit), QZ_OK);
    ASSERT_EQ(QZ_DEMO_AUDIO_InstallEnv(0, 0x2100, 2, "DTV"), 1u);
    QZ_U16 pid = 0;
    ASSERT_EQ(QZ_DMX_GetPid(_hAudDmxFilter, &pid), QZ_OK);
    EXPECT_EQ(pid, 0x0100);
    QZ_U16 stored = 0;
    QZ_U32 codec = 0;
    ASSERT_EQ(QZ_DEMO_AUDIO_GetPidInfo(&stored, &codec), 1u);
    EXPECT_EQ(stored, 0x2100);
    EXPECT_EQ(codec, 2u);
    ASSERT_EQ(QZ_DEMO_AUDIO_UninstallEnv(0), 1u);
    // Uninstalling must reset the filter, the path handle and the duplicate alike, so that no
    // global keeps a closed handle.
    EXPECT_EQ(_hAudDmxFilter, QZ_INVALID_HANDLE);
    EXPECT_EQ(_hAudPath[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(hAudDup, QZ_INVALID_HANDLE);
    // A second stop finds nothing and says so.
    EXPECT_EQ(QZ_DEMO_AUDIO_Stop(0), 0u);
    QZ_DMX_DeInit();
    _eAudEnv = -1;
}

}  // namespace
