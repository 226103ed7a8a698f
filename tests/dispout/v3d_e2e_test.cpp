// The 3D unit from demo_qz: the module-handle commands over the VGA environment at the
// prompt, the DTV and bare-display environments, and a script of the console commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_run.h"
#include "qztest.h"

namespace {

// The commands are typed into one console run, and the test then reads the printed verdicts and
// the trace. It checks that the watch unmutes the window after its first second, and that a later
// format switch is enclosed by its own mute and unmute.
TEST(V3dPrompt, VgaEnvironmentAndAFormatSwitch) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = qztest::run_console(dev,
                                       "QZ_V3D_Init 0 0 0 5 1\n"
                                       "QZ_V3D_Open\n"
                                       "QZ_V3D_InstallEnv 1 a b c d 0 0 0\n"
                                       "Sleep 2\n"
                                       "QZ_V3D_Enable3d 1\n"
                                       "Sleep 1\n"
                                       "QZ_V3D_Close\n"
                                       "QZ_V3D_UninstallEnv\n",
                                       60000);
    // Asserted first, because after a timeout the output and the trace may stop anywhere and the
    // checks below would only report confusing follow-up failures.
    ASSERT_FALSE(r.timed_out) << r.out;
    for (const char* v : {"[DEMO_V3D_Init]auto test pass", "[DEMO_V3D_Open]auto test pass",
                          "[DEMO_V3D_Enable3d]auto test pass", "[DEMO_V3D_Close]auto test pass"})
        EXPECT_EQ(qztest::count(r.out, v), 1u) << v << "\n" << r.out;
    // The registered callback prints the flags it receives, so this line shows that an event
    // really reached it.
    EXPECT_NE(r.out.find("_V3D_CallbackDemo u32EventFlags: 1"), std::string::npos) << r.out;
    const auto calls = qztest::trace_calls(dev);
    // Zero stands for "not seen yet" in both times, so each keeps the time of the first matching
    // call.
    uint64_t opened = 0, shown = 0;
    std::vector<std::string> seq;
    bool in_switch = false;
    for (const auto& c : calls) {
        if (c.fn == "QZ_EXTIN_Open" && !opened) opened = c.ms;
        // The first unmute is the watch showing the picture. It belongs to the installation and
        // not to the switch, so it is not added to the sequence.
        if (c.fn == "QZ_DISPLAY_DisableWindowMute" && !shown) {
            shown = c.ms;
            continue;
        }
        // A mute counts as the start of the switch only after the picture was shown, which leaves
        // out mutes made while the environment was being set up.
        if (shown && c.fn == "QZ_DISPLAY_EnableWindowMute") in_switch = true;
        // Four entries cover the whole bracket: mute, PWM, the unit, unmute. The limit keeps the
        // closing commands out, and the module filter drops calls such as the watch's input polls,
        // which can fall between them.
        if (in_switch && seq.size() < 4 && (c.module == "DISPLAY" || c.module == "PWM" || c.module == "V3D")) {
            seq.push_back(c.fn);
            if (c.fn == "QZ_PWM_SetAttr") {
                // This is the record for a 3D format: the duty 0x7fff is about half of the period
                // 0xffff.
                EXPECT_NE(c.line.find("mask 0xF3, {period 0xffff, duty 0x7fff"), std::string::npos) << c.line;
            }
        }
    }
    // Must hold before the comparison below, since shown would otherwise still be 0 and say
    // nothing about timing.
    ASSERT_NE(shown, 0u) << "the watch shows the picture";
    EXPECT_GE(shown, opened + 1000) << "after the watch's first second";
    EXPECT_EQ(seq, (std::vector<std::string>{"QZ_DISPLAY_EnableWindowMute", "QZ_PWM_SetAttr", "QZ_V3D_Enable3d",
                                             "QZ_DISPLAY_DisableWindowMute"}));
}

// Each environment is taken down before the next is installed. Number 8 is given a DVBC signal and
// its tuning values, and number 9 gets placeholder arguments.
TEST(V3dPrompt, DtvAndBareDisplayEnvironments) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = qztest::run_console(dev,
                                       "QZ_V3D_Init 0 0 0 5 1\n"
                                       "QZ_V3D_Open\n"
                                       "QZ_V3D_InstallEnv 8 DVBC 786000 64 6875 851 851 11\n"
                                       "QZ_V3D_UninstallEnv\n"
                                       "QZ_V3D_InstallEnv 9 a b c d 0 0 0\n"
                                       "QZ_V3D_UninstallEnv\n",
                                       90000);
    ASSERT_FALSE(r.timed_out) << r.out;
    // One pass verdict is expected from each of the two installations.
    EXPECT_EQ(qztest::count(r.out, "[QZ_ModuleTest_V3D_InstallEnv]auto test pass"), 2u) << r.out;
    std::string trace;
    for (const auto& l : dev.trace_lines()) trace += l + "\n";
    // The search includes the module name at the start of the trace line. The started video must
    // come from environment 8, as environment 9 makes no video calls.
    EXPECT_NE(trace.find("VIDEO QZ_VIDEO_Start("), std::string::npos) << trace;
}

// Slot 0 gets three handles, one opened, one got and one duplicated, and the script works through
// different ones before closing each by its type number, 2, 1 and then 0.
TEST(V3dScript, ConsoleCommandsFromAScript) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::string path = dev.dir() + "/v3d.script";
    // One command per line. The file must be complete before the console is told to run it, so a
    // failed write ends the test.
    ASSERT_TRUE(qztest::write_file(path, qztest::joined({"QZ_DEMO_SCRIPT_V3D_Init 0 0 0 5 1",
                                                         "QZ_DEMO_SCRIPT_DISPLAY_Init",
                                                         "QZ_DEMO_SCRIPT_DISPLAY_Open 0 1",
                                                         "QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle 0 0 0 1",
                                                         "QZ_DEMO_SCRIPT_V3D_Open 0",
                                                         "QZ_DEMO_SCRIPT_V3D_GetHandle 0",
                                                         "QZ_DEMO_SCRIPT_V3D_DupHandle 0 1 1",
                                                         "QZ_DEMO_SCRIPT_V3D_Enable3d 0 2 1",
                                                         "QZ_DEMO_SCRIPT_V3D_Detect3dFormat 0 0 0 0 0 0",
                                                         "QZ_DEMO_SCRIPT_V3D_Set3dConvertRule 0 0 1 2 0 0",
                                                         "QZ_DEMO_SCRIPT_V3D_Get3dConvertRule 0 1",
                                                         "QZ_DEMO_SCRIPT_V3D_Close 0 2",
                                                         "QZ_DEMO_SCRIPT_V3D_Close 0 1",
                                                         "QZ_DEMO_SCRIPT_V3D_Close 0 0",
                                                         "QZ_DEMO_SCRIPT_V3D_DeInit"})));
    const auto r = qztest::run_console(dev, "runscript " + path + "\n", 30000);
    ASSERT_FALSE(r.timed_out) << r.out;
    // The text is cut before the closing bracket so that it matches any error marker beginning
    // this way, not just the END one.
    EXPECT_EQ(qztest::count(r.out, "[QZ DEMO ERR"), 0u) << r.out;
    std::string trace;
    for (const auto& l : dev.trace_lines()) trace += l + "\n";
    EXPECT_NE(trace.find("QZ_V3D_Enable3d("), std::string::npos);
    // The rule is set through handle type 0 and read back through type 1, so getting 1, 2, 0, 0
    // again shows that the handles share one rule.
    EXPECT_NE(trace.find("-> {size 20, 1, 2, 0, 0}) = 0"), std::string::npos) << trace;
    // One close for each of the three handles. With the module name in front, only lines of the
    // unit itself are counted.
    EXPECT_EQ(qztest::count(trace, "V3D QZ_V3D_Close("), 3u) << trace;
    EXPECT_NE(trace.find("V3D QZ_V3D_DeInit() = 0"), std::string::npos) << trace;
}

}  // namespace
