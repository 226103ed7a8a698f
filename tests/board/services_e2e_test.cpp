// The cipher, OS, system, IR, CI and bring-up commands from a script run with runscript at
// demo_qz on the default device, and the cipher test at the prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console_run.h"
#include "pty_runner.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;

// One console process runs the whole script and the checks read its collected output afterwards,
// so the counts and texts below have to follow the list of steps.
TEST(ServicesScript, EveryStepPasses) {
    qztest::TempDevice dev;
    const std::string path = dev.dir() + "/services.script";
    // The encrypt step stands on both sides of the decrypt step, which is why its success line is
    // expected twice and the decrypt line once.
    ASSERT_TRUE(qztest::write_file(
        path, joined({"QZ_Encrypt_Test", "QZ_Decrypt_Test", "QZ_Encrypt_Test", "QZ_OS_TaskTest", "QZ_OS_MutexTest",
                      "QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel 3", "QZ_DEMO_SCRIPT_SYS_Init",
                      "QZ_DEMO_SCRIPT_SYS_GetDeviceId", "QZ_DEMO_SCRIPT_SYS_DeInit", "QZ_DEMO_IRRT_Test",
                      "QZ_DEMO_SCRIPT_IRRT_Init 0", "QZ_DEMO_SCRIPT_IRRT_Open", "QZ_DEMO_SCRIPT_IRRT_Close 0",
                      "QZ_DEMO_SCRIPT_IRRT_DeInit", "QZ_DEMO_SCRIPT_PCMCIA_SetDemoDebugLevel 3",
                      "QZ_DEMO_SCRIPT_PCMCIA_Init 0", "QZ_DEMO_SCRIPT_PCMCIA_Open 0 0", "QZ_DEMO_SCRIPT_PCMCIA_ResetHW 0 0",
                      "QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize 0 0", "QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize 0 0",
                      "QZ_DEMO_SCRIPTS_PCMCIA_ExChange 0 0", "QZ_DEMO_SCRIPT_PCMCIA_Close 0 0",
                      "QZ_DEMO_SCRIPT_PCMCIA_DeInit", "Kit_bringup_blackspot_select 0 0",
                      "Kit_bringup_blackspot_select 1 3"})));
    // Standard input holds just the runscript line and no answer to the abort, retry or ignore
    // question, so a failing step would leave that question in the output.
    const auto r = qztest::run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string& out = r.out;
    EXPECT_EQ(count(out, "AES ECB Encrypt test success"), 2u) << out;
    EXPECT_EQ(count(out, "AES ECB Decrypt test success"), 1u) << out;
    // The time varies from run to run, so the match begins after the number.
    EXPECT_NE(out.find(" ms to obtain Mutex\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Attr_ChipID = 56008b70000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ExChange:5 PASS\n"), std::string::npos) << out;
    EXPECT_NE(out.find("2. binder_walker...ready!\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("next (A(bort)/R(etry)/I(gnore))?"), std::string::npos) << "every step passed\n" << out;
}

TEST(ServicesPrompt, CipherTestAtThePrompt) {
    qztest::TempDevice dev;
    qztest::PtyProgram pty({qztest::program_path("demo_qz")}, dev.env());
    ASSERT_TRUE(pty.started()) << pty.error();
    ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
    // The mark is taken before the keys are sent, so the wait starts at this command and cannot
    // lose text that arrives quickly.
    size_t from = pty.mark();
    pty.write_keys("QZ_Decrypt_Test\r");
    EXPECT_TRUE(pty.wait_for("AES ECB Decrypt test success", 5000, from)) << pty.output();
    // Ctrl-D is the terminal's end of input, on which the console is expected to leave with status
    // 0.
    pty.write_keys("\x04");
    EXPECT_EQ(pty.wait_exit(), 0) << pty.output();
}

// The keypad viewer on a device without its font, at the prompt and from a script: the command
// reports DirectFB's refusal and fails, and the console goes on with the next command.
TEST(ServicesPrompt, KeypadViewerWithoutItsFontFailsAndTheConsoleGoesOn) {
    qztest::TempDevice dev;
    // The font goes before either console starts, so both runs below find it absent.
    std::remove(dev.root("applications/bin/keypad.ttf").c_str());
    {
        qztest::PtyProgram pty({qztest::program_path("demo_qz")}, dev.env());
        ASSERT_TRUE(pty.started()) << pty.error();
        ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
        size_t from = pty.mark();
        pty.write_keys("QZ_KEYPAD_Test\r");
        // Both waits search from the same mark, so the order in which the two texts arrive does
        // not matter.
        EXPECT_TRUE(pty.wait_for("qz_demo_keypad <", 10000, from)) << pty.output();
        EXPECT_TRUE(pty.wait_for("CreateFont", 10000, from)) << pty.output();
        // A fresh mark ties the pass line to the second command.
        from = pty.mark();
        pty.write_keys("QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel 4\r");
        EXPECT_TRUE(pty.wait_for("[QZ DEMO PASS END]", 5000, from)) << pty.output();
        pty.write_keys("\x04");
        EXPECT_EQ(pty.wait_exit(), 0) << pty.output();
    }
    const std::string path = dev.dir() + "/keypad.script";
    ASSERT_TRUE(qztest::write_file(path, joined({"QZ_KEYPAD_Test", "QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel 4"})));
    const auto r = qztest::run_console(dev, "runscript " + path + "\nI\n", 30000);
    ASSERT_FALSE(r.timed_out) << r.out;
    // The refusal may come out on either stream, so both are searched.
    EXPECT_NE((r.out + r.err).find("CreateFont"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("next (A(bort)/R(etry)/I(gnore))?"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[QZ DEMO PASS END]"), std::string::npos) << r.out;
}

}  // namespace
