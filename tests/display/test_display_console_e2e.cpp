// The display commands typed at demo_qz in plain line mode, and a display console script run
// with runscript: the VGA road with the blue mute and the aspect walk, the test-pattern check
// writing and then verifying its bitmaps, the refusals of bad input, and the VOP rollback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_run.h"
#include "menu_driver.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;
using qztest::run_console;

size_t calls_of(const qztest::TempDevice& dev, const std::string& fn) {
    size_t n = 0;
    for (const auto& c : qztest::trace_calls(dev)) n += c.fn == fn;
    return n;
}

TEST(DisplayConsoleE2E, VgaShowsMutesBlueWalksTheAspectsAndComesDown) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const char* const prompt = "QZ > ";
    const char* const shown = "\r\n QZ_DEMO_DISPLAY_DisableMute";
    qztest::MenuDriver m({qztest::console_program(dev)}, dev.env());
    ASSERT_TRUE(m.reach({prompt}));
    // The watch thread shows the stable input after its 1 s pause, then keeps polling: the blue
    // mute comes after both, so that the watch neither unmutes it nor has not yet looked.
    ASSERT_TRUE(m.step("QZ_DISPLAY_InstallEnv 0 0 vga 0 0 1920 1080",
                       {prompt, shown, "\r\n **********************"}));
    EXPECT_TRUE(qztest::wait_until([&] { return calls_of(dev, "QZ_EXTIN_GetSignalStatus") > 10; }));
    for (const char* line : {"QZ_DISPLAY_MuteColor main", "QZ_DISPLAY_EnableMute main 1", "QZ_DISPLAY_GetLumaHistogram main",
                             "QZ_DISPLAY_DisableMute main 1", "QZ_DISPLAY_SetAspectRatio main"})
        ASSERT_TRUE(m.step(line, {prompt}));
    ASSERT_EQ(0, m.finish("QZ_DISPLAY_UninstallEnv 0 0")) << m.out() << m.err();
    const std::string& out = m.out();
    // Every pixel of the blue window in one luma bin (BT.601 luma of blue is 29: bin 3).
    EXPECT_NE(out.find("LumaHistogram[3] = 0x1fa400"), std::string::npos) << out;
    size_t at = 0;
    for (const char* mode : {" 4:3\n", " ZOOM\n", " panorama\n", " p2p\n", " 16:9\n"}) {
        at = out.find(mode, at);
        EXPECT_NE(at, std::string::npos) << "the walk shows" << mode << "in order";
    }
    EXPECT_EQ(count(out, "[QZ_DEMO_DISPLAY_SetAspectRatio]auto test pass"), 1u);
    EXPECT_EQ(count(out, "[MANUAL_QZ_DISPLAY_UninstallEnv]auto test pass"), 1u);
    EXPECT_EQ(count(out, "auto test fail"), 0u) << out;
    // The watch showed the stable input once and was stopped before the window went.
    EXPECT_EQ(count(out, shown), 1u) << out;
    EXPECT_GE(calls_of(dev, "QZ_DISPLAY_UpdateWindowInputRect"), 1u);
}

TEST(DisplayConsoleE2E, ThePatternCheckWritesTenBitmapsThenVerifiesThem) {
    qztest::TempDevice dev;
    const auto r = run_console(dev, joined({
                                        "QZ_DISPLAY_InstallEnv 0 0 vop 0 0 1920 1080",
                                        "QZ_DISPLAY_VerifyWinTestPattern main main 1",
                                        "QZ_DISPLAY_VerifyWinTestPattern main main 0",
                                        "QZ_DISPLAY_UninstallEnv 0 0",
                                    }),
                                    60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_EQ(count(r.out, "dumpbmp file \"/tvconfig/SCPattern_bmp_vop("), 10u);
    EXPECT_EQ(count(r.out, "result = PASS"), 10u);
    EXPECT_EQ(count(r.out, "[QZ_DEMO_DISPLAY_VerifyWinTestPattern]auto test pass"), 2u) << r.out;
    EXPECT_EQ(qztest::read_file(dev.root("tvconfig/SCPattern_bmp_vop(720X480I@60)_scale_to_720X480_RGB.bmp")).size(),
              54u + 1382400u);
}

TEST(DisplayConsoleE2E, BadInputIsRefusedWithALine) {
    qztest::TempDevice dev;
    const auto r = run_console(dev, joined({
                                        "QZ_DISPLAY_SetVideoPara DVBC 7860000000 64 6875 851 851 11",
                                        "QZ_DISPLAY_InstallEnv 0 0 vga 3000 0 1000 1000",
                                        "QZ_DISPLAY_UninstallEnv 0 0",
                                        "QZ_DISPLAY_InstallEnv 2 0 mm 0 0 1920 1080",
                                        "QZ_DISPLAY_InstallEnv 0 0 dvi 0 0 1920 1080",
                                        "QZ_DISPLAY_UninstallEnv 0 0",
                                    }),
                                    60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("a tuning word is longer than 9 characters"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("is outside 3840 x 2160"), std::string::npos);
    EXPECT_NE(r.out.find("the indexes are 0 or 1"), std::string::npos);
    // An unknown source name keeps the previous kind: VGA.
    EXPECT_NE(r.out.find("***Set Input Source error! ****"), std::string::npos);
    EXPECT_NE(r.out.find("Extern In is 1"), std::string::npos);
    EXPECT_EQ(count(r.out, "Extern In is"), 1u) << "the bad rectangle opened nothing";

    // A rectangle off the panel is refused before the display or the external input is brought up.
    qztest::TempDevice dev2;
    dev2.enable_trace();
    const auto r2 = run_console(dev2, joined({"QZ_DISPLAY_InstallEnv 0 0 vga 0 0 4000 1080"}), 30000);
    ASSERT_TRUE(r2.exited_ok()) << r2.out << r2.err;
    EXPECT_NE(r2.out.find("is outside 3840 x 2160"), std::string::npos) << r2.out;
    for (const auto& c : qztest::trace_calls(dev2))
        EXPECT_TRUE(c.module != "DISPLAY" && c.module != "EXTIN") << c.line;
}

TEST(DisplayConsoleE2E, AVopInstallWhoseDecoderOpenIsRefusedRollsBack) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"video": {"decoders": 0}})"));
    dev.enable_trace();
    const auto r = run_console(dev, joined({"QZ_DISPLAY_InstallEnv 0 0 vop 0 0 1920 1080"}), 30000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("[BREAK_IF_FAIL][qz_demo_display]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[MANUAL_QZ_DISPLAY_InstallEnv]auto test fail"), std::string::npos);
    std::vector<std::string> tail;
    for (const auto& c : qztest::trace_calls(dev))
        if (c.module == "DISPLAY") tail.push_back(c.fn);
    ASSERT_GE(tail.size(), 3u);
    EXPECT_EQ(tail.back(), "QZ_DISPLAY_DeInit") << "the display environment came down";
    EXPECT_EQ(count(joined(tail), "QZ_DISPLAY_DisconnectWindowInput"), 1u);
}

TEST(DisplayConsoleE2E, AConsoleScriptOpensConnectsAndShowsAWindow) {
    qztest::TempDevice dev;
    const std::string path = dev.dir() + "/display.script";
    ASSERT_TRUE(qztest::write_file(path, joined({
                                             "// the display console on display 0, main window",
                                             "QZ_DEMO_SCRIPT_DISPLAY_SetDemoDebugLevel 4",
                                             "QZ_DEMO_SCRIPT_DISPLAY_Init",
                                             "QZ_DEMO_SCRIPT_DISPLAY_Open 0 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle 0 0 0 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_SetWindowMuteColor 0 0 0 0 0 255 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowOutputRect 0 0 0 0 0 960 540 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_ApplyWindowRect 0 0 0 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_EnableWindow 0 0 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern 0 0 0 1 3",
                                             "QZ_DEMO_SCRIPT_DISPLAY_LumaReportWindow 0 0 0 0 0 120 540 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle 0 0 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_Close 0 0",
                                             "QZ_DEMO_SCRIPT_DISPLAY_DeInit",
                                         })));
    const auto r = run_console(dev, "runscript " + path + "\n", 30000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_EQ(count(r.out, "<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_DISPLAY_"), 13u) << r.out;
    EXPECT_EQ(count(r.out, "[QZ DEMO ERR ]"), 0u) << r.out;
    // The luma report over the first eighth of the half-size window: the white bar only.
    EXPECT_NE(r.out.find("LumaHistogram[31] = 0xfd20"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Every one of the family's commands typed once: each is found, none ends the console.
TEST(DisplayConsoleE2E, EveryDisplayCommandRunsFromThePrompt) {
    qztest::TempDevice dev;
    std::string input;
    size_t commands = 0;
    for (const std::string& l :
         qztest::read_lines(qztest::source_dir() + "/tests/display/fixtures/every_display_command.txt")) {
        if (l.empty() || l.rfind("//", 0) == 0) continue;
        input += l + "\n";
        ++commands;
    }
    ASSERT_EQ(commands, 112u);
    const auto r = run_console(dev, input, 120000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_EQ(count(r.out, "not found! please check"), 0u) << r.out;
    EXPECT_EQ(count(r.out, "QZ > "), 113u) << "one prompt a command, and the last";
    EXPECT_NE(r.out.find("[QZ_DEMO_DISPLAY_VerifyWinTestPattern]auto test pass"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[MANUAL_QZ_DISPLAY_UninstallEnv]auto test pass"), std::string::npos);
}

}  // namespace
