// The CEC and MHL roads typed at demo_qz on the default device: the receive thread's address search,
// report and an injected frame from the prompt, the ARC hand-shake from a script, and the MHL
// source shown with its keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

using qztest::joined;
using qztest::run_console;

// Runs the demo console as a separate program against a temporary device and judges it from
// outside. Each test feeds it command lines, directly on standard input or through a script file
// started with runscript, and requires a good exit before looking further. The printed text is
// then searched for expected messages, each on its own, so their order is not checked. Where text
// is not enough, the test reads back the device's call trace, which it switched on before the run,
// and compares or counts the calls.
TEST(CecConsoleE2e, ReceiveThreadFromThePrompt) {
    qztest::TempDevice dev(nlohmann::json::parse(
        R"({"cec": {"inject": [{"at_ms": 600, "frame": [64, 4]}, {"at_ms": 700, "frame": [79, 132, 16, 0, 4]}]}})"));
    dev.enable_trace();
    // The two second sleep keeps the receive thread running past the frames set for 600 and 700
    // ms; stopping straight after the start would leave them no time to arrive.
    qztest::ProgramResult r =
        run_console(dev, joined({"QZ_CEC_Init", "QZ_CEC_Start", "Sleep 2", "QZ_CEC_Stop", "QZ_CEC_Deinit"}));
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    for (const char* t : {"CEC Install Success!!", "[CEC] FindMyAddress [retry = 0] => Bus is busy or not.",
                          "[CEC] FindMyAddress = TV ", "Send Tx Msg success!!!", "<Image View On> ",
                          "[CEC] E_QZ_CEC_OP_OTP_IMAGE_VIEW_ON", "<Report Phy Addr> ",
                          "[CEC]E_QZ_CEC_OP_SI_REPORT_PHY_ADDR:1000", "CEC Deinit Success!!"})
        EXPECT_NE(r.out.find(t), std::string::npos) << t << "\n" << r.out;
    // The bus as the model saw it: the busy probe and the free poll of 0, the report of 0.0.0.0.
    std::vector<std::string> bus;
    // Only bus traffic is kept, in trace order, and each line is cut to start at the function name
    // so that what stands before it does not enter the comparison. The name must occur in the
    // line, since substr throws when find returns npos.
    for (const auto& c : qztest::trace_calls(dev))
        if (c.module == "CEC" && (c.fn == "poll_free" || c.fn == "poll_taken" || c.fn == "tx" || c.fn == "rx"))
            bus.push_back(c.line.substr(c.line.find(c.fn)));
    // Must stay an ASSERT: the indexing below would run past the end of a shorter list. More
    // entries are allowed, as later traffic is not pinned here.
    ASSERT_GE(bus.size(), 5u);
    EXPECT_EQ(bus[0], "poll_free(00) = 0");
    EXPECT_EQ(bus[1], "poll_free(00) = 0");
    // Header 0f is address 0 to broadcast, 84 the report opcode, then two bytes of physical
    // address and a device type of 0, TV.
    EXPECT_EQ(bus[2], "tx(0f 84 00 00 00) = 0");
    // The first injected frame, 64 and 4 in hex. It must come after the report, so the address
    // search has to be over before it arrives.
    EXPECT_EQ(bus[3], "rx(40 04) = 0");
}

TEST(CecConsoleE2e, ArcHandShakeFromAScript) {
    qztest::TempDevice dev;
    const std::string path = dev.dir() + "/cec_arc.script";
    // The audio environment goes up before the ARC commands and comes down after them, so the
    // order of these lines matters. The ASSERT ends the test here if the script could not be
    // written.
    ASSERT_TRUE(qztest::write_file(path, joined({"QZ_AOUT_InstallEnv 11 0 0", "QZ_DEMO_SCRIPT_CEC_SetDemoDebugLevel 3",
                                                 "QZ_DEMO_SCRIPT_CEC_ARC_Start", "QZ_DEMO_SCRIPT_CEC_ARC_Stop",
                                                 "QZ_AOUT_UninstallEnv"})));
    qztest::ProgramResult r = run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    for (const char* t : {"QZ_CEC_SendTxMsg:Request physical address success", "CEC ARC Init Success",
                          "[CEC]Report ARC Init", "[CEC] SAD0: 21-7-80", "[CEC] SAD3: 85-7-1", "[CEC]update EDID",
                          "CEC stop get msg!", "QZ_CEC_SendTxMsg:Request ARC Termination success",
                          "[CEC]Report ARC Terminated", "[CEC]reset EDID", "CEC ARC Terminated Success"})
        EXPECT_NE(r.out.find(t), std::string::npos) << t << "\n" << r.out;
    // The messages above can all be present even if muting the TV speaker failed, so that failure
    // is ruled out by its own text.
    EXPECT_EQ(r.out.find("mute TV speaker failed"), std::string::npos);
}

}  // namespace

namespace {

TEST(MhlConsoleE2e, SourceRoadFromThePrompt) {
    qztest::TempDevice dev;
    dev.enable_trace();
    // The sleep comes between the start and the IR key to leave the source time to send its RCP
    // keys; the source is resumed and the module taken down last.
    qztest::ProgramResult r = qztest::run_console(
        dev, qztest::joined({"QZ_MHL_Init", "QZ_MHL_Start hdmi 0 0 0 0 1920 1080", "Sleep 2", "QZ_MHL_Sendir 65",
                             "QZ_MHL_Resume hdmi 0 0", "QZ_MHL_DeInit 0 0"}));
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    // Two keys are expected, to cover both outcomes: 0x1 is a known key and gives RCP_KEYID_UP,
    // while 0x3 is answered as not supported.
    for (const char* t : {"Module init success!", "QZ_MHL_SourceChange Success!!", "Receive RCP Key 0x1 from source.",
                          "RCP_KEYID_UP", "Receive RCP Key 0x3 from source.", "Key ID is not supported",
                          "\r\n QZ_DEMO_DISPLAY_DisableMute", "MHL SendIR Success!!"})
        EXPECT_NE(r.out.find(t), std::string::npos) << t << "\n" << r.out;
    int ir = 0;
    // The comparison adds 0 or 1 per call. One Sendir line must give exactly one ir_sent, so a key
    // sent twice fails as well as one never sent.
    for (const auto& c : qztest::trace_calls(dev)) ir += c.module == "MHL" && c.fn == "ir_sent";
    EXPECT_EQ(ir, 1);
}

}  // namespace

namespace {

// The auto-switch questions take the script's next two lines and nothing after them; without
// answers the command ends cleanly.
TEST(MhlConsoleE2e, AutoSwitchTakesItsAnswersFromTheNextLines) {
    qztest::TempDevice dev;
    dev.enable_trace();
    // The first auto switch is followed by its two answers and then by ordinary commands. The
    // second is the last line of the input, so it finds nothing to read and must report no answer.
    qztest::ProgramResult r = qztest::run_console(
        dev, qztest::joined({"QZ_MHL_Init", "QZ_MHL_AutoSwitch", "1", "hdmi", "QZ_MHL_GetCable", "QZ_MHL_DeInit 0 0",
                             "QZ_MHL_AutoSwitch"}));
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("Please input which HDMI is for MHL port!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("QZ_MHL_SourceChange Success!!"), std::string::npos) << r.out;
    // If the command left 1 or hdmi unread, the console would try them as commands and print this
    // message.
    EXPECT_EQ(r.out.find("not found! please check"), std::string::npos) << "an answer ran as a command\n" << r.out;
    EXPECT_NE(r.out.find("no answer"), std::string::npos) << r.out;
    int set = 0, cable = 0;
    for (const auto& c : qztest::trace_calls(dev)) {
        set += c.module == "MHL" && c.fn == "QZ_MHL_SetAutoSwitch";
        cable += c.module == "MHL" && c.fn == "QZ_MHL_GetCableDetectStatus";
    }
    // Two auto switch commands but one set call: the one without answers must not change the
    // setting.
    EXPECT_EQ(set, 1);
    EXPECT_GE(cable, 1) << "the line after the answers ran";
}

// Inside a script file the auto switch's answers are the script's next two lines too.
TEST(MhlConsoleE2e, AutoSwitchInAScriptFileTakesItsNextTwoLines) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::string path = dev.dir() + "/mhl_switch.script";
    ASSERT_TRUE(qztest::write_file(path, joined({"QZ_MHL_Init", "QZ_MHL_AutoSwitch", "1", "hdmi", "QZ_MHL_GetCable",
                                                 "QZ_MHL_Resume hdmi 0 0", "QZ_MHL_DeInit 0 0"})));
    // Standard input holds nothing but the runscript line, so the answers can only come from the
    // script file.
    qztest::ProgramResult r = run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_EQ(r.out.find("load failed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("next (A(bort)/R(etry)/I(gnore))?"), std::string::npos) << "every step passes\n" << r.out;
    // The question, a line break and the answer are matched as one string, which ties each answer
    // to its own question: 1 to the first, hdmi to the second.
    for (const char* t : {"Open Auto Switch Fuction? Input 1 to open or 0 to close !\n1\n",
                          "Please input which HDMI is for MHL port!\nhdmi\n", "QZ_MHL_SourceChange Success!!",
                          "MHL Cable is Link!!"})
        EXPECT_NE(r.out.find(t), std::string::npos) << t << "\n" << r.out;
    int set = 0;
    for (const auto& c : qztest::trace_calls(dev)) set += c.module == "MHL" && c.fn == "QZ_MHL_SetAutoSwitch";
    EXPECT_EQ(set, 1);
}

}  // namespace

namespace {

// The MHL road from a script file: the source shown with its keys and an IR key sent.
TEST(MhlConsoleE2e, SourceRoadFromAScript) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::string path = dev.dir() + "/mhl.script";
    // The cable is queried while the source is still shown, before the resume and the DeInit.
    ASSERT_TRUE(qztest::write_file(path, joined({"QZ_MHL_Init", "QZ_MHL_Start hdmi 0 0 0 0 1920 1080", "Sleep 2",
                                                 "QZ_MHL_Sendir 65", "QZ_MHL_GetCable", "QZ_MHL_Resume hdmi 0 0",
                                                 "QZ_MHL_DeInit 0 0"})));
    qztest::ProgramResult r = run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    // The console asks this when a script step fails, so its absence covers the steps that have no
    // message in the list below.
    EXPECT_EQ(r.out.find("next (A(bort)/R(etry)/I(gnore))?"), std::string::npos) << "every step passes\n" << r.out;
    for (const char* t : {"Module init success!", "QZ_MHL_SourceChange Success!!", "Receive RCP Key 0x1 from source.",
                          "RCP_KEYID_UP", "Key ID is not supported", "\r\n QZ_DEMO_DISPLAY_DisableMute",
                          "MHL SendIR Success!!", "MHL Cable is Link!!"})
        EXPECT_NE(r.out.find(t), std::string::npos) << t << "\n" << r.out;
}

}  // namespace
