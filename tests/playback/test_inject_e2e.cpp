// The injection plays typed at the console on the default device: the environment comes up,
// each of the four ways plays its auto-test file into the window's decoder (the picture size
// and rate ffprobe reports), the end of the stream comes back as the player's events for the
// kinds the file carries, every play stops by itself, and the environment goes down. A script makes a play
// by hand on the player console.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "console_run.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;
using qztest::run_console;

struct Play {
    const char* name;
    const char* play;  // with %F for the file
    const char* file;  // below root/
    bool video, audio;
    const char* mode;  // the dispatcher's line when the play stops by itself, or ""
};

void PrintTo(const Play& p, std::ostream* os) { *os << p.name; }

std::string with_file(std::string line, const std::string& file) { return line.replace(line.find("%F"), 2, file); }

// The picture of the injection streams, as ffprobe has it.
testing::AssertionResult picture_line(std::string* line) {
    nlohmann::json doc;
    testing::AssertionResult read = qztest::read_fixture(qztest::source_dir() + "/tests/playback/fixtures/inject_streams.json", &doc);
    if (!read) return read;
    const auto& s = doc["8185.ts"];
    const std::string rate = s["frame_rate"].get<std::string>();  // "25/1"
    const int fps = std::stoi(rate.substr(0, rate.find('/'))) * 1000 / std::stoi(rate.substr(rate.find('/') + 1));
    *line = "Video: (Width, Height, FrameRate, Interlace) = (" + std::to_string(s["width"].get<int>()) + ", " +
            std::to_string(s["height"].get<int>()) + ", " + std::to_string(fps) + ", 0)";
    return testing::AssertionSuccess();
}

class InjectPlay : public testing::TestWithParam<Play> {};

TEST_P(InjectPlay, PlaysItsFileIntoTheWindowAndHearsTheEnd) {
    const Play& p = GetParam();
    std::string picture;
    if (p.video) {
        ASSERT_TRUE(picture_line(&picture));
    }
    qztest::TempDevice dev;
    const std::string file = dev.root(p.file);
    // The file is 3 s long: the picture is read during the play, and the end has come by 6 s.
    std::vector<std::string> lines = {"QZ_INJECT_Install 0 0 0 0", with_file(p.play, file), "Sleep 1"};
    if (p.video) lines.push_back("QZ_VIDEO_GetDecInfo");
    lines.insert(lines.end(), {"Sleep 5", "QZ_INJECT_Stop", "QZ_INJECT_UnInstall"});
    const auto r = run_console(dev, joined(lines), 60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;
    EXPECT_EQ(0u, count(out, "auto test fail")) << out;
    EXPECT_EQ(0u, count(out, "Error")) << out;
    if (p.video) {
        EXPECT_EQ(1u, count(out, picture)) << out;
    }
    EXPECT_EQ(p.video ? 1u : 0u, count(out, "Callback E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE receive OK")) << out;
    EXPECT_EQ(p.audio ? 1u : 0u, count(out, "Callback E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE receive OK")) << out;
    if (*p.mode) {
        EXPECT_EQ(1u, count(out, std::string(p.mode) + "\n")) << "stopped by itself\n" << out;
    }
}

const Play kPlays[] = {
    {"Ts", "QZ_INJECT_TsPlay %F 0", "mnt/usb/sda1/test_ts.ts", true, true, "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS"},
    {"TsAVes", "QZ_INJECT_TsAVesPlay %F 0", "mnt/usb/sda1/test_ves_sw.ts", true, true,
     "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TSAVES"},
    {"Mp3", "QZ_INJECT_Mp3Play %F", "mnt/usb/sda1/test_aes.ts", false, true, "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_MP3"},
    {"Ves", "QZ_INJECT_VesPlay %F", "mnt/usb/sda1/test_ves.ts", true, false, "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_VES"},
    // An audio-only stream (LPCM) hears only its audio's end, both ways.
    {"AudioOnlyTs", "QZ_INJECT_TsPlay %F 0", "streams/lpcm_440.m2ts", false, true, "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS"},
    {"AudioOnlyTsAVes", "QZ_INJECT_TsAVesPlay %F 0", "streams/lpcm_440.m2ts", false, true,
     "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TSAVES"},
};
INSTANTIATE_TEST_SUITE_P(EveryWay, InjectPlay, testing::ValuesIn(kPlays),
                         [](const testing::TestParamInfo<Play>& i) { return std::string(i.param.name); });

// A play made by hand on the player console from a script: open, pre-parse, codec data from
// it, callback, start, a TS reader on the console's player, then everything closes.
TEST(InjectScript, AHandMadePlayOnThePlayerConsole) {
    qztest::TempDevice dev;
    const std::string file = dev.root("data/8185.ts");
    const std::vector<std::string> script = {
        "// a TS play made by hand",
        "QZ_DEMO_SCRIPT_INJPLAY_Init",
        "QZ_DEMO_SCRIPT_INJPLAY_SetDemoDebugLevel 4",
        "QZ_DEMO_SCRIPT_INJPLAY_Open 0 0 0",
        "QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo " + file,
        "QZ_DEMO_SCRIPT_INJPLAY_SetVideoCodecData 0 0 0 0",
        "QZ_DEMO_SCRIPT_INJPLAY_SetAudioCodecData 0 0 0 0",
        "QZ_DEMO_SCRIPT_INJPLAY_RegisterCallback 0 0 0x108",
        "QZ_DEMO_SCRIPT_INJPLAY_Start 0 0",
        "QZ_DEMO_SCRIPT_INJECT_StartFileReader 0 0 " + file + " 0",
        "Sleep:1",
        "QZ_DEMO_SCRIPT_INJPLAY_GetAttr 0 0 10",
        "QZ_DEMO_SCRIPT_INJECT_StopFileReader 0",
        "QZ_DEMO_SCRIPT_INJPLAY_Stop 0 0",
        "QZ_DEMO_SCRIPT_INJPLAY_Close 0 0",
        "QZ_DEMO_SCRIPT_INJPLAY_DeInit",
    };
    const std::string path = dev.dir() + "/handmade.script";
    ASSERT_TRUE(qztest::write_file(path, joined(script)));
    const auto r = run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_EQ(0u, count(r.out, "[QZ DEMO ERR ]")) << r.out;
    // Every console step after the level went up passed (the pre-parse and reader commands
    // print no pass block).
    EXPECT_EQ(10u, count(r.out, "<<<[QZ DEMO PASS]")) << r.out;
    EXPECT_EQ(1u, count(r.out, "Exit _QZ_DEMO_INJECT_TsFileReader()")) << r.out;
}

// An HEVC transport stream: the player reports what the decoder made of its video. Either the
// pictures were decoded (the decoder's picture line, and the video's end comes as an event, so
// the play stops by itself) or none was, and no end of video is reported: only the audio's.
TEST(InjectHevc, VideoDoneOnlyForDecodedPictures) {
    qztest::TempDevice dev;
    const auto r = run_console(dev, joined({"QZ_INJECT_Install 0 0 0 0", "QZ_INJECT_TsPlay " + dev.root("streams/hevc_ac3.ts") + " 0",
                                            "Sleep 1", "QZ_VIDEO_GetDecInfo", "Sleep 4", "QZ_INJECT_Stop",
                                            "QZ_INJECT_UnInstall"}),
                               60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;
    EXPECT_EQ(1u, count(out, "Callback E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE receive OK")) << out;
    const bool decoded = count(out, "Video: (Width, Height, FrameRate, Interlace) = (176, 144, ") == 1;
    EXPECT_EQ(decoded ? 1u : 0u, count(out, "Callback E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE receive OK")) << out;
    // Stopped once: by itself after both ends, else by the stop command.
    EXPECT_EQ(1u, count(out, "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS\n")) << out;
}

// A second install while one stands is refused and leaves the first as it was: the uninstall
// closes what the install opened, on live handles, and a new install after it works.
TEST(InjectInstall, ASecondInstallIsRefusedAndTheUninstallPasses) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = run_console(dev, joined({"QZ_INJECT_Install 0 0 0 0", "QZ_INJECT_Install 0 0 0 0", "QZ_INJECT_UnInstall",
                                            "QZ_INJECT_Install 0 0 0 0", "QZ_INJECT_UnInstall"}),
                               60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_EQ(1u, count(r.out, "the injection environment is installed already")) << r.out;
    EXPECT_EQ(0u, count(r.out, "auto test fail")) << r.out;
    std::map<std::string, int> open;
    for (const auto& c : qztest::trace_calls(dev)) {
        EXPECT_EQ(std::string::npos, c.line.find(") = 3")) << "a stale handle: " << c.line;
        for (const char* m : {"DISPLAY", "VIDEO", "AUDIO"}) {
            const std::string mod = m;
            if (c.fn == "QZ_" + mod + "_Open" && c.line.size() > 4 && c.line.compare(c.line.size() - 4, 4, " = 0") == 0)
                ++open[mod];
            if (c.fn == "QZ_" + mod + "_Close" && c.line.size() > 4 && c.line.compare(c.line.size() - 4, 4, " = 0") == 0)
                --open[mod];
        }
    }
    for (const auto& [module, n] : open) EXPECT_EQ(0, n) << module << " left open";
}

}  // namespace
