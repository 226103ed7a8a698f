// The video road typed at the console and run from a script: the module-test environment on
// the default device's DVB-C channel, the decoder's picture size, pause, the built-in
// I-frame and auto zapping over the stream's three programmes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "console_run.h"
#include "picture_reference.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

const std::vector<std::string> kRoad = {
    "QZ_ModuleTest_VIDEO_InstallEnv DVBC 786000 64 6875 0 0 0 0",
    "QZ_VIDEO_Start 851 851 11",
    "Sleep 1",
    "QZ_VIDEO_GetDecInfo",
    "QZ_VIDEO_Pause",
    "QZ_VIDEO_PlayIFrame 0",
    "QZ_VIDEO_StopIFrame",
    "QZ_VIDEO_Resume",
    "QZ_VIDEO_AutoCh 300 5",
    "QZ_ModuleTest_VIDEO_UninstallEnv",
};

// The programme numbers auto zapping started, in order.
std::vector<int> zaps(const std::string& out) {
    std::vector<int> ids;
    std::regex re("u32ChannelID:(\\d+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        ids.push_back(std::stoi((*it)[1]));
    return ids;
}

void check_road(const std::string& out) {
    EXPECT_NE(out.find("Video: (Width, Height, FrameRate, Interlace) = (176, 144, 25000, 0)"), std::string::npos)
        << out;
    for (const char* fn : {"QZ_DEMO_VIDEO_Pause", "QZ_DEMO_VIDEO_PlayIFrame", "QZ_DEMO_VIDEO_StopIFrame",
                           "QZ_DEMO_VIDEO_Resume", "QZ_DEMO_VIDEO_AutoZappingInSameFreq"})
        EXPECT_EQ(qztest::count(out, std::string("[") + fn + "]auto test pass"), 1u) << fn << "\n" << out;
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_EQ(zaps(out), (std::vector<int>{0, 1, 2, 0, 1}));
}

}  // namespace

TEST(VideoConsoleRoad, FromThePrompt) {
    qztest::TempDevice dev;
    std::string input;
    for (const auto& l : kRoad) input += l + "\n";
    qztest::ProgramResult r = qztest::run_console(dev, input, 60000);
    ASSERT_TRUE(r.exited_ok()) << r.err;
    check_road(r.out);
}

TEST(VideoConsoleRoad, FromAScript) {
    qztest::TempDevice dev;
    std::string path = dev.dir() + "/video.script";
    {
        std::ofstream f(path);
        for (const auto& l : kRoad) f << l << "\n";
    }
    qztest::ProgramResult r = qztest::run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_TRUE(r.exited_ok()) << r.err;
    check_road(r.out);
}

TEST(VideoConsoleRoad, FastZapOnAChipWithoutIt) {
    qztest::TempDevice dev(nlohmann::json{{"video", {{"fast_zap", false}}}});
    qztest::ProgramResult r = qztest::run_console(dev,
                                                  "QZ_ModuleTest_VIDEO_InstallEnv DVBC 786000 64 6875 0 0 0 0\n"
                                                  "QZ_VIDEO_EnableFastZap 1\n"
                                                  "QZ_ModuleTest_VIDEO_UninstallEnv\n",
                                                  30000);
    ASSERT_TRUE(r.exited_ok()) << r.err;
    EXPECT_NE(r.out.find("Error 0x5: QZ_DEMO_VIDEO_EnableFastZap(enable = 1) failed due to CHIP not support!"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(qztest::count(r.out, "[QZ_DEMO_VIDEO_EnableFastZap]auto test fail"), 1u);
}

namespace {

// The playback lines the scan printed, one block per programme.
std::vector<std::vector<std::string>> scan_hints(const std::string& out) {
    std::vector<std::vector<std::string>> blocks;
    const std::string mark = "Type below commands for AV playback:\n";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
        std::istringstream in(out.substr(at + mark.size()));
        blocks.emplace_back();
        for (std::string line; std::getline(in, line) && !line.empty();) blocks.back().push_back(line);
    }
    return blocks;
}

}  // namespace

// Two programmes pasted one after the other from the scan's own lines: the second install
// replaces the first, and window 0 then shows the second programme's pictures, as this test
// decodes that programme (checked against ffmpeg's checksums).
TEST(VideoConsoleRoad, TheSecondProgrammePastedFromTheScanPlays) {
    qztest::TempDevice dev;
    qztest::ProgramResult scan = qztest::run_console(dev, "QZ_DMX_Install DVBC 786000 64 6875 0\nQZ_DMX_Scan\n", 60000);
    ASSERT_TRUE(scan.exited_ok()) << scan.err;
    const auto hints = scan_hints(scan.out);
    ASSERT_GE(hints.size(), 2u) << scan.out;
    ASSERT_EQ(hints[1].size(), 4u) << scan.out;
    ASSERT_EQ(hints[1][1], "QZ_VIDEO_Start 821 821 11");
    const std::string trace = dev.enable_trace();

    const std::string link = dev.dir() + "/qzcon";
    symlink(DEMO_QZ_PATH, link.c_str());
    qztest::PipedProgram c({"/bin/sh", "-c", "cd \"$0\" && exec ./qzcon", dev.dir()}, dev.env());
    ASSERT_TRUE(c.started()) << c.error();
    const std::string first_frame = "VIDEO_EVENT_FIRST_FRAME";
    c.write_input(qztest::joined(hints[0]));
    ASSERT_TRUE(c.wait_for(first_frame, 30000)) << c.out();
    const size_t second_at = c.out().size();
    c.write_input(qztest::joined(hints[1]));
    ASSERT_TRUE(c.wait_for(first_frame, 30000, second_at)) << c.out();
    c.write_input("QZ_VIDEO_GetDecInfo\n"
                  "QZ_CAP_InstallEnv 0 1 picture.raw\n"
                  "QZ_CAP_Start 2500 1 176 144\n"
                  "Sleep 1\n"
                  "QZ_CAP_Stop\n"
                  "QZ_CAP_UninstallEnv\n");
    c.close_input();
    ASSERT_EQ(c.wait_exit(60000), 0) << c.out();
    const std::string out = c.out();
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_NE(out.find("Video: (Width, Height, FrameRate, Interlace) = (176, 144, 25000, 0)", second_at),
              std::string::npos) << out;
    // The second programme's video PID went to a filter, and the last decoder start succeeded.
    bool pid_set = false;
    std::string last_start;
    for (const auto& l : dev.trace_lines()) {
        pid_set = pid_set || (l.find("QZ_DMX_SetPid(") != std::string::npos && l.find(", 821) = 0") != std::string::npos);
        if (l.find("QZ_VIDEO_Start(") != std::string::npos) last_start = l;
    }
    EXPECT_TRUE(pid_set);
    EXPECT_NE(last_start.find(") = 0"), std::string::npos) << last_start;

    const std::vector<picref::Frame> ref = picref::programme_pictures(821);
    ASSERT_GT(ref.size(), 30u);
    const std::string pic = qztest::read_file(dev.dir() + "/picture.raw");
    const size_t fs = 176u * 144u * 4u;
    ASSERT_GE(pic.size(), fs);
    EXPECT_EQ(pic.size() % fs, 0u);
    // Each frame is one of the programme's pictures (as near as the window's colour conversion
    // comes to this test's), and the pictures move.
    std::vector<size_t> seen;
    for (size_t k = 0; k < pic.size() / fs; ++k) {
        const std::vector<uint8_t> got(pic.begin() + k * fs, pic.begin() + (k + 1) * fs);
        double best = 0;
        size_t which = 0;
        for (size_t r = 0; r < ref.size(); ++r) {
            const double q = picref::psnr(ref[r].bgra, got);
            if (q > best) best = q, which = r;
        }
        EXPECT_GE(best, 40.0) << "frame " << k << " is none of the programme's pictures";
        seen.push_back(which);
    }
    ASSERT_GE(seen.size(), 5u);
    EXPECT_NE(seen.front(), seen.back()) << "the picture moves";
}
