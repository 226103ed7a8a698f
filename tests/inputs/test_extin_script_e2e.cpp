// External-input commands typed at demo_qz on the default device and run from a script: the
// handle-table commands, the module tests on VGA after its source is shown, and the function
// test with sound.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;
using qztest::run_console;

// Feeds external-input commands to the demo console and counts its pass and fail lines. Two fixed
// command lists supply the input: one is typed as it stands, the other is wrapped by a helper
// between opening and closing a VGA source and run from a script. Both runs contain commands that
// are meant to fail, so the tests check that exactly the expected ones do and that the console
// still exits well. The last test looks past the text and counts audio and input calls in the
// device's trace.
const std::vector<std::string> kTableRoad = {
    "QZ_DEMO_SCRIPT_EXTIN_SetDemoDebugLevel 4",
    "QZ_DEMO_SCRIPT_EXTIN_Init",
    "QZ_DEMO_SCRIPT_EXTIN_Open 2 1 0",
    "QZ_DEMO_SCRIPT_EXTIN_GetSignalStatus 2 1 0 0 10 0",
    "QZ_DEMO_SCRIPT_EXTIN_GetVideoFormat 2 1 0 0",
    "QZ_DEMO_SCRIPT_EXTIN_GetHandleEx 2 1 0 0",  // not a command
    "QZ_DEMO_SCRIPT_EXTIN_Open 1 1 0",           // VGA has no second port
    "QZ_DEMO_SCRIPT_EXTIN_Close 2 1 0",
    "QZ_DEMO_SCRIPT_EXTIN_DeInit",
};

// Module tests that pass on VGA (the ADC and PC ones among them).
const std::vector<std::string> kVgaTests = {
    "QZ_ModuleTest_EXTIN_GetInputSourceCaps vga", "QZ_ModuleTest_EXTIN_GetVideoFormat vga",
    "QZ_ModuleTest_EXTIN_SetADCPhase vga 1 2 3",  "QZ_ModuleTest_EXTIN_GetADCPhase vga",
    "QZ_ModuleTest_EXTIN_SetADCGainOffset vga 1 2 3 4 5 6", "QZ_ModuleTest_EXTIN_GetADCGainOffset vga",
    "QZ_ModuleTest_EXTIN_SetADCClock vga 1300",   "QZ_ModuleTest_EXTIN_GetADCClock vga",
    "QZ_ModuleTest_EXTIN_RunAdcCalibration vga 0", "QZ_ModuleTest_EXTIN_SetPCPosition vga 3 4",
    "QZ_ModuleTest_EXTIN_GetPCPosition vga",      "QZ_ModuleTest_EXTIN_PCAuto vga",
    "QZ_ModuleTest_EXTIN_GetAttr vga 3",          "QZ_ModuleTest_EXTIN_SetDebugLevel 2",
    "QZ_ModuleTest_EXTIN_GetHandle vga",          "QZ_ModuleTest_EXTIN_DupHandle vga",
};

// Builds the script body: the environment is installed and the VGA source opened first, because
// the tests work on an open source, and both are undone in reverse order at the end. The one
// command expected to fail sits before the close, so the run also shows that a failed step does
// not stop the ones after it.
std::string module_road() {
    std::vector<std::string> lines = {"QZ_ModuleTest_EXTIN_InstallEnv 0 0",
                                      "QZ_ModuleTest_EXTIN_OpenSource vga 0 0 0 0 1920 1080"};
    lines.insert(lines.end(), kVgaTests.begin(), kVgaTests.end());
    lines.push_back("QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData vga");  // not VGA's: fails
    lines.push_back("QZ_ModuleTest_EXTIN_CloseSource vga 0 0");
    lines.push_back("QZ_ModuleTest_EXTIN_UninstallEnv 0 0");
    return joined(lines);
}

TEST(ExtinScriptE2e, HandleTableCommandsFromThePrompt) {
    qztest::TempDevice dev;
    qztest::ProgramResult r = run_console(dev, joined(kTableRoad));
    // A good exit is required although the list holds an unknown command and a refused open:
    // neither may end the console with an error.
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("QzExtinTransIdx[" ), std::string::npos);
    EXPECT_NE(r.out.find("u32Dst:3"), std::string::npos) << "HDMI port 1 takes slot 3";
    EXPECT_NE(r.out.find("Got Extin Signal Ok..."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("u32Width:1920, u32Height:1080"), std::string::npos) << r.out;
    // The bracket after the name closes the match, so a longer command name starting the same way
    // is not counted.
    for (const char* fn : {"QZ_DEMO_SCRIPT_EXTIN_Init", "QZ_DEMO_SCRIPT_EXTIN_Open", "QZ_DEMO_SCRIPT_EXTIN_GetSignalStatus",
                           "QZ_DEMO_SCRIPT_EXTIN_Close", "QZ_DEMO_SCRIPT_EXTIN_DeInit"})
        EXPECT_GE(count(r.out, std::string("[QZ DEMO PASS]: ") + fn + "["), 1u) << fn;
    // Every pass line also contains the shorter string, so the difference is the number of opens
    // reported without a pass and cannot wrap below zero. With two opens, one passing, it is 2 - 1
    // = 1.
    EXPECT_EQ(count(r.out, "QZ_DEMO_SCRIPT_EXTIN_Open[") - count(r.out, "[QZ DEMO PASS]: QZ_DEMO_SCRIPT_EXTIN_Open["), 1u)
        << "the second port of VGA is refused";
}

TEST(ExtinScriptE2e, ModuleTestsOnVgaFromAScript) {
    qztest::TempDevice dev;
    const std::string path = dev.dir() + "/extin_module.script";
    ASSERT_TRUE(qztest::write_file(path, "// module tests on VGA\n" + module_road()));
    qztest::ProgramResult r = run_console(dev, "runscript " + path + "\n");
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    for (const std::string& line : kVgaTests) {
        // The command name is the text before the first space; a line without arguments would be
        // taken whole, since find then gives npos.
        const std::string fn = line.substr(0, line.find(' '));
        // Exactly one pass per name, so listing the same command twice in kVgaTests would break
        // this check.
        EXPECT_EQ(count(r.out, "[" + fn + "]auto test pass"), 1u) << fn << "\n" << r.out;
    }
    EXPECT_EQ(count(r.out, "[QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData]auto test fail"), 1u);
    // Together with the line above, this proves that the AVI info frame command is the only
    // failure, which also covers the install, open, close and uninstall steps not checked by name.
    EXPECT_EQ(count(r.out, "]auto test fail"), 1u) << r.out;
}

TEST(ExtinScriptE2e, FunctionTestShowsHdmiWithSoundAndTakesBothDown) {
    qztest::TempDevice dev;
    dev.enable_trace();
    // The stop must name the same input as the start; no pause is needed between them, as nothing
    // here depends on time.
    qztest::ProgramResult r = run_console(dev, joined({"QZ_FunctionTest_EXTIN_Start 0 hdmi 0 0 1920 1080",
                                                       "QZ_FunctionTest_EXTIN_Stop 0 hdmi"}));
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_EQ(count(r.out, "[QZ_FunctionTest_EXTIN_Start]auto test pass"), 1u) << r.out;
    EXPECT_EQ(count(r.out, "[QZ_FunctionTest_EXTIN_Stop]auto test pass"), 1u) << r.out;
    size_t start = 0, stop = 0, deinit = 0;
    for (const auto& c : qztest::trace_calls(dev)) {
        if (c.fn == "QZ_AUDIO_Start") ++start;
        if (c.fn == "QZ_AUDIO_Stop") ++stop;
        if (c.fn == "QZ_EXTIN_DeInit") ++deinit;
    }
    // Sound must start exactly once, while the stop and the DeInit may be repeated during the
    // teardown and need only be seen.
    EXPECT_EQ(start, 1u);
    EXPECT_GE(stop, 1u);
    EXPECT_GE(deinit, 1u);
}

}  // namespace
