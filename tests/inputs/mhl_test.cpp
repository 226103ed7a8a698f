// The MHL source road over the model: shown in a window at the watch's third differing poll,
// its remote keys answered RCPK or RCPE, an IR key sent; and the console's refusals and the
// bounded CBUS retries.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture.h"
#include "console_run.h"
#include "inputs/qz_demo_extin_script.h"
#include "inputs/qz_demo_mhl.h"
#include "module_down.h"
#include "qztest.h"

namespace {

int count_calls(const qztest::TempDevice& dev, const std::string& call) {
    int n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(call) != std::string::npos;
    return n;
}

bool wait_call(const qztest::TempDevice& dev, const std::string& call) {
    for (int i = 0; i < 500; ++i) {
        if (count_calls(dev, call) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits (up to 10 s) until `call` stands in the trace more than `n` times.
bool wait_more(const qztest::TempDevice& dev, const std::string& call, int n) {
    for (int i = 0; i < 1000; ++i) {
        if (count_calls(dev, call) > n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The MHL port's input has a signal only while the MHL cable is in: the window is muted while
// the cable is out and shown again when it is back. The cable leaves late enough for a slow
// start (the sanitizers, a loaded machine) to have shown the input first.
TEST(MhlFlow, TheInputsCableFollowsTheMhlCable) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"mhl": {"rcp": [], "cable": [
        {"at_ms": 0, "plugged": true}, {"at_ms": 4000, "plugged": false}, {"at_ms": 5500, "plugged": true}]}})"));
    dev.enable_trace();
    qztest::take_down(QZ_MHL_DeInit);
    qztest::take_down(QZ_EXTIN_DeInit);
    QZ_DEMO_SCRIPT_MHL_VariableInit();
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_DEMO_MHL_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_MHL_Start("hdmi", 0, 0, 0, 0, 1920, 1080), 1u);
    const QZ_HANDLE in = _hExtinMhlHandle[E_QZ_EXTIN_INPUTSOURCE_HDMI];
    const int muted = count_calls(dev, "QZ_DISPLAY_EnableWindowMute");
    ASSERT_TRUE(wait_more(dev, "QZ_DISPLAY_EnableWindowMute", muted)) << "muted once the cable is out";
    const int shown = count_calls(dev, "QZ_DISPLAY_DisableWindowMute");
    QZ_U32 status = E_QZ_EXTIN_SIGNAL_STABLE;
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(in, &status), QZ_OK);
    EXPECT_NE(status, static_cast<QZ_U32>(E_QZ_EXTIN_SIGNAL_STABLE));
    EXPECT_NE(QZ_MHL_GetCableDetectStatus(_hMhlHandle), QZ_OK);
    EXPECT_TRUE(wait_more(dev, "QZ_DISPLAY_DisableWindowMute", shown)) << "shown again when it is back";
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(in, &status), QZ_OK);
    EXPECT_EQ(status, static_cast<QZ_U32>(E_QZ_EXTIN_SIGNAL_STABLE));
    EXPECT_EQ(QZ_MHL_GetCableDetectStatus(_hMhlHandle), QZ_OK);
    EXPECT_EQ(QZ_DEMO_MHL_Resume("hdmi", 0, 0), 1u);
    EXPECT_EQ(QZ_DEMO_MHL_DeInit(0, 0), 1u);
    const std::string out = qztest::captured_stdout();
    const size_t on = out.find("\r\n QZ_DEMO_DISPLAY_DisableMute");  // shown while the cable is in
    ASSERT_NE(on, std::string::npos) << out;
    const size_t off = out.find("\r\n QZ_DEMO_DISPLAY_EnableMute", on);
    ASSERT_NE(off, std::string::npos) << out;
    EXPECT_NE(out.find("\r\n QZ_DEMO_DISPLAY_DisableMute", off), std::string::npos) << out;
}

TEST(MhlFlow, SourceShownKeysAnsweredAndIrSent) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"mhl": {"rcp": [
        {"at_ms": 100, "key": 0}, {"at_ms": 150, "key": 1}, {"at_ms": 200, "key": 2}, {"at_ms": 250, "key": 3}]}})"));
    dev.enable_trace();
    qztest::take_down(QZ_MHL_DeInit);
    qztest::take_down(QZ_EXTIN_DeInit);
    QZ_DEMO_SCRIPT_MHL_VariableInit();
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_DEMO_MHL_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_MHL_Start("hdmi", 0, 0, 0, 0, 1920, 1080), 1u);
    EXPECT_EQ(QZ_DEMO_MHL_Start("hdmi", 0, 0, 0, 0, 1920, 1080), 0u);  // the window's watch runs
    EXPECT_EQ(QZ_DEMO_MHL_Start("hdmi", 0, 2, 0, 0, 1920, 1080), 0u);  // no window 2
    EXPECT_TRUE(wait_call(dev, "rcpe(0x3)"));
    EXPECT_TRUE(wait_call(dev, "QZ_DISPLAY_SetWindowZOrder"));
    EXPECT_EQ(QZ_DEMO_MHL_IRKeyProcess(65), 1u);
    EXPECT_EQ(QZ_DEMO_MHL_Resume("hdmi", 0, 0), 1u);
    EXPECT_EQ(QZ_DEMO_MHL_Resume("hdmi", 0, 0), 1u);  // no watch left to join
    EXPECT_EQ(QZ_DEMO_MHL_DeInit(0, 0), 1u);
    const std::string out = qztest::captured_stdout();
    for (const char* t : {"Module init success!", "QZ_MHL_SourceChange Success!!", "Receive RCP Key 0x1 from source.",
                          "RCP_KEYID_UP", "RCP_KEYID_SELECT", "RCP_KEYID_DOWN", "Key ID is not supported",
                          "\r\n QZ_DEMO_DISPLAY_DisableMute", "MHL SendIR Success!!"})
        EXPECT_NE(out.find(t), std::string::npos) << t << "\n" << out;
    EXPECT_EQ(qztest::count(out, "\r\n QZ_DEMO_DISPLAY_DisableMute"), 1u);  // one switch, at the third poll
    for (const char* t : {"rcpk(0x0)", "rcpk(0x1)", "rcpk(0x2)", "rcpe(0x3)", "ir_sent(65)"})
        EXPECT_EQ(count_calls(dev, t), 1) << t;
}

TEST(MhlConsole, RefusalsAndBoundedCbusRetries) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"mhl": {"cable": [{"at_ms": 0, "plugged": false}]}})"));
    dev.enable_trace();
    qztest::take_down(QZ_MHL_DeInit);
    qztest::take_down(QZ_EXTIN_DeInit);
    QZ_DEMO_SCRIPT_MHL_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_DEMO_SCRIPT_MHL_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_MHL_Open(0), 1u);
    const int calls = static_cast<int>(dev.trace_lines().size());
    EXPECT_EQ(QZ_DEMO_SCRIPT_MHL_GetCableDetectStatus(1, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);  // slot 1
    EXPECT_EQ(QZ_DEMO_SCRIPT_MHL_Open(1), 0u);
    EXPECT_EQ(static_cast<int>(dev.trace_lines().size()), calls);  // refused before any call
    EXPECT_EQ(QZ_DEMO_SCRIPT_MHL_GetCbusStatus(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 0u);
    EXPECT_EQ(count_calls(dev, "QZ_MHL_GetCbusStatus("), 1);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QZ_DEMO_SCRIPT_MHL_GetCbusStatus(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3), 0u);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(count_calls(dev, "QZ_MHL_GetCbusStatus("), 4);
    EXPECT_GT(s, 1.4);
    EXPECT_EQ(QZ_DEMO_SCRIPT_MHL_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_MHL_DeInit(), 1u);
    const std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("QZ_MHL_GetCbusStatus(hMhl) return FALSE"), std::string::npos) << out;
}

// The stand-alone menu: each line names a step, its questions take the next lines, a window
// rectangle off the panel is ignored, "quit" takes everything down; the module stays marked
// initialised, so a later "init" ends the menu, as does the end of its input.
TEST(MhlMenu, RunsTheSourceFromItsLines) {
    qztest::TempDevice dev;
    dev.enable_trace();
    qztest::take_down(QZ_MHL_DeInit);
    qztest::take_down(QZ_EXTIN_DeInit);
    QZ_DEMO_SCRIPT_MHL_VariableInit();
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    _u8MhlInited = 0;
    qztest::capture_stdout();
    int r = -1;
    {
        qztest::StdinText in(
            "init\ngetcable\nmain 0 0 0 1080\nmain 1919 0 2 1080\nmain 0 1080 100 100\nmain 0 0 1920 1080\n"
            "sendir\n65\nsetvbus\nx\nclosemain\nautoswitch\n1\nhdmi\nclosemain\nbogus\nquit\ngetcable\n");
        r = DEMO_MHL_main();
    }
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(r, 1) << out;
    const char* const in_order[] = {"Command: \n<init><><><><>\nenter input source!\n", "Enter Module Init!",
                                    "Module init success!", "MHL Cable is Link!!", "main win rect (0,0,0,1080)",
                                    "main win rect (1919,0,2,1080)", "main win rect (0,1080,100,100)",
                                    "main win rect (0,0,1920,1080)", "QZ_MHL_SourceChange Success!!", "Input IRKey!",
                                    "IR sending........", "MHL SendIR Success!!", "input vbus!", "not a number",
                                    "QZ_DEMO_DISPLAY_EnableMute! ", "Open Auto Switch Fuction?",
                                    "Please input which HDMI is for MHL port!", "QZ_MHL_SourceChange Success!!",
                                    "<bogus><><><><>", "quit MHL demo!!!!!"};
    size_t at = 0;
    for (const char* t : in_order) {
        at = out.find(t, at);
        ASSERT_NE(at, std::string::npos) << t << "\n" << out;
    }
    EXPECT_EQ(qztest::count(out, "Command: quit"), 0u) << "nothing after quit";
    EXPECT_EQ(count_calls(dev, "QZ_MHL_SourceChange("), 2) << "the one good rectangle and the switch";
    EXPECT_EQ(count_calls(dev, "ir_sent(65)"), 1);
    EXPECT_EQ(count_calls(dev, "QZ_MHL_SetVbusControl("), 0);
    EXPECT_EQ(count_calls(dev, "QZ_MHL_SetAutoSwitch("), 1);
    EXPECT_EQ(count_calls(dev, "QZ_MHL_Close("), 1);

    const struct {
        const char* lines;
        const char* says;
    } ends[] = {{"init\n", "MHL module has inited!"}, {"getcbus\n", "MHL Cbus is not OK!!!"}, {"", ""}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.lines);
        qztest::capture_stdout();
        {
            qztest::StdinText in(e.lines);
            r = DEMO_MHL_main();
        }
        out = qztest::captured_stdout();
        EXPECT_EQ(r, 0);
        EXPECT_NE(out.find(e.says), std::string::npos) << out;
    }
}

}  // namespace
