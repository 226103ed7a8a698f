// The external-input module tests over the default board: each test's verdict on a VGA and an
// HDMI input shown by the source flows, the handle replacement, and the function test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio/qz_demo_audio.h"
#include "capture.h"
#include "inputs/qz_demo_extin_test.h"
#include "inputs/qz_demo_extin_script.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// Runs the module tests against two live inputs, VGA in the first window and HDMI in the second,
// which the fixture opens before each test and closes in reverse order. One test walks a table of
// calls over both sources and compares the result and the printed verdict of each. The other
// follows the handle tables, which hold one current and one garbage handle per input type, through
// a duplication and a failed open. Both capture stdout around the calls, since the verdicts are
// printed as well as returned.
class ExtinModuleTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the console's global tables first, so that handles left by an earlier test are
        // not taken for open ones.
        QZ_DEMO_SCRIPT_EXTIN_VariableInit();
        ASSERT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 0), 1u);
        ASSERT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 1), 1u);
        // Each source needs the window of its own InstallEnv call above: the second argument there
        // is the window index, and it comes back here as the third argument.
        ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenSource("vga", 0, 0, 0, 0, 1920, 1080), 1u);
        ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenSource("hdmi", 0, 1, 0, 0, 960, 540), 1u);
    }
    void TearDown() override {
        QZ_ModuleTest_EXTIN_CloseSource("hdmi", 0, 1);
        QZ_ModuleTest_EXTIN_CloseSource("vga", 0, 0);
        QZ_ModuleTest_EXTIN_UninstallEnv(0, 1);
        QZ_ModuleTest_EXTIN_UninstallEnv(0, 0);
    }
    qztest::TempDevice dev_;
};

struct ModuleCase {
    // Serves twice: as the trace label and as the name expected in brackets in the printed
    // verdict, so it must match the function that run calls.
    const char* fn;
    // Takes only the source name; calls with more parameters are wrapped in lambdas that fix the
    // values.
    std::function<QZ_U32(const char*)> run;
    bool vga, hdmi;  // the verdict on each source
    const char* shown;  // a text the pass shows on VGA, or null
};

TEST_F(ExtinModuleTests, EachTestJudgesItsCallOnTheSourceItIsGiven) {
    // The order matters, because a getter shows what the setter before it stored. SetADCPhase with
    // 1, 7, 3 is read back as R_U 1, G_Y 7 and B_V 3, and the clock of 1300 and the position 5, 9
    // work the same way. Moving a getter ahead of its setter would break its expected text.
    const ModuleCase cases[] = {
        {"QZ_ModuleTest_EXTIN_GetInputSourceCaps", QZ_ModuleTest_EXTIN_GetInputSourceCaps, true, true,
         "this source type have 1 port enable!"},
        {"QZ_ModuleTest_EXTIN_GetVideoFormat", QZ_ModuleTest_EXTIN_GetVideoFormat, true, true,
         "stVidFormat.u32Height = 768,stVidFormat.u32Width =1024"},
        {"QZ_ModuleTest_EXTIN_SetADCPhase", [](const char* n) { return QZ_ModuleTest_EXTIN_SetADCPhase(n, 1, 7, 3); },
         true, false, nullptr},
        {"QZ_ModuleTest_EXTIN_GetADCPhase", QZ_ModuleTest_EXTIN_GetADCPhase, true, false,
         "u32G_Y_Phase=7,u32R_U_Phase=1,u32B_V_Phase=3"},
        {"QZ_ModuleTest_EXTIN_SetADCGainOffset",
         [](const char* n) { return QZ_ModuleTest_EXTIN_SetADCGainOffset(n, 1, 2, 3, 4, 5, 6); }, true, false, nullptr},
        {"QZ_ModuleTest_EXTIN_GetADCGainOffset", QZ_ModuleTest_EXTIN_GetADCGainOffset, true, false,
         "B_V_Gain=1,B_V_Offset=2,G_Y_Gain=3,G_Y_Offset=4,R_U_Gain=5,R_U_Offset=6"},
        {"QZ_ModuleTest_EXTIN_SetADCClock", [](const char* n) { return QZ_ModuleTest_EXTIN_SetADCClock(n, 1300); }, true,
         false, nullptr},
        {"QZ_ModuleTest_EXTIN_GetADCClock", QZ_ModuleTest_EXTIN_GetADCClock, true, false, "ADC Clock is 1300"},
        {"QZ_ModuleTest_EXTIN_RunAdcCalibration", [](const char* n) { return QZ_ModuleTest_EXTIN_RunAdcCalibration(n, 0); },
         true, false, "runadccalibration"},
        {"QZ_ModuleTest_EXTIN_SetPCPosition", [](const char* n) { return QZ_ModuleTest_EXTIN_SetPCPosition(n, 5, 9); },
         true, false, nullptr},
        {"QZ_ModuleTest_EXTIN_GetPCPosition", QZ_ModuleTest_EXTIN_GetPCPosition, true, false, "PC Position is X=5,Y=9"},
        {"QZ_ModuleTest_EXTIN_PCAuto", QZ_ModuleTest_EXTIN_PCAuto, true, false, nullptr},
        {"QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData", QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData, false, true, nullptr},
        {"QZ_ModuleTest_EXTIN_GetScartPin8Level", QZ_ModuleTest_EXTIN_GetScartPin8Level, false, false, nullptr},
        {"QZ_ModuleTest_EXTIN_SetUserTVSystem", [](const char* n) { return QZ_ModuleTest_EXTIN_SetUserTVSystem(n, 1, 3); },
         false, false, nullptr},
        {"QZ_ModuleTest_EXTIN_GetUserTVSystem", QZ_ModuleTest_EXTIN_GetUserTVSystem, false, false, nullptr},
        {"QZ_ModuleTest_EXTIN_GetAttr", [](const char* n) { return QZ_ModuleTest_EXTIN_GetAttr(n, 4); }, true, true,
         "QZ_EXTIN_GetAttr_PcMaxClock"},
        {"QZ_ModuleTest_EXTIN_GetAttr", [](const char* n) { return QZ_ModuleTest_EXTIN_GetAttr(n, 9); }, true, true,
         nullptr},
        {"QZ_ModuleTest_EXTIN_GetHandle", QZ_ModuleTest_EXTIN_GetHandle, true, true, nullptr},
        {"QZ_ModuleTest_EXTIN_DupHandle", QZ_ModuleTest_EXTIN_DupHandle, true, true, nullptr},
    };
    // VGA goes through the whole table before HDMI, so the values set and read back on VGA are not
    // disturbed by HDMI calls in between.
    for (const char* source : {"vga", "hdmi"}) {
        const bool vga = std::string(source) == "vga";
        for (const ModuleCase& c : cases) {
            SCOPED_TRACE(std::string(c.fn) + " on " + source);
            // Each case has its own capture, so a verdict printed by an earlier case cannot
            // satisfy this one.
            qztest::capture_stdout();
            QZ_U32 r = c.run(source);
            std::string out = qztest::captured_stdout();
            const bool want = vga ? c.vga : c.hdmi;
            EXPECT_EQ(r, want ? 1u : 0u) << out;
            // Checks the verdict text apart from the result, so a test that returns 1 but prints
            // "fail" is caught.
            EXPECT_NE(out.find(std::string("[") + c.fn + "]auto test " + (want ? "pass" : "fail")), std::string::npos)
                << out;
            if (vga && c.shown) {
                EXPECT_NE(out.find(c.shown), std::string::npos) << out;
            }
        }
    }
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_EXTIN_SetDebugLevel(2), 1u);
    EXPECT_EQ(QZ_ModuleTest_EXTIN_GetVideoFormat("svideo"), 0u) << "not a source name";
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("extin set debug level 2"), std::string::npos);
    EXPECT_NE(out.find("error at _QZ_ModuleTest_EXTIN_GetSourceType!"), std::string::npos);
}

TEST_F(ExtinModuleTests, ReplacedHandlesWaitInTheGarbageUntilAFailedConnectClosesThem) {
    constexpr QZ_U32 kHdmi = E_QZ_EXTIN_INPUTSOURCE_HDMI;
    // The table is indexed by input type, not by port; this is the handle SetUp got for HDMI port
    // 0.
    const QZ_HANDLE first = _hExtinHandle[kHdmi];
    qztest::capture_stdout();
    ASSERT_EQ(QZ_ModuleTest_EXTIN_DupHandle("hdmi"), 1u);
    qztest::captured_stdout();
    // Duplicating puts the new handle in the current entry and moves the old one to the garbage
    // entry, still open.
    EXPECT_EQ(_hExtinGarbageHandle[kHdmi], first);
    const QZ_HANDLE dup = _hExtinHandle[kHdmi];
    ASSERT_NE(dup, QZ_INVALID_HANDLE);
    ASSERT_NE(dup, first);
    QZ_U32 st = 9;
    // A status read serves as the probe for an open handle: QZ_OK while it is held,
    // QZ_ERR_INVALID_HANDLE once it is closed.
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(first, &st), QZ_OK) << "kept, not closed";
    // HDMI port 1 shares the type's entry; with no window to connect to, its open fails and
    // takes the garbage handle with it.
    const QZ_HANDLE w = _hWinhandle[0];
    // Hiding the first window's handle makes the open below fail at its connect step. The real
    // handle is kept in w and put back right after, because TearDown still has to close the VGA
    // source in that window.
    _hWinhandle[0] = QZ_INVALID_HANDLE;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_EXTIN_OpenSource("hdmi2", 0, 0, 0, 0, 640, 480), 0u);
    qztest::captured_stdout();
    _hWinhandle[0] = w;
    EXPECT_EQ(_hExtinGarbageHandle[kHdmi], QZ_INVALID_HANDLE);
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(first, &st), QZ_ERR_INVALID_HANDLE) << "the garbage handle was closed";
    // Closing the old handle gives up one reference only, so the input stays usable through the
    // duplicate.
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(dup, &st), QZ_OK) << "the duplicate still holds the input";
    // The failed hdmi2 open worked on this same entry, so the duplicate is written back for
    // TearDown to close the HDMI source through it.
    _hExtinHandle[kHdmi] = dup;
}

}  // namespace
