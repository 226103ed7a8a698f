// The display outputs from demo_qz: the DTV environment, one timing and the backlight level
// typed at the prompt, judged by the trace and the verdict lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_run.h"
#include "qztest.h"

namespace {

TEST(DispoutPrompt, EnvironmentTimingAndBacklight) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = qztest::run_console(dev,
                                       "QZ_DISPOUT_InstallEnv DVBC 786000 64 6875 0 0 0 0 851 851 11\n"
                                       "QZ_DISPOUT_TestTiming 2 0 4 7 2\n"
                                       "QZ_DISPOUT_SetBacklightValue 0 1 51\n"
                                       "QZ_DISPOUT_UninstallEnv\n",
                                       60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("ed QZ_ModuleTest_DISPOUT_InstallEnv"), std::string::npos) << r.out;
    EXPECT_EQ(qztest::count(r.out, "[QZ_DEMO_DISPOUT_TEST_TestTiming]auto test pass"), 1u) << r.out;
    EXPECT_EQ(qztest::count(r.out, "[QZ_DEMO_DISPOUT_TEST_SetBacklightValue]auto test pass"), 1u) << r.out;
    // Display timing 4, HDMI timing 4, CVBS off, PAL, connected, on: in this order.
    const std::vector<std::string> want = {"QZ_DISPLAY_SetOutputTiming(", "QZ_DISPOUT_HdmiSetAttr(",
                                           "QZ_DISPOUT_PowerOff(",        "QZ_DISPOUT_CvbsSetAttr(",
                                           "QZ_DISPOUT_ConnectDisplay(",  "QZ_DISPOUT_PowerOn("};
    std::vector<std::string> seq;
    std::string timing_line, hdmi_line, tv_line, backlight_line;
    for (const std::string& l : dev.trace_lines()) {
        for (const std::string& f : want)
            if (l.find(f) != std::string::npos) {
                seq.push_back(f);
                if (f == want[0]) timing_line = l;
                if (f == want[1]) hdmi_line = l;
                if (f == want[3]) tv_line = l;
            }
        if (l.find("QZ_DISPOUT_PanelSetAttr(") != std::string::npos && l.find(", 3, ") != std::string::npos) backlight_line = l;
    }
    EXPECT_EQ(seq, want);
    EXPECT_NE(timing_line.find(", 4) = 0"), std::string::npos) << timing_line;
    EXPECT_NE(hdmi_line.find(", 8, 04 00 00 00) = 0"), std::string::npos) << hdmi_line;
    EXPECT_NE(tv_line.find(", 0, 06 00 00 00) = 0"), std::string::npos) << tv_line;
    EXPECT_NE(backlight_line.find(", 3, 97 00 00 00) = 0"), std::string::npos) << "151 on panel 1: " << backlight_line;
}

}  // namespace

namespace {

// A script of console commands on both paths, run with runscript.
TEST(DispoutScript, BothPathsFromAScript) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::string path = dev.dir() + "/dispout.script";
    ASSERT_TRUE(qztest::write_file(path, qztest::joined({"QZ_DEMO_SCRIPT_DISPOUT_Init",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_Open 4 0 7",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_GetHandle 4 7 1",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_Open 2 0 0",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_SetTimingType 0 0 6",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_GetTimingType 0 0",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_CvbsSetAttr 1 1 0 6 0 0 0 0 0 0 0 0 0 0",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_PowerOn 1 1",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_ConnectDisplay 1 1 0 0",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_Close 1 1",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_Close 0 0",
                                                         "QZ_DEMO_SCRIPT_DISPOUT_DeInit"})));
    // The second handle of ConnectDisplay comes from this module's own tables: an output is no
    // display, so that connect is refused and the run goes on past it.
    const auto r = qztest::run_console(dev, "runscript " + path + "\nI\n", 30000);
    ASSERT_FALSE(r.timed_out) << r.out;
    std::string t;
    for (const auto& l : dev.trace_lines()) t += l + "\n";
    EXPECT_NE(t.find("QZ_DISPOUT_Open(2, 0) = 0"), std::string::npos) << t;
    EXPECT_NE(t.find("QZ_DISPOUT_Open(4, 7) = 0"), std::string::npos);
    EXPECT_NE(t.find("QZ_DISPOUT_GetHandle(4, 7) = 0"), std::string::npos);
    EXPECT_NE(t.find(", 8, 06 00 00 00) = 0"), std::string::npos);
    EXPECT_NE(t.find(", 0, 06 00 00 00) = 0"), std::string::npos) << "PAL on CVBS 7 through path 1";
    EXPECT_EQ(qztest::count(t, "QZ_DISPOUT_Close("), 3u) << "path 0 gives CVBS back when HDMI takes it, then both paths close";
    EXPECT_EQ(qztest::count(r.out, "return FALSE"), 1u) << r.out;
    EXPECT_EQ(qztest::count(r.out, "QZ_DISPOUT_ConnectDisplay(hDispoutHandle,hDisplayHandle) return FALSE,return = 3!!"), 1u);
}

}  // namespace

#include <fstream>

#include "pty_runner.h"

namespace {

// The firmware update typed at the prompt on a terminal: the bar runs to SUCCESS! and the
// stored image is the file; an empty file ends in FAILED!.
TEST(DispoutKitPrompt, FirmwareUpdateDrawsTheBar) {
    qztest::TempDevice dev(nlohmann::json{{"dispout", {{"firmware_bytes_per_s", 4 << 20}}}});
    const std::string good = dev.dir() + "/fw_MERGE.bin", empty = dev.dir() + "/e_MERGE.bin";
    std::string bytes(256 << 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 9));
    std::ofstream(good, std::ios::binary) << bytes;
    std::ofstream(empty, std::ios::binary).flush();
    qztest::PtyProgram pty({qztest::program_path("demo_qz")}, dev.env());
    ASSERT_TRUE(pty.started()) << pty.error();
    ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
    size_t from = pty.mark();
    pty.write_keys("Kit_dispout_pelk_updatefirmware " + good + "\r");
    EXPECT_TRUE(pty.wait_for("SUCCESS!", 30000, from)) << pty.output();
    from = pty.mark();
    pty.write_keys("Kit_dispout_pelk_updatefirmware " + empty + "\r");
    EXPECT_TRUE(pty.wait_for("FAILED!", 30000, from)) << pty.output();
    pty.write_keys("\x04");
    EXPECT_EQ(pty.wait_exit(), 0) << pty.output();
    std::ifstream img(dev.state("dispout/1-2.img"), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(img), {}) == bytes);
}

}  // namespace

namespace {

// Analog TV behind the outputs: a width of 0 shows the whole output, the frequency is the
// script's next line, and the install and the uninstall each leave the display-output module
// down, so the next step initialises it and opens its device afresh.
TEST(DispoutPrompt, AnalogEnvironmentAsksAndResetsTheOutputs) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = qztest::run_console(dev,
                                       "QZ_DISPOUT_PowerOn 0 0\n"
                                       "QZ_DISPOUT_InstallATVEnv 10 20 0 500\n"
                                       "136250\n"
                                       "QZ_DISPOUT_PowerOn 0 0\n"
                                       "QZ_DISPOUT_UninstallATVEnv\n"
                                       "QZ_DISPOUT_PowerOn 0 0\n",
                                       60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(r.out.find("Pls input Freq(Khz)!"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("af QZ_DEMO_ATV_BaseFlow"), std::string::npos) << r.out;
    EXPECT_EQ(qztest::count(r.out, "[QZ_DEMO_DISPOUT_TEST_PowerOn]auto test pass"), 3u) << r.out;
    std::vector<std::string> seq;
    bool full_window = false;
    for (const auto& c : qztest::trace_calls(dev)) {
        if (c.fn == "QZ_DISPLAY_UpdateWindowOutputRect" && c.line.find("{0, 0, 1920, 1080}") != std::string::npos)
            full_window = true;
        if (c.fn == "QZ_DISPOUT_Init" || c.fn == "QZ_DISPOUT_DeInit" || c.fn == "QZ_DISPOUT_Open") seq.push_back(c.fn);
    }
    EXPECT_TRUE(full_window);
    const std::vector<std::string> want = {"QZ_DISPOUT_Init", "QZ_DISPOUT_Open", "QZ_DISPOUT_DeInit",
                                           "QZ_DISPOUT_Init", "QZ_DISPOUT_Open", "QZ_DISPOUT_DeInit",
                                           "QZ_DISPOUT_Init", "QZ_DISPOUT_Open"};
    EXPECT_EQ(seq, want);
}

}  // namespace
