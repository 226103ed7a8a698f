// The DTV zapping demo over the device model: its tables, the zapping statistics, the remote
// keys and the scan-info reader on their own; then the engine's zaps, the retune rule and the
// frozen last frame in a temporary device.
#include <dirent.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "dtv/qz_demo_dtv.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_display.h"
#include "qztest.h"

namespace {

TEST(DtvTables, CodecsAndDisplaySizes) {
    struct V {
        QZ_U8 type;
        QZ_U32 codec;
    } video[] = {{0x1B, 11}, {0x24, 16}, {0x42, 12}, {0x02, 1}, {0x00, 1}};
    for (auto v : video) EXPECT_EQ(v.codec, _DtvVideoCodecOf(v.type)) << int(v.type);

    struct A {
        QZ_U32 count;
        QZ_U8 type;
        QZ_U32 codec;
    } audio[] = {{0, 0x81, 0}, {1, 0x81, 2}, {1, 0x87, 3}, {1, 0x11, 4}, {1, 0x0F, 4}, {1, 0x03, 0}};
    for (auto a : audio) {
        QZ_DEMO_DMX_ProgInfo_t p{};
        p.u32AudioCount = a.count;
        p.astAudio[0].u8StreamType = a.type;
        EXPECT_EQ(a.codec, _DtvAudioCodecOf(&p)) << a.count << " " << int(a.type);
    }

    struct D {
        QZ_U32 timing;
        QZ_U16 w, h;
    } sizes[] = {{0, 720, 240}, {1, 720, 480}, {2, 720, 288}, {3, 720, 576},  {4, 1280, 720},
                 {5, 1280, 720}, {6, 1920, 540}, {7, 1920, 540}, {25, 1920, 540}, {16, 3840, 2160},
                 {9, 1920, 1080}, {8, 1920, 1080}};
    for (auto d : sizes) {
        QZ_U16 w = 0, h = 0;
        _DtvDisplaySizeOf(d.timing, &w, &h);
        EXPECT_EQ(d.w, w) << d.timing;
        EXPECT_EQ(d.h, h) << d.timing;
    }
}

TEST(DtvTables, SyncModeAboveSixIsRefusedWithoutTheApi) {
    qztest::TempDevice dev;
    std::string trace = dev.enable_trace();
    QZ_DEMO_DTV_ProgEntry_t e{};
    EXPECT_EQ(0, QZ_DEMO_DTV_SetSyncMode(&e, 7));
    EXPECT_EQ(0, QZ_DEMO_DTV_SetSyncMode(&e, 0xFFFFFFFFu));
    for (const auto& l : dev.trace_lines()) EXPECT_EQ(std::string::npos, l.find("SYNC")) << l;
}

TEST(DtvTables, MemoryUnitConversion) {
    struct C {
        QZ_U32 pa, want;
    } cases[] = {
        {0x1000, 0x1000},          // at the unit-0 CPU offset: not converted
        {0x1800, 0x1800 + 0x100},  // inside unit 0
        {0x9000, 0x9000 + 0x40},   // above the unit-1 CPU offset
    };
    for (auto c : cases) EXPECT_EQ(c.want, _DtvMifConvert(c.pa, 0x1000, 0x1100, 0x8000, 0x8040)) << std::hex << c.pa;
    EXPECT_EQ(0x1234u, _DtvMifConvert(0x1234, 0, 0, 0, 0));
}

void set_points(QZ_U32 stop, QZ_U32 locked, QZ_U32 start, QZ_U32 info, QZ_U32 first, QZ_U32 on) {
    const QZ_U32 p[DTV_TP_NUM] = {stop, locked, start, info, first, on};
    _DtvSetTimePoints(p);
}

TEST(DtvStatistics, OneZapAfterResetAndAMissingPoint) {
    _ResetZappingTimeResult();
    for (QZ_U32 m : _stZappingTime.au32Min) EXPECT_EQ(0xFFFFFFFFu, m);
    set_points(60, 90, 110, 300, 300, 320);
    qztest::capture_stdout();
    ASSERT_EQ(1, _PrintZappingTimeResult());
    std::string out = qztest::captured_stdout();
    EXPECT_NE(std::string::npos, out.find("Average time of zapping 1 times"));
    const QZ_U32 want[7] = {60, 30, 20, 190, 190, 210, 320};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(want[i], _stZappingTime.au32Avg[i]) << i;
        EXPECT_EQ(want[i], _stZappingTime.au32Min[i]) << i;
        EXPECT_EQ(want[i], _stZappingTime.au32Max[i]) << i;
    }
    EXPECT_NE(std::string::npos, out.find(" 320[ 320~ 320] ms, zapping start --> zapping done"));

    // No video on: reported incomplete, the statistics stay as they were.
    set_points(60, 90, 110, 300, 300, 0);
    qztest::capture_stdout();
    EXPECT_EQ(0, _PrintZappingTimeResult());
    EXPECT_NE(std::string::npos, qztest::captured_stdout().find("incomplete"));
    EXPECT_EQ(1u, _stZappingTime.u32Count);
    EXPECT_EQ(320u, _stZappingTime.au32Max[6]);

    set_points(50, 80, 100, 500, 500, 520);
    qztest::capture_stdout();
    ASSERT_EQ(1, _PrintZappingTimeResult());
    qztest::captured_stdout();
    EXPECT_EQ(2u, _stZappingTime.u32Count);
    EXPECT_EQ(420u, _stZappingTime.au32Avg[6]);
    EXPECT_EQ(320u, _stZappingTime.au32Min[6]);
    EXPECT_EQ(520u, _stZappingTime.au32Max[6]);
}

// The display information may come after the video on that ended the caller's wait: a point
// still missing is waited for within the zap's deadline, and the zap counts once it is in.
TEST(DtvStatistics, APointThatComesAfterVideoOnIsWaitedFor) {
    _ResetZappingTimeResult();
    const QZ_U32 late[DTV_TP_NUM] = {60, 90, 110, 0, 300, 320}, all[DTV_TP_NUM] = {60, 90, 110, 340, 300, 320};
    _DtvSetTimePoints(late, 20000);
    std::thread callback([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _DtvSetTimePoints(all, 20000);
    });
    qztest::capture_stdout();
    QZ_S32 r = _PrintZappingTimeResult();
    std::string out = qztest::captured_stdout();
    callback.join();
    EXPECT_EQ(1, r) << out;
    EXPECT_EQ(1u, _stZappingTime.u32Count);
    EXPECT_EQ(230u, _stZappingTime.au32Avg[3]) << "new prog start --> disp info change";
    // A zap that is over waits for nothing.
    _DtvSetTimePoints(late);
    qztest::capture_stdout();
    EXPECT_EQ(0, _PrintZappingTimeResult());
    EXPECT_NE(std::string::npos, qztest::captured_stdout().find("time point 4 missing"));
    EXPECT_EQ(1u, _stZappingTime.u32Count);
}

TEST(DtvCallbacks, MonitorCallWithBothBitsHandlesOnlyTheDisplayChange) {
    _bDtvVideoOn = 0;
    _hDtvVideo = QZ_INVALID_HANDLE;  // the picture size cannot be read: six tries, then 0
    qztest::capture_stdout();
    EXPECT_EQ(0u, _DtvVMonCallback(QZ_INVALID_HANDLE, 0x5, nullptr));
    std::string out = qztest::captured_stdout();
    EXPECT_NE(std::string::npos, out.find("DISPLAY_INFORMATION_CHANGE"));
    EXPECT_EQ(std::string::npos, out.find("VIDEO_ON"));
    EXPECT_EQ(0, _bDtvVideoOn.load());
}

TEST(DtvRemote, KeysOverTheProgramTable) {
    struct Case {
        QZ_U32 total, current;
        std::vector<QZ_U16> keys;
        QZ_U32 selection;
        bool two_key;
    } cases[] = {
        {5, 5, {KEY_UP}, 1, false},
        {5, 1, {KEY_DOWN}, 5, false},
        {5, 3, {KEY_UP}, 4, false},
        {5, 3, {KEY_DOWN}, 2, false},
        {12, 1, {KEY_F1, KEY_1, KEY_2}, 12, false},
        {12, 4, {KEY_F1, KEY_0, KEY_0}, 0, false},  // 0 plays nothing
        {12, 4, {KEY_0}, 1, false},
        {12, 4, {KEY_7}, 7, false},
        {12, 4, {KEY_F1, KEY_F1, KEY_3}, 3, false},
        {12, 4, {KEY_F1, KEY_2, KEY_F1}, 4, false},  // the pending digit stays, one-key mode again
        {12, 4, {KEY_A}, 4, false},
    };
    for (const auto& c : cases) {
        g_u32TotalProgNum = c.total;
        _u32DtvCurProgIdx = c.current;
        DtvRemoteState st = {c.current, c.current, false, false, 0};
        qztest::capture_stdout();
        for (QZ_U16 k : c.keys) EXPECT_TRUE(_DtvRemoteKey(&st, k));
        qztest::captured_stdout();
        EXPECT_EQ(c.selection, st.u32Selection) << c.total << "/" << c.current << " keys " << c.keys.size();
        EXPECT_EQ(c.two_key, st.bTwoKey);
    }
    DtvRemoteState st = {2, 1, false, false, 0};
    qztest::capture_stdout();
    EXPECT_TRUE(_DtvRemoteKey(&st, KEY_CHANNEL));
    EXPECT_FALSE(_DtvRemoteKey(&st, KEY_BACK));
    qztest::captured_stdout();
    EXPECT_EQ(1u, st.u32Selection);
    g_u32TotalProgNum = 0;
}

// Standard input from a string for the readers of the demo.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& text) {
        path_ = testing::TempDir() + "dtv_stdin.txt";
        qztest::write_file(path_, text);
        saved_ = dup(0);
        EXPECT_NE(nullptr, std::freopen(path_.c_str(), "r", stdin));
    }
    ~StdinFrom() {
        dup2(saved_, 0);
        close(saved_);
        std::clearerr(stdin);
        std::remove(path_.c_str());
    }

private:
    std::string path_;
    int saved_ = -1;
};

TEST(DtvScanInfo, LinesFromStandardInput) {
    struct Case {
        std::string input;
        QZ_U32 entries;
        const char* last_freq;
        const char* closing;
    } cases[] = {
        {"\nDVBC 1 2 3\n", 0, "", "You have finished"},
        {"DTMB 586000 8\n\n", 1, "586000", "You have finished"},
        {"DVBC 786000 64 6875", 1, "786000", "You have finished"},  // end of input ends it
        {"DVBC 594000123456 64 6875\n\n", 1, "594000123", "You have finished"},
        {std::string(40, 'x') + " 594000 64 6875\n\n", 1, "", "You have finished"},
    };
    for (const auto& c : cases) {
        StdinFrom in(c.input);
        qztest::capture_stdout();
        EXPECT_EQ(1, _DtvConfigTunerScanInfo());
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(c.entries, _u32DtvScanInfoNum) << c.input;
        if (c.entries) {
            EXPECT_STREQ(c.last_freq, _astDtvScanInfo[c.entries - 1].acFreq) << c.input;
        }
        EXPECT_NE(std::string::npos, out.find(c.closing));
    }
    // The 40-character line is cut to the 29 characters of the reader's buffer, its word to 9.
    EXPECT_EQ(9u, std::strlen(_astDtvScanInfo[0].acStandard));

    std::string ten;
    for (int i = 0; i < 11; ++i) ten += "DVBC " + std::to_string(100000 + i) + " 64 6875\n";
    StdinFrom in(ten);
    qztest::capture_stdout();
    EXPECT_EQ(1, _DtvConfigTunerScanInfo());
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(10u, _u32DtvScanInfoNum);
    EXPECT_NE(std::string::npos, out.find("can noly support 10 tuner scan info items!"));
    EXPECT_STREQ("100009", _astDtvScanInfo[9].acFreq);
}

// ---------------------------------------------------------------- the engine in a device

QZ_DEMO_DTV_ProgEntry_t entry(QZ_U16 vid, QZ_U16 aud, const char* freq = "786000") {
    QZ_DEMO_DTV_ProgEntry_t e{};
    std::snprintf(e.stTunerParam.acStandard, 10, "DVBC");
    std::snprintf(e.stTunerParam.acFreq, 10, "%s", freq);
    std::snprintf(e.stTunerParam.acParam1, 10, "64");
    std::snprintf(e.stTunerParam.acParam2, 10, "6875");
    e.stProgInfo.u16VideoPid = vid;
    e.stProgInfo.u16PcrPid = vid;
    e.stProgInfo.u8VideoStreamType = 0x1B;
    e.stProgInfo.u32AudioCount = aud ? 1 : 0;
    e.stProgInfo.astAudio[0].u16Pid = aud;
    e.stProgInfo.astAudio[0].u8StreamType = 0x81;
    return e;
}

int count_threads() {
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    while (auto* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

std::size_t count_lines(const std::vector<std::string>& lines, const std::string& needle, std::size_t from = 0) {
    std::size_t n = 0;
    for (std::size_t i = from; i < lines.size(); ++i) n += lines[i].find(needle) != std::string::npos;
    return n;
}

// The first line of the first program start (after the lock of the init).
std::size_t first_start(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("QZ_DMX_SetPid(") != std::string::npos) return i;
    return lines.size();
}

// Video on after a zap, waited for with room for a busy machine and the sanitizers (the demo's
// own wait is DTV_VIDEO_ON_WAIT_MS).
constexpr QZ_U32 kVideoOnWaitMs = 20000;

class DtvEngine : public testing::Test {
protected:
    void SetUp() override {
        trace_ = dev_.enable_trace();
        QZ_DEMO_DTV_TunerParam_t& t = param_;
        t = entry(0, 0).stTunerParam;
        argv_[0] = t.acStandard;
        argv_[1] = t.acFreq;
        argv_[2] = t.acParam1;
        argv_[3] = t.acParam2;
        _stDtvLastTunerParam = t;
        _bDtvDfbFreeze = 0;
    }
    // What a test that failed half-way left up goes down, so the next test starts afresh and
    // no worker outlives the test.
    void TearDown() override {
        _bDtvDfbFreeze = 0;
        DeInitDfbFreeze();
        QZ_DEMO_DTV_StopPlay();
        QZ_DEMO_DTV_DeInitEnv();
    }
    qztest::TempDevice dev_;
    std::string trace_;
    QZ_DEMO_DTV_TunerParam_t param_{};
    char* argv_[4] = {};
};

TEST_F(DtvEngine, SixZapsReachVideoOnAndEverythingIsTakenDown) {
    ASSERT_EQ(1, QZ_DEMO_DTV_InitEnv(argv_));
    QZ_DEMO_DTV_ProgEntry_t a = entry(851, 852), b = entry(821, 0);  // B without audio
    ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram(&a, 1));
    _ResetZappingTimeResult();
    for (int i = 1; i <= 6; ++i) {
        ASSERT_EQ(1, QZ_DEMO_DTV_StopPlay()) << i;
        ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram((i & 1) ? &b : &a, 1)) << i;
        ASSERT_EQ(1, _DtvWaitVideoOn(kVideoOnWaitMs)) << "zap " << i;
        // Waits for the points that come after the video on (the display information).
        EXPECT_EQ(1, _PrintZappingTimeResult()) << i;
    }
    EXPECT_EQ(6u, _stZappingTime.u32Count);
    EXPECT_LT(_stZappingTime.au32Avg[6], DTV_ZAP_LIMIT_MS);
    ASSERT_EQ(1, QZ_DEMO_DTV_StopPlay());
    ASSERT_EQ(1, QZ_DEMO_DTV_DeInitEnv());

    auto lines = dev_.trace_lines();
    // Same frequency and parameters: no retune.
    EXPECT_EQ(0u, count_lines(lines, "QZ_TUNER_Tune(", first_start(lines)));
    // The program without audio starts neither its filter on PID 0 nor the audio decoder.
    // A plays four times (two filters), B three times (the video filter only).
    EXPECT_EQ(11u, count_lines(lines, "QZ_DMX_Start("));
    EXPECT_EQ(4u, count_lines(lines, "QZ_AUDIO_Start("));
    // Every open has its close.
    for (const char* m : {"QZ_DMX_Open(", "QZ_VIDEO_Open(", "QZ_VMON_Open(", "QZ_SYNC_Open(", "QZ_AUDIO_Open(",
                          "QZ_AOUT_Open("}) {
        std::string close = std::string(m).replace(std::string(m).find("Open"), 4, "Close");
        EXPECT_EQ(count_lines(lines, m), count_lines(lines, close)) << m;
    }
}

// The statistics taken at once after the new program started, before its video is on: the
// zap is counted once its late points are in.
TEST_F(DtvEngine, AZapPrintedBeforeItsVideoOnCountsOnceItsPointsAreIn) {
    dev_.patch_board({{"vmon", {{"video_on_delay_ms", 300}}}});
    ASSERT_EQ(1, QZ_DEMO_DTV_InitEnv(argv_));
    QZ_DEMO_DTV_ProgEntry_t a = entry(851, 852), b = entry(821, 822);
    ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram(&a, 1));
    ASSERT_EQ(1, _DtvWaitVideoOn(kVideoOnWaitMs));
    _ResetZappingTimeResult();
    ASSERT_EQ(1, QZ_DEMO_DTV_StopPlay());
    ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram(&b, 1));
    EXPECT_EQ(1, _PrintZappingTimeResult());
    EXPECT_EQ(1u, _stZappingTime.u32Count);
    EXPECT_EQ(1, _bDtvVideoOn.load());
    EXPECT_GE(_stZappingTime.au32Point[DTV_TP_VIDEO_ON], _stZappingTime.au32Point[DTV_TP_NEW_START]);
    ASSERT_EQ(1, QZ_DEMO_DTV_StopPlay());
    ASSERT_EQ(1, QZ_DEMO_DTV_DeInitEnv());
}

TEST_F(DtvEngine, AnotherFrequencyRetunesWithOnlyTheFrequencyChanged) {
    ASSERT_EQ(1, QZ_DEMO_DTV_InitEnv(argv_));
    QZ_DEMO_DTV_ProgEntry_t a = entry(851, 852), other = entry(0x100, 0x101, "594000");
    ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram(&a, 1));
    QZ_DEMO_DTV_StopPlay();
    QZ_DEMO_DTV_PlayProgram(&other, 1);
    EXPECT_STREQ("594000", _stDtvLastTunerParam.acFreq);
    QZ_DEMO_DTV_StopPlay();
    ASSERT_EQ(1, QZ_DEMO_DTV_DeInitEnv());
    auto lines = dev_.trace_lines();
    std::size_t tps = 0, tune = 0;
    for (std::size_t i = first_start(lines); i < lines.size(); ++i) {
        if (lines[i].find("QZ_TUNER_GetTpsInfo(") != std::string::npos) tps = i;
        if (lines[i].find("QZ_TUNER_Tune(") != std::string::npos) tune = i;
    }
    ASSERT_GT(tune, 0u);
    EXPECT_LT(tps, tune) << "the parameters are read back before the tune";
    EXPECT_NE(std::string::npos, lines[tune].find("594000")) << lines[tune];
    EXPECT_EQ(1u, count_lines(lines, "QZ_TUNER_Tune(", first_start(lines)));
}

TEST_F(DtvEngine, FrozenFrameZapsAndOneFreezeThread) {
    if (qztest::under_emulator()) GTEST_SKIP() << "DirectFB has no main interface under the emulator";
    ASSERT_EQ(1, QZ_DEMO_DTV_InitEnv(argv_));
    QZ_DEMO_DTV_ProgEntry_t a = entry(851, 852), b = entry(821, 822);
    ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram(&a, 1));
    ASSERT_EQ(1, _DtvWaitVideoOn(kVideoOnWaitMs));
    // On, off and on again, and on once more while on: one freeze thread.
    ASSERT_EQ(1, InitDfbFreeze());
    int once = count_threads();
    ASSERT_EQ(1, DeInitDfbFreeze());
    ASSERT_EQ(1, InitDfbFreeze());
    EXPECT_EQ(1, InitDfbFreeze());
    EXPECT_EQ(once, count_threads());
    _bDtvDfbFreeze = 1;
    std::string out;
    {
        // Read as it comes: the freeze thread is idle a moment before it prints its last line.
        qztest::StdoutPipe pipe;
        ASSERT_EQ(1, QZ_DEMO_DTV_StopPlay());
        ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram(&b, 1));
        ASSERT_EQ(1, _DtvWaitVideoOn(kVideoOnWaitMs));
        EXPECT_TRUE(pipe.wait_count("[DFB Event] freeze done", 1));
        // The instrumented capture engine may miss the demo's 2 s wait for the frame on a busy
        // machine; the zap then mutes, as it does for a capture that never ends (below).
        if (!qztest::under_sanitizer() || pipe.text().find("wait cap done timeout!") == std::string::npos) {
            EXPECT_TRUE(pipe.wait_count("[DFB Event] unfreeze done", 1));
        }
        out = pipe.text();
    }
    EXPECT_TRUE(qztest::wait_until([&] { return _eDfbFreezeState == E_STATE_IDLE; }));
    if (!qztest::under_sanitizer() || out.find("wait cap done timeout!") == std::string::npos) {
        EXPECT_EQ(std::string::npos, out.find("DFB Freeze failed"));
    }
    EXPECT_EQ(1, DeInitDfbFreeze());
    _bDtvDfbFreeze = 0;
    QZ_DEMO_DTV_StopPlay();
    ASSERT_EQ(1, QZ_DEMO_DTV_DeInitEnv());
}

TEST_F(DtvEngine, CaptureThatNeverEndsFallsBackToBlankMuting) {
    if (qztest::under_emulator()) GTEST_SKIP() << "DirectFB has no main interface under the emulator";
    dev_.patch_board({{"cap", {{"capture_delay_ms", 2500}}}});
    ASSERT_EQ(1, QZ_DEMO_DTV_InitEnv(argv_));
    QZ_DEMO_DTV_ProgEntry_t a = entry(851, 852), b = entry(821, 822);
    ASSERT_EQ(1, QZ_DEMO_DTV_PlayProgram(&a, 1));
    ASSERT_EQ(1, _DtvWaitVideoOn(kVideoOnWaitMs));
    ASSERT_EQ(1, InitDfbFreeze());
    _bDtvDfbFreeze = 1;
    std::string out;
    {
        qztest::StdoutPipe pipe;
        QZ_DEMO_DTV_StopPlay();
        QZ_DEMO_DTV_PlayProgram(&b, 1);
        EXPECT_EQ(1, _DtvWaitVideoOn(kVideoOnWaitMs));
        EXPECT_TRUE(pipe.wait_count("[DFB Event] freeze done", 1));
        out = pipe.text();
    }
    EXPECT_NE(std::string::npos, out.find("wait cap done timeout!"));
    EXPECT_NE(std::string::npos, out.find("DFB Freeze failed,change to mute..."));
    EXPECT_TRUE(qztest::wait_until([&] { return _eDfbFreezeState == E_STATE_IDLE; }));
    EXPECT_EQ(1, DeInitDfbFreeze());
    _bDtvDfbFreeze = 0;
    QZ_DEMO_DTV_StopPlay();
    ASSERT_EQ(1, QZ_DEMO_DTV_DeInitEnv());
}

}  // namespace

