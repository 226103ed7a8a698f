// The display-output console commands: counted handles, the attribute tables with their
// results, the refused paths and lengths, and the backlight value.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "capture.h"
#include "console_run.h"
#include "dispout/qz_demo_dispout_script.h"
#include "qztest.h"
#include "qzsim/qzsim.h"

namespace {

// Drives the console command functions in process against a temporary device and checks each
// result from up to four sides: the return value, the handle and attribute globals, the API trace
// and the captured output. The fixture drains leftover module inits, resets the script variables
// and switches the trace on before Init, so each test starts from one known init. Commands then
// work through an opened or a fetched handle kept per path. TearDown drains the module again and
// puts the debug level back, because both are process-wide.
struct Console : testing::Test {
    qztest::TempDevice dev;
    void SetUp() override {
        while (QZ_DISPOUT_DeInit() == QZ_OK) {
        }
        QZ_DEMO_SCRIPT_DISPOUT_VariableInit();
        _u8DispoutDemoDbgLevel = 1;
        dev.enable_trace();
        ASSERT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Init(), 1u);
    }
    void TearDown() override {
        while (QZ_DISPOUT_DeInit() == QZ_OK) {
        }
        _u8DispoutDemoDbgLevel = 1;
    }
    std::string trace() const {
        std::string all;
        for (const auto& l : dev.trace_lines()) all += l + "\n";
        return all;
    }
};

// These pick which handle table a command works on: OPEN goes with _hDispoutOpen, GET with
// _hDispoutGet.
constexpr auto OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
constexpr auto GET = E_QZ_DEMO_SCRIPT_HANDLE_GET;

TEST_F(Console, CountedGetsAndTheOpenOfAnOpenDevice) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Open(E_QZ_DISPOUT_DEVICE_HDMI, 0, 0), 1u);
    QZ_HANDLE first = _hDispoutOpen[0];
    // Two gets raise the count to 2 but reach the API once, which is why the trace count below is
    // 1. The handle stays valid until the second close brings the count to zero.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_GetHandle(E_QZ_DISPOUT_DEVICE_HDMI, 0, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_GetHandle(E_QZ_DISPOUT_DEVICE_HDMI, 0, 0), 1u);
    EXPECT_EQ(_hDispoutGetCnt[0], 2u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Close(GET, 0), 1u);
    EXPECT_NE(_hDispoutGet[0], QZ_INVALID_HANDLE) << "the first close only counts down";
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Close(GET, 0), 1u);
    EXPECT_EQ(_hDispoutGet[0], QZ_INVALID_HANDLE);
    // This has to be checked before the device is opened again, since that open goes through
    // GetHandle too and would add a second matching line.
    EXPECT_EQ(qztest::count(trace(), "QZ_DISPOUT_GetHandle(2, 0) = 0"), 1u);
    // Opening it again takes a reference through GetHandle into path 0; the old one is given back.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Open(E_QZ_DISPOUT_DEVICE_HDMI, 0, 0), 1u);
    EXPECT_NE(_hDispoutOpen[0], first);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_PowerOn(OPEN, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Close(OPEN, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Open(E_QZ_DISPOUT_DEVICE_HDMI, 0, 0), 1u) << "the last reference is gone";
}

// Attribute commands: what each answers and whether the API is called.
TEST_F(Console, AttributeTable) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Open(E_QZ_DISPOUT_DEVICE_HDMI, 0, 0), 1u);
    // Kept so that the trace checks at the end can name this exact handle.
    QZ_HANDLE hdmi = _hDispoutOpen[0];
    // The return value and the error block are checked separately because they don't go together:
    // attribute 6 answers 5 both ways, yet the set prints no block and the get prints one.
    struct Case {
        const char* what;
        std::function<QZ_U32()> run;
        QZ_U32 want;
        bool block;  // an error block is printed
    } cases[] = {
        {"hdmi set 6", [] { return QZ_DEMO_SCRIPT_DISPOUT_HdmiSetAttr(OPEN, 0, E_QZ_DISPOUT_HDMI_ATTR_CECENABLE, 0, 0, 0, 0, 0, 0, 0, 0); }, 5, false},
        {"hdmi get 6", [] { return QZ_DEMO_SCRIPT_DISPOUT_HdmiGetAttr(OPEN, 0, E_QZ_DISPOUT_HDMI_ATTR_CECENABLE); }, 5, true},
        {"hdmi audio", [] { return QZ_DEMO_SCRIPT_DISPOUT_HdmiSetAttr(OPEN, 0, E_QZ_DISPOUT_HDMI_ATTR_AUDIOCONFIGURATION, 0, 0, 0, 2, 48000, 0, 0, 0); }, 1, false},
        {"hdmi audio read", [] { return QZ_DEMO_SCRIPT_DISPOUT_HdmiGetAttr(OPEN, 0, E_QZ_DISPOUT_HDMI_ATTR_AUDIOCONFIGURATION); }, 1, false},
        {"cvbs get", [] { return QZ_DEMO_SCRIPT_DISPOUT_CvbsGetAttr(OPEN, 0, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM); }, 5, true},
        {"index 2", [] { return QZ_DEMO_SCRIPT_DISPOUT_PowerOn(OPEN, 2); }, 0, true},
        {"path 2", [] { return QZ_DEMO_SCRIPT_DISPOUT_GetHandle(E_QZ_DISPOUT_DEVICE_HDMI, 0, 2); }, 0, true},
        {"ttx length 2", [] { return QZ_DEMO_SCRIPT_DISPOUT_CvbsSetAttr(OPEN, 0, E_QZ_DISPOUT_CVBS_ATTR_TTXDATA, 0, 0, 0, 0, 0, 0, 0x41, 2, 1, 0, 0); }, 0, true},
        {"no handle type", [] { return QZ_DEMO_SCRIPT_DISPOUT_PowerOn(static_cast<QZ_DEMO_SCRIPT_HandleType_e>(3), 0); }, 0, true},
        {"no input opened", [] { return QZ_DEMO_SCRIPT_DISPOUT_ConnectInput(OPEN, 0, OPEN, static_cast<QZ_DEMO_SCRIPT_DISPOUT_InputSrcType_e>(3)); }, 0, true},
        {"frc on hdmi: another kind's attribute", [] { return QZ_DEMO_SCRIPT_DISPOUT_FRCGetAttr(OPEN, 0, E_QZ_DISPOUT_FRC_ATTR_MEMC); }, 0, true},
    };
    // The rows run in order and share the open HDMI device, so the audio read must stay after the
    // audio set whose values it fetches. Output is captured anew for each row, so an error block
    // counts for that row alone.
    for (const Case& c : cases) {
        qztest::capture_stdout();
        EXPECT_EQ(c.run(), c.want) << c.what;
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(out.find("[QZ DEMO ERR END]") != std::string::npos, c.block) << c.what << "\n" << out;
    }
    // 48000 Hz and 2 channels are what the "hdmi audio" row set; the next row read them back into
    // this global.
    EXPECT_EQ(_HdmiGetAttrConfiguratine.u32AudioFrequency, 48000u);
    EXPECT_EQ(_HdmiGetAttrConfiguratine.u32ChannelCount, 2u);
    std::string t = trace();
    EXPECT_EQ(qztest::count(t, "QZ_DISPOUT_HdmiSetAttr(" + qzsim::fmt("0x%x", hdmi) + ", 6"), 0u) << "attribute 6 calls nothing";
    EXPECT_EQ(qztest::count(t, "QZ_DISPOUT_CvbsSetAttr("), 0u) << "the refused length reaches nothing";
    // Unlike the refused length, the missing input is not stopped early: the invalid handle
    // 0xffffffff is passed on, and the API itself answers 3.
    EXPECT_EQ(qztest::count(t, "QZ_DISPOUT_ConnectInput(" + qzsim::fmt("0x%x", hdmi) + ", 0xffffffff) = 3"), 1u) << t;
}

TEST_F(Console, PanelBacklightAndInfo) {
    // The arguments are type, path and device id, so this is panel 1 on path 0. GetHandle takes
    // the id before the path.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPOUT_Open(E_QZ_DISPOUT_DEVICE_PANEL, 0, 1), 1u);
    // The level is scaled onto panel 1's range of 100 to 355. 1000 is first held to 255, which
    // gives 100 + 255 * 255 / 255 = 355.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr(OPEN, 0, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE, 1000, 0, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr(OPEN, 0, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE), 1u);
    EXPECT_EQ(_PanelGetAttrVALUE, 355u) << "1000 counts as 255: the range maximum";
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr(OPEN, 0, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE, 0, 0, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr(OPEN, 0, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE), 1u);
    // Level 0 gives the bottom of the range, 100, and not a raw 0.
    EXPECT_EQ(_PanelGetAttrVALUE, 100u);
    qztest::capture_stdout();
    // Panel info can be read but not set: the set answers 5, and its output is captured only to
    // keep it off the test log.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr(OPEN, 0, E_QZ_DISPOUT_PANEL_ATTR_PANEL_INFO, 0, 0, 0), 5u);
    qztest::captured_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr(OPEN, 0, E_QZ_DISPOUT_PANEL_ATTR_PANEL_INFO), 1u);
    EXPECT_EQ(_PanelGetAttrINFO.u16Width, 3840);
    EXPECT_EQ(_PanelGetAttrINFO.u16Height, 2160);
    qztest::capture_stdout();
    // One capture spans both commands. The CVBS read is still refused with 5, but its error block,
    // which the attribute table sees at level 1, is gone. TearDown restores level 1 for the next
    // test.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_NONE), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPOUT_CvbsGetAttr(OPEN, 0, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM), 5u);
    EXPECT_EQ(qztest::captured_stdout(), "[QZ DEMO PASS END]\n") << "level 0 silences every block";
}

}  // namespace
