// Analog TV typed at demo_qz on the default device and run from a script: the channel shown with
// sound and teletext, the frequency asked on the next line, the front-end commands with a
// console-opened tuner, the signal monitor, and the factory records that a second demo_qz reads
// back.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "menu_driver.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;
using qztest::run_console;

// Each test feeds command lines to a demo_qz process on a temporary device and judges the printed
// text and, in some tests, the trace of library calls. Most hand over all lines at once through
// run_console; the monitor test uses MenuDriver, which waits for this prompt before the next line,
// because the signal changes while it runs. A trace has to be enabled before the process starts.
// Records written by one process stay on the device, so a second run on it can read them.
constexpr const char* kPrompt = "QZ > ";

TEST(AtvE2e, ChannelShownWithSoundAndTeletextThenTornDown) {
    qztest::TempDevice dev;
    dev.enable_trace();
    auto r = run_console(dev, joined({"QZ_ModuleTest_ATV_InstallEnv 0 0 1920 1080", "QZ_DEMO_ATV_BaseFlow 136250",
                                      "QZ_ModuleTest_ATV_TTXVBI", "QZ_ModuleTest_ATV_UninstallEnv"}),
                         60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("vif and vd are all locked. goto next step!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Detect Audio Standard:  0"), std::string::npos);
    EXPECT_NE(r.out.find("AFEVideoStandardDetect  = 2"), std::string::npos);
    EXPECT_EQ(count(r.out, "auto test fail"), 0u) << r.out;
    EXPECT_NE(r.out.find("[QZ_ModuleTest_ATV_TTXVBI]auto test pass"), std::string::npos);
    EXPECT_NE(r.out.find("[QZ_ModuleTest_ATV_UninstallEnv]auto test pass"), std::string::npos);
    // At one packet every 40 ms, 5 s give about 125; the limit of 50 leaves room for a slow
    // machine.
    EXPECT_GT(count(r.out, "_QZ_DEMO_ATV_TTXVBI_Callback Start"), 50u) << "a packet a frame for 5 s";
    // The trace: PAL tune, detection, retune in the detected standard, window unmuted, audio
    // started; and the tear-down in its order.
    std::vector<std::string> order;
    // Keeps the watched calls in trace order and folds an unbroken run of the same call into one
    // entry, so two QZ_TUNER_Tune calls in a row count as one. How often a call repeats is
    // therefore not checked here.
    for (const auto& c : qztest::trace_calls(dev)) {
        const std::string& f = c.fn;
        if (f == "QZ_TUNER_Tune" || f == "QZ_AFE_StartAutoStandardDetection" || f == "QZ_AUDIO_Start" ||
            f == "QZ_AFE_SetVideoStandard" || f == "QZ_AUDIO_Close" || f == "QZ_DISPLAY_Close" || f == "QZ_TUNER_Close" ||
            f == "QZ_IIC_DeInit" || f == "QZ_GPIO_DeInit" || f == "QZ_AFE_Close")
            if (order.empty() || order.back() != f) order.push_back(f);
    }
    // QZ_TUNER_Tune stands twice because QZ_AFE_SetVideoStandard falls between the two and breaks
    // the run. The whole list is compared, so a function added to the filter above needs its place
    // here too.
    const std::vector<std::string> want = {"QZ_AUDIO_Start",  "QZ_AFE_StartAutoStandardDetection",
                                           "QZ_TUNER_Tune",   "QZ_AFE_SetVideoStandard",
                                           "QZ_TUNER_Tune",   "QZ_AUDIO_Close",
                                           "QZ_DISPLAY_Close", "QZ_TUNER_Close",
                                           "QZ_IIC_DeInit",   "QZ_GPIO_DeInit",
                                           "QZ_AFE_Close"};
    EXPECT_EQ(order, want);
}

TEST(AtvE2e, TheFrequencyIsTheNextLine) {
    struct Case {
        const char* answer;
        bool tuned;
        const char* says;
    };
    // 83250 is taken as kHz, -1 is the prompt's own way to quit, and a word fails to parse. The
    // last two must leave the tuner alone.
    const Case cases[] = {{"83250", true, "AFEVideoStandardDetect  = 2"},
                          {"-1", false, "Pls input Freq(Khz)!"},
                          {"eighty", false, "not a number"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        qztest::TempDevice dev;
        dev.enable_trace();
        // A frequency of 0 makes the flow ask, and it reads the answer from the same input as the
        // commands, so the answer has to stand directly below the command.
        auto r = run_console(dev, joined({"QZ_ModuleTest_ATV_InstallEnv 0 0 1920 1080", "QZ_DEMO_ATV_BaseFlow 0",
                                          c.answer, "QZ_ModuleTest_ATV_UninstallEnv"}),
                             60000);
        ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(count(qztest::read_file(dev.trace_file()), "QZ_TUNER_Tune(") > 0, c.tuned);
        // A refused answer ends only the flow: the console goes on to the next command and the
        // environment still comes down.
        EXPECT_NE(r.out.find("[QZ_ModuleTest_ATV_UninstallEnv]auto test pass"), std::string::npos) << r.out;
    }
}

TEST(AtvE2e, FrontEndCommandsWithAConsoleTunerAndFactoryReadBack) {
    qztest::TempDevice dev;
    // The tuner is opened by its own commands before the lock command that needs it, and the AFE
    // print level is raised before the AFE output that is checked.
    auto r = run_console(dev, joined({"QZ_DEMO_SCRIPT_TUNER_Init", "QZ_DEMO_SCRIPT_TUNER_Open 0 PAL 0",
                                      "QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel 4", "QZ_DEMO_SCRIPT_AFE_Init",
                                      "QZ_DEMO_SCRIPT_AFE_Open", "QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd 0 0 0 136250 1",
                                      "QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC 0",
                                      "QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection 0",
                                      "QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset 0", "QZ_DEMO_SCRIPT_AFE_SetVifFactory 0",
                                      "QZ_DEMO_SCRIPT_AFE_SetVdFactory 0"}),
                         60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    for (const char* fn : {"QZ_DEMO_SCRIPT_AFE_Init", "QZ_DEMO_SCRIPT_AFE_Open", "QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd",
                           "QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC", "QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection",
                           "QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset"})
        EXPECT_NE(r.out.find(std::string("[QZ DEMO PASS]: ") + fn), std::string::npos) << fn << "\n" << r.out;
    EXPECT_NE(r.out.find("vif and vd are all locked. goto next step!"), std::string::npos);
    EXPECT_NE(r.out.find("Detect Video Standard: 2"), std::string::npos);
    EXPECT_EQ(count(r.out, "The frequency deviation is too large"), 0u);
    // A second demo_qz reads the written records back.
    auto again = run_console(dev, joined({"QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel 3", "QZ_DEMO_SCRIPT_AFE_Init",
                                          "QZ_DEMO_SCRIPT_AFE_Open", "QZ_DEMO_SCRIPT_AFE_SetVifFactory 0",
                                          "QZ_DEMO_SCRIPT_AFE_SetVdFactory 0"}));
    ASSERT_TRUE(again.exited_ok()) << again.out << again.err;
    // Read before the write: already the factory values.
    size_t first = again.out.find("stVifFactoryParams.u8VifTop(");
    // The first print comes from the read that precedes this run's own write, so the values cannot
    // be ones this process has just written.
    ASSERT_NE(first, std::string::npos) << again.out;
    // 32 is the length of the expected text; compare takes that many characters from the output,
    // so the two have to change together.
    EXPECT_EQ(again.out.compare(first, 32, "stVifFactoryParams.u8VifTop(5) ,"), 0);
    EXPECT_NE(again.out.find("                  stVifFactoryParams.u16VifVgaMaximum(28672) , "), std::string::npos);
    EXPECT_NE(again.out.find("               stVdFactoryParams.u8BurstDetectionLowThr(49), "), std::string::npos);
    EXPECT_NE(again.out.find("                stVdFactoryParams.u8FineGain(59), "), std::string::npos);
}

// The same road from a script file: each asked frequency is the script's next line, and "-1"
// ends the flow before anything is tuned.
TEST(AtvE2e, AScriptShowsTheChannelAndAnswersTheFrequency) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::string path = dev.dir() + "/atv.script";
    // The script answers in two ways: first with the literal -1, then with the variable %FREQ,
    // which the @ line sets to 136250. The line with // is a script comment.
    ASSERT_TRUE(qztest::write_file(path, joined({"QZ_ModuleTest_ATV_InstallEnv 0 0 1920 1080", "QZ_DEMO_ATV_BaseFlow 0",
                                                 "-1", "// the channel", "@'%FREQ' = '136250'",
                                                 "QZ_DEMO_ATV_BaseFlow 0", "%FREQ", "QZ_ModuleTest_ATV_TTXVBI",
                                                 "QZ_ModuleTest_ATV_UninstallEnv"})));
    // The refused flow asks Abort/Retry/Ignore on the console: ignored.
    auto r = run_console(dev, "runscript " + path + "\nI\n", 60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    // The question followed directly by its answer shows that the flow took the script's next
    // line; the same check below finds 136250, so %FREQ was replaced by its value.
    EXPECT_NE(r.out.find("Pls input Freq(Khz)! or input -1 quit this test!\n-1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Pls input Freq(Khz)! or input -1 quit this test!\n136250\n"), std::string::npos);
    EXPECT_EQ(r.out.find("load failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("vif and vd are all locked. goto next step!"), std::string::npos);
    EXPECT_NE(r.out.find("AFEVideoStandardDetect  = 2"), std::string::npos);
    EXPECT_EQ(count(r.out, "auto test fail"), 0u) << r.out;
    EXPECT_NE(r.out.find("[QZ_ModuleTest_ATV_TTXVBI]auto test pass"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[QZ_ModuleTest_ATV_UninstallEnv]auto test pass"), std::string::npos);
    std::vector<std::string> tunes;
    bool sound = false;
    for (const auto& c : qztest::trace_calls(dev)) {
        if (c.fn == "QZ_TUNER_Tune") tunes.push_back(c.line);
        sound = sound || c.fn == "QZ_AUDIO_Start";
    }
    // Both tunings belong to the answered flow, the second after the standard is detected. A third
    // would suggest that the flow ended by -1 had reached the tuner.
    ASSERT_EQ(tunes.size(), 2u) << "the answered channel and its retune; nothing for -1";
    EXPECT_NE(tunes[0].find("136250"), std::string::npos) << tunes[0];
    EXPECT_TRUE(sound);
}

// Every command whose flow asks takes its answer from the script: the display outputs' analog
// environment runs the base flow with 0.
TEST(AtvE2e, TheOutputsAnalogEnvironmentTakesItsFrequencyFromTheScript) {
    qztest::TempDevice dev;
    const std::string path = dev.dir() + "/dispout_atv.script";
    // The line after the install command has to be its answer; if the flow did not take it, the
    // script would run it as a command.
    ASSERT_TRUE(qztest::write_file(path, joined({"QZ_DISPOUT_InstallATVEnv 0 0 1920 1080", "136250",
                                                 "QZ_DISPOUT_UninstallATVEnv"})));
    auto r = run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_EQ(r.out.find("load failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Pls input Freq(Khz)! or input -1 quit this test!\n136250\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("af QZ_DEMO_ATV_BaseFlow"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("next (A(bort)/R(etry)/I(gnore))?"), std::string::npos) << "every step passes\n" << r.out;
}

// The front-end monitor typed at demo_qz over a channel whose signal comes and goes: the window is
// shown on the lock and the loss reported; a second monitor is refused.
TEST(AtvE2e, MonitorFollowsTheSignal) {
    // Lock and detection times add up to 40 + 40 + 60 = 140 ms, while the signal stays from 700 to
    // 1800 ms, so the monitor has nearly a second to see it locked. Starting without a signal
    // makes the lock a change to report.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"atv": {"vif_lock_ms": 40, "vd_lock_ms": 40, "detect_ms": 60,
        "channels": [{"carrier_khz": 136250, "video": 2, "audio": 0, "timeline": [
            {"at_ms": 0, "signal": false}, {"at_ms": 700, "signal": true}, {"at_ms": 1800, "signal": false}]}]}})"));
    qztest::MenuDriver m({qztest::console_program(dev)}, dev.env());
    ASSERT_TRUE(m.reach({kPrompt}));
    // The tuner, front end, display and window have to be open before the monitor starts, since it
    // shows that window on a lock. Waiting for the prompt after each line stops a command from
    // running ahead of the one before.
    for (const char* line : {"QZ_DEMO_SCRIPT_TUNER_Init", "QZ_DEMO_SCRIPT_TUNER_Open 0 PAL 0", "QZ_DEMO_SCRIPT_AFE_Init",
                             "QZ_DEMO_SCRIPT_AFE_Open", "QZ_DEMO_SCRIPT_DISPLAY_Init", "QZ_DEMO_SCRIPT_DISPLAY_Open 0 1",
                             "QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle 0 0 0 1", "QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel 3",
                             "QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd 0 0 0 136250 1"})
        ASSERT_TRUE(m.step(line, {kPrompt}));
    ASSERT_TRUE(m.step("QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread 0 0 0 0", {"Watch Thread Up...", kPrompt}));
    // Remembers the step that started the monitor. The wait for the signal searches from there,
    // since its messages may already have been printed while the second create was being answered.
    const size_t created = m.steps() - 1;
    ASSERT_TRUE(
        m.step("QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread 0 0 0 0", {"Signel Moniter Thread Already Running", kPrompt}));
    // Until the monitor has seen the signal come at 0.7 s and go at 1.8 s, however late it polls.
    ASSERT_TRUE(m.reach_since(created, {"eLastAFESignalStatus = 0, eCurrentAFESignalStatus = 2 rovalk", "unlock rovalk"}));
    ASSERT_TRUE(m.step("QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread", {"Delete Signel Moniter Thread Done", kPrompt}));
    EXPECT_EQ(0, m.finish("QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread")) << m.out() << m.err();
    const std::string& out = m.out();
    const size_t up = out.find("Watch Thread Up...");
    ASSERT_NE(up, std::string::npos) << out;
    // Each search up to the delete starts at the previous hit, so the texts must come in this
    // order: started, locked, lost, deleted. Status 0 is locked and 2 is unlocked.
    const size_t locked = out.find("eCurrentAFESignalStatus = 0 rovalk", up);
    ASSERT_NE(locked, std::string::npos) << out;
    EXPECT_NE(out.find("QZ_DEMO_DISPLAY_DisableMute", locked), std::string::npos) << "the window is shown once locked";
    const size_t lost = out.find("eLastAFESignalStatus = 0, eCurrentAFESignalStatus = 2 rovalk", locked);
    ASSERT_NE(lost, std::string::npos) << out;
    EXPECT_NE(out.find("unlock rovalk", lost), std::string::npos);
    const size_t done = out.find("Delete Signel Moniter Thread Done", lost);
    ASSERT_NE(done, std::string::npos) << out;
    // Searched from the start message and not from done, so the thread's exit message may come
    // before or after the delete reports its end.
    EXPECT_NE(out.find("Watch Thread Exit...", up), std::string::npos);
    EXPECT_NE(out.find("Signel Moniter Thread Not Found", done), std::string::npos) << "the second delete";
}

}  // namespace
