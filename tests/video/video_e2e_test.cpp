// The video road typed at the console and run from a script: the module-test environment on
// the default device's DVB-C channel, the decoder's picture size, pause, the built-in
// I-frame and auto zapping over the stream's three programmes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "console_run.h"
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
