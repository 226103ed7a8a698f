// The audio road typed at the console and run from a script: the DTV environment plays PID
// 852, the output settings and audio description run, the consoles open their handles, and
// a capture of source 10 writes 3.2 s of the programme's sound into "cap.PCM".
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;
using qztest::run_console;
using qztest::verdicts;

// Runs the console with the device folder as working directory, where "cap.PCM" lands.
qztest::ProgramResult run_in(const qztest::TempDevice& dev, const std::string& input, int timeout_ms = 60000) {
    char old[4096];
    EXPECT_NE(getcwd(old, sizeof old), nullptr);
    EXPECT_EQ(chdir(dev.dir().c_str()), 0);
    auto r = run_console(dev, input, timeout_ms);
    EXPECT_EQ(chdir(old), 0);
    return r;
}

std::vector<int16_t> pcm_of(const std::string& bytes) {
    std::vector<int16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

// Rising zero crossings per second of the left channel.
double pitch(const std::vector<int16_t>& pcm) {
    size_t n = 0;
    for (size_t i = 2; i < pcm.size(); i += 2) n += pcm[i - 2] < 0 && pcm[i] >= 0;
    return double(n) / (double(pcm.size() / 2) / 48000.0);
}

const std::vector<std::string> kRoad = {
    "QZ_AUDIO_InstallEnv DTV DVBC 786000 64 6875",
    "QZ_AUDIO_Start 0 852 2",
    "QZ_AUDIO_SetVol 11 50",
    "QZ_AUDIO_SetGEQ 1 2 3 4 5",
    "QZ_DEMO_SCRIPT_AUDIO_Open 0 0 0 1",
    "QZ_DEMO_SCRIPT_AUDIO_SetDemoDebugLevel 4",
    "QZ_DEMO_SCRIPT_AUDIO_GetAttr 0 0 3",
    "QZ_DEMO_SCRIPT_AOUT_Open 11 0 1",
    "QZ_DEMO_SCRIPT_AOUT_Open 3 0 1",
    "QZ_DEMO_SCRIPT_AOUT_SetHdmiArcCapability 0 3 2 1 2 3 4",
    "QZ_DEMO_SCRIPT_AUDIO_SetDemoDebugLevel 1",
    "QZ_DEMO_SCRIPT_ACAP_Init",
    "QZ_DEMO_SCRIPT_ACAP_Open",
    "QZ_DEMO_SCRIPT_ACAP_SetAttr 0 10",
    "QZ_DEMO_SCRIPT_ACAP_Start",
    "QZ_DEMO_SCRIPT_ACAP_Read 50 0",
    "QZ_DEMO_SCRIPT_ACAP_Stop",
    "QZ_DEMO_SCRIPT_ACAP_Close",
    "QZ_DEMO_SCRIPT_ACAP_DeInit",
    "QZ_AUDIO_ADStart 822 2",
    "QZ_AUDIO_ADEnable 1",
    "QZ_AUDIO_ADStop",
    "QZ_DEMO_SCRIPT_AOUT_Close 0 3",
    "QZ_DEMO_SCRIPT_AUDIO_Close 1 0",
    "QZ_AUDIO_Stop 0",
    "QZ_AUDIO_UninstallEnv DTV",
};

class AudioRoad : public testing::TestWithParam<bool> {};

TEST_P(AudioRoad, PlaysTunesCapturesAndTakesItDown) {
    qztest::TempDevice dev;
    std::string input = joined(kRoad);
    if (GetParam()) {
        const std::string path = dev.dir() + "/audio.script";
        ASSERT_TRUE(qztest::write_file(path, input));
        // The refused output open asks how to go on: ignore it.
        input = "runscript " + path + "\nI\n";
    }
    auto r = run_in(dev, input);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string& out = r.out;
    std::vector<std::string> v = verdicts(out);
    for (const char* want : {"qz_demo_audio QZ_ModuleTest_AUDIO_InstallEnv pass", "qz_demo_audio QZ_DEMO_AUDIO_Start pass",
                             "qz_demo_audio QZ_DEMO_AUDIO_AD_Start pass", "qz_demo_audio QZ_DEMO_AUDIO_ADEnable pass",
                             "qz_demo_audio QZ_DEMO_AUDIO_AD_Stop pass", "qz_demo_audio QZ_DEMO_AUDIO_Stop pass",
                             "qz_demo_audio QZ_ModuleTest_AUDIO_UninstallEnv pass"})
        EXPECT_NE(std::find(v.begin(), v.end(), want), v.end()) << want << "\n" << out;
    // Only the output open of path 11 fails: the console's table has 11 slots.
    EXPECT_EQ(count(out, "auto test fail"), 1u) << out;
    EXPECT_EQ(count(out, "[QZ_DEMO_SCRIPT_AOUT_Open]auto test fail"), 1u) << out;
    // The got handle of the playing decoder reads its time stamp; the ARC record goes out.
    EXPECT_NE(out.find("<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_AUDIO_GetAttr"), std::string::npos) << out;
    EXPECT_NE(out.find("<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_AOUT_SetHdmiArcCapability"), std::string::npos) << out;
    EXPECT_EQ(count(out, "QZ_ACAP_Read OK!!!!!!!"), 50u);

    std::string cap = qztest::read_file(dev.dir() + "/cap.PCM");
    ASSERT_EQ(cap.size(), 50u * 12288u);  // 3.2 s of 48 kHz 16-bit stereo
    auto pcm = pcm_of(cap);
    size_t loud = 0;
    for (int16_t s : pcm) loud += std::abs(s) > 1000;
    EXPECT_GT(loud, pcm.size() / 3) << "the capture is mostly silence";
    EXPECT_NEAR(pitch(pcm), 440.0, 15.0);  // the first programme's tone
}

INSTANTIATE_TEST_SUITE_P(TypedOrScripted, AudioRoad, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Script" : "Typed"; });

TEST(AudioCaptureConsole, RefusalsTheCountCapAndAMonitorThatEndsBeforeTheClose) {
    qztest::TempDevice dev;
    dev.enable_trace();
    auto r = run_in(dev, joined({
                             "QZ_DEMO_SCRIPT_ACAP_Read 1 0",  // no capture file yet
                             "QZ_DEMO_SCRIPT_ACAP_Init",
                             "QZ_DEMO_SCRIPT_ACAP_Open",
                             "QZ_DEMO_SCRIPT_ACAP_SetAttr 2 10",
                             "QZ_DEMO_SCRIPT_ACAP_SetAttr 0 35",
                             "QZ_DEMO_SCRIPT_ACAP_SetAttr 1 33",  // the console admits sources below 34
                             "QZ_DEMO_SCRIPT_ACAP_Read 20000 0",  // not started: every read refused
                             "QZ_DEMO_SCRIPT_ACAP_Start",
                             "QZ_DEMO_SCRIPT_ACAP_Read 0 1",
                             "QZ_DEMO_SCRIPT_ACAP_Read 0 1",
                             "Sleep 1",
                             "QZ_DEMO_SCRIPT_ACAP_Stop",
                             "QZ_DEMO_ACAPTEST",  // refused: the console's capture file is open
                             "QZ_DEMO_SCRIPT_ACAP_Close",
                         }),
                     120000);
    ASSERT_FALSE(r.timed_out) << r.out.substr(0, 4000);
    const std::string& out = r.out;
    EXPECT_NE(out.find("no capture file"), std::string::npos);
    EXPECT_NE(out.find("QZ_ACAP_SetAttr Fail,eAudioDeviceType error 2"), std::string::npos);
    EXPECT_NE(out.find("10000 times is better."), std::string::npos);
    EXPECT_NE(out.find("the read monitor is already running"), std::string::npos);

    size_t reads = 0, set_attr = 0, after_close = 0, ok_after_start = 0;
    bool closed = false, started = false;
    for (const std::string& l : dev.trace_lines()) {
        if (l.find("QZ_ACAP_SetAttr(") != std::string::npos) ++set_attr;
        if (l.find("QZ_ACAP_Start(") != std::string::npos) started = true;
        if (l.find("QZ_ACAP_Close(") != std::string::npos) closed = true;
        if (l.find("QZ_ACAP_Read(") == std::string::npos) continue;
        ++reads;
        if (closed) ++after_close;
        if (started && l.find(" = 0") != std::string::npos) ++ok_after_start;
    }
    EXPECT_EQ(set_attr, 1u);  // device 2 and source 35 never reached the library
    EXPECT_GE(reads, 10000u);
    EXPECT_GT(ok_after_start, 5u);  // the monitor read while the capture ran
    EXPECT_EQ(after_close, 0u);
    // Every read that gave data is in the file, and nothing else.
    EXPECT_EQ(qztest::read_file(dev.dir() + "/cap.PCM").size() % 12288u, 0u);
    EXPECT_NE(out.find("cap.PCM is open by the console capture"), std::string::npos);
}

}  // namespace
