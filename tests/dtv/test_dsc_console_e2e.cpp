// The scrambled program of the default channel from the console: the module-test chain plays
// it, the scramble status reads 1 until the descrambler is connected and keyed, then 0, and
// the decoder finds its first frame only then. The auto test runs both of its rounds clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "dtv/qz_demo_dsc.h"
#include "qztest.h"

namespace {

using qztest::joined;
using qztest::verdicts;

TEST(DscConsole, TheScrambledProgramDecodesOnceKeyed) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::vector<std::string> script = {
        "// program 3 of the default channel, scrambled",
        "QZ_ModuleTest_DSC_InstallEnv DVBC 786000 64 6875 0 0 0 0 0x350 0x350 1 0x352 1",
        "Sleep: 1",
        "QZ_DMX_ShowScrambleStatus",
        "QZ_DSC_Connect 0 0x350 0x352 0",
        "QZ_DSC_SetCW 5A7E0C1D2E3F4051 8E2B7A05C4D91F36 8",
        "Sleep: 2",
        "QZ_DMX_ShowScrambleStatus",
        "QZ_DSC_Disconnect",
        "QZ_ModuleTest_DSC_UninstallEnv",
    };
    const std::string path = dev.dir() + "/dsc.script";
    ASSERT_TRUE(qztest::write_file(path, joined(script)));
    auto r = qztest::run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string& out = r.out;
    for (const auto& v : verdicts(out)) EXPECT_EQ(std::string::npos, v.find(" fail")) << v << "\n" << out;
    size_t keyed = out.find("QZ_DEMO_DSC_SetCw");
    ASSERT_NE(std::string::npos, keyed) << out;
    size_t scrambled = out.find("Scramble Status = 1");
    size_t clear = out.find("Scramble Status = 0", keyed);
    EXPECT_LT(scrambled, keyed) << out;
    EXPECT_NE(std::string::npos, clear) << out;
    size_t first_frame = out.find("VIDEO_EVENT_FIRST_FRAME");
    EXPECT_NE(std::string::npos, first_frame) << out;
    EXPECT_GT(first_frame, keyed) << out;
    // The window takes the decoded picture's size, ffprobe's 176 x 144.
    bool sized = false;
    for (const auto& c : qztest::trace_calls(dev))
        sized = sized || (c.fn == "QZ_DISPLAY_UpdateWindowInputRect" && c.line.find("176") != std::string::npos &&
                          c.line.find("144") != std::string::npos);
    EXPECT_TRUE(sized);
}

TEST(DscAutoTest, BothRoundsPass) {
    qztest::TempDevice dev;
    _u32DscAutoTestPlaySeconds = 1;
    qztest::capture_stdout();
    QZ_U32 r = Auto_Test_Dsc_main();
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(1u, r);
    auto v = verdicts(out);
    EXPECT_FALSE(v.empty());
    for (const auto& line : v) EXPECT_EQ(std::string::npos, line.find(" fail")) << line << "\n" << out;
    EXPECT_EQ(2u, qztest::count(qztest::joined(v), "qz_demo_dsc QZ_DEMO_DSC_ConnectAv pass")) << out;
}

}  // namespace
