// External-input checks that wait by design: the teletext checks (5 s of data, 1 s after) and
// the function test's wait for a signal.
#include <gtest/gtest.h>

#include <string>

#include "audio/qz_demo_audio.h"
#include "capture.h"
#include "console_run.h"
#include "inputs/qz_demo_extin_script.h"
#include "inputs/qz_demo_extin_test.h"
#include "module_down.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

struct TtxCase {
    const char* name;
    const char* lines;  // the CVBS port's teletext lines
    bool pass;
    const char* text;   // what the module test prints for it
};

class ExtinTeletext : public ::testing::TestWithParam<TtxCase> {};

// The module test fails on a bad line or no data; the console check reports them in error
// blocks and still passes.
TEST_P(ExtinTeletext, ModuleTestAndConsoleCheckJudgeTheLines) {
    const TtxCase& c = GetParam();
    qztest::TempDevice dev(nlohmann::json::parse(std::string(R"({"extin": {"inputs": [
        {"type": "cvbs", "index": 0, "width": 720, "height": 576, "timeline": [{"at_ms": 0, "status": 0}],
         "ttx_lines": )") + c.lines + "}]}}"));
    qztest::take_down(QZ_EXTIN_DeInit);
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    ASSERT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 0), 1u);
    ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenSource("cvbs", 0, 0, 0, 0, 720, 576), 1u);
    qztest::capture_stdout();
    QZ_U32 r = QZ_ModuleTest_EXTIN_TTXVBI("cvbs");
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(r, c.pass ? 1u : 0u) << out;
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
    QZ_ModuleTest_EXTIN_CloseSource("cvbs", 0, 0);
    QZ_ModuleTest_EXTIN_UninstallEnv(0, 0);

    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_CVBS, 0, 0), 1u);
    _u8ExtinDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    qztest::capture_stdout();
    r = QZ_DEMO_SCRIPT_EXTIN_TTXVBI(E_QZ_EXTIN_INPUTSOURCE_CVBS, 0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN);
    out = qztest::captured_stdout();
    EXPECT_EQ(r, 1u) << out;
    EXPECT_EQ(out.find("[QZ DEMO ERR ]") == std::string::npos, c.pass) << out;
    if (!c.pass) {
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
    QZ_DEMO_SCRIPT_EXTIN_Close(E_QZ_EXTIN_INPUTSOURCE_CVBS, 0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN);
    QZ_DEMO_SCRIPT_EXTIN_DeInit();
}

INSTANTIATE_TEST_SUITE_P(Lines, ExtinTeletext,
                         ::testing::Values(TtxCase{"good", "[7, 22, 318, 335]", true, "auto test pass"},
                                           TtxCase{"line23", "[7, 23]", false, "data ERROR! "},
                                           TtxCase{"none", "[]", false, " no callback data! "}),
                         [](const ::testing::TestParamInfo<TtxCase>& i) { return std::string(i.param.name); });

// Start shows HDMI with sound; Stop takes both down and hands the input back to the audio
// module's own EXTIN environment.
TEST(ExtinFunctionTest, StartShowsTheInputWithSoundAndStopHandsTheInputBack) {
    qztest::TempDevice dev;
    dev.enable_trace();
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_FunctionTest_EXTIN_Start(0, "hdmi", 0, 0, 1920, 1080), 1u);
    const QZ_HANDLE in = _hExtinHandle[E_QZ_EXTIN_INPUTSOURCE_HDMI];
    EXPECT_EQ(_hAudInputHandle, in);
    EXPECT_EQ(QZ_FunctionTest_EXTIN_Stop(0, "hdmi"), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("+++++++video signal locked+++++++"), std::string::npos) << out;
    EXPECT_EQ(_FlagExtinFuctionTest, 0) << "cleared by Stop";
    // The decoder is connected to the shown input, then started, then both taken down.
    const auto calls = qztest::trace_calls(dev);
    size_t connect = 0, start = 0, stop = 0, close = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].fn == "QZ_AUDIO_ConnectInput" && calls[i].line.find(qzsim::fmt("0x%x)", in)) != std::string::npos)
            connect = i + 1;
        if (calls[i].fn == "QZ_AUDIO_Start" && !start) start = i + 1;
        if (calls[i].fn == "QZ_AUDIO_Stop") stop = i + 1;
        if (calls[i].fn == "QZ_EXTIN_Close") close = i + 1;
    }
    ASSERT_TRUE(connect && start && stop && close);
    EXPECT_LT(connect, start);
    EXPECT_LT(start, stop);
    // The audio module's own EXTIN environment now opens its input again.
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_AUDIO_InstallEnv("EXTIN", "cvbs", "0", "0", "0"), 1u);
    out = qztest::captured_stdout();
    EXPECT_NE(_hAudInputHandle, QZ_INVALID_HANDLE) << out;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_AUDIO_UninstallEnv("EXTIN"), 1u);
    qztest::captured_stdout();
}

TEST(ExtinFunctionTest, WithoutASignalTheSoundStartsAfterEightSeconds) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "vga", "index": 0, "width": 1024, "height": 768, "timeline": [{"at_ms": 0, "status": 1}]}]}})"));
    qztest::take_down(QZ_EXTIN_DeInit);
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    const uint64_t t0 = qzsim::now_ms();
    qztest::capture_stdout();
    QZ_U32 r = QZ_FunctionTest_EXTIN_Start(2, "vga", 0, 0, 1920, 1080);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(r, 1u) << out;
    EXPECT_GE(qzsim::now_ms() - t0, 7900u);
    EXPECT_NE(out.find("time out,so we start audio decoder directly"), std::string::npos) << out;
    EXPECT_NE(out.find("u8windowIndex = 0, u8AudPath = 0"), std::string::npos) << "selector 2 is the main window";
    qztest::capture_stdout();
    EXPECT_EQ(QZ_FunctionTest_EXTIN_Stop(2, "vga"), 1u);
    qztest::captured_stdout();
}

}  // namespace

namespace {

// The auto test shows the auto-test source (VGA) for 5 s and takes it down; its verdicts are
// those of the flows it calls.
TEST(ExtinAutoTest, ShowsVgaForFiveSecondsAndTakesItDown) {
    qztest::TempDevice dev;
    dev.enable_trace();
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    const uint64_t t0 = qzsim::now_ms();
    qztest::capture_stdout();
    EXPECT_EQ(Auto_Test_ExtIn_main(), 0);
    std::string out = qztest::captured_stdout();
    EXPECT_GE(qzsim::now_ms() - t0, 5000u);
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_GE(qztest::count(out, "[QZ_DEMO_EXTIN_Open]auto test pass"), 1u) << out;
    EXPECT_GE(qztest::count(out, "[QZ_DEMO_EXTIN_DeInit]auto test pass"), 1u) << out;
    size_t vga_open = 0;
    for (const auto& c : qztest::trace_calls(dev))
        if (c.fn == "QZ_EXTIN_Open" && c.line.find("(1, 0) = 0") != std::string::npos) ++vga_open;
    EXPECT_EQ(vga_open, 1u);
    EXPECT_EQ(_hExtinHandle[E_QZ_EXTIN_INPUTSOURCE_VGA], QZ_INVALID_HANDLE);
}

}  // namespace
