// The PWM test and console commands against the channel model: what the test programs, the
// slot refusals, and the waveform kept field by field.
#include <gtest/gtest.h>

#include <string>

#include "board/qz_demo_pwm.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

// Counts trace lines that contain the text, however often it occurs in one. Text that ends at the
// opening bracket matches failed calls as well; adding ") = 0" leaves just those that returned 0.
size_t count_calls(const qztest::TempDevice& dev, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(text) != std::string::npos;
    return n;
}

// Brings the module's init count down to nothing, so the next case starts from an uninitialised
// module.
void deinit_all() {
    while (QZ_PWM_DeInit() == QZ_OK) {
    }
}

TEST(PwmTest, ProgramsTheWholeWaveformWithTheLowByteAsOutputEnable) {
    qztest::TempDevice dev;
    dev.enable_trace();
    qztest::capture_stdout();
    // 256 is 0x100 and its low byte is 0, so the output enable is programmed as 0 although the
    // argument is not zero.
    EXPECT_EQ(QZ_DEMO_PWM_TEST(1, 256), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("bOen         = 0\n"), std::string::npos) << out;
    EXPECT_EQ(qztest::count(out, "auto test pass"), 1u);
    // All nine fields go out in a single call: the mask 0x1FF has nine bits set, one for each
    // value in the line below.
    EXPECT_EQ(count_calls(dev, "QZ_PWM_SetAttr("), 1u);
    EXPECT_EQ(count_calls(dev, "mask 0x1FF, {period 0xffff, duty 0x7fff, shift 0x0, div 0, polarity 0, Vdben 0, "
                               "Rsten 0, Dben 0, Oen 0}) = 0"),
              1u);
    EXPECT_EQ(count_calls(dev, "QZ_PWM_DeInit() = 0"), 1u) << "the test takes the module down again";
}

TEST(PwmTest, BoardWithoutChannelOneGivesOneFailLine) {
    // Leaves out channel 1 and keeps its neighbours, so the failure comes from the missing channel
    // and not from a board without PWM.
    qztest::TempDevice dev(nlohmann::json{{"pwm", {{"channels", {0, 2}}}}});
    qztest::capture_stdout();
    EXPECT_EQ(Auto_Test_PWM_main(), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(qztest::verdicts(out), std::vector<std::string>{"qz_demo_pwm DEMO_PWM_main fail"}) << out;
    deinit_all();
}

TEST(PwmConsole, SlotsRefusalsAndTheKeptWaveform) {
    qztest::TempDevice dev;
    dev.enable_trace();
    QZ_DEMO_SCRIPT_PWM_VariableInit();
    // At this level the error lines are printed, and the two refusals below are counted by them.
    _u8PwmDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    ASSERT_EQ(QZ_DEMO_SCRIPT_PWM_Init(), 1u);

    qztest::capture_stdout();
    // Slot 9 is refused and slot 8 is used below, so 8 is the last valid index. The refusal comes
    // before the module is called, which the empty count of GetHandle calls shows.
    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_GetHandle(9), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_Open(9, 1), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(qztest::count(out, "qz_demo_pwm[QZ DEMO ERR END]"), 2u) << out;
    EXPECT_EQ(count_calls(dev, "QZ_PWM_GetHandle("), 0u);

    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_Open(8, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_Open(8, 0), 1u);
    EXPECT_EQ(count_calls(dev, "QZ_PWM_Open("), 1u) << "a slot that holds a handle passes without a call";

    // The console never programs the output enable, whatever the mask.
    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_SetAttr(8, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0x1FF, 100, 40, 3, 2, 1, 1, 1, 1), 1u);
    QZ_PWM_Attr_t a{};
    // Reads back through the module with the slot's own handle, so the check does not depend on
    // the console's printing.
    ASSERT_EQ(QZ_PWM_GetAttr(_hPWMOpen[8], &a), QZ_OK);
    EXPECT_EQ(a.u32PWMPeriod, 100u);
    EXPECT_EQ(a.u32PWMDuty, 40u);
    // The mask had all nine bits set, but the console call takes eight values and none for the
    // output enable, so it stays 0 while the last value given, bDben, is kept as 1.
    EXPECT_EQ(a.bOen, 0u);
    EXPECT_EQ(a.bDben, 1u);

    // Masked fields only; a duty above the period is refused and nothing changes.
    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_SetAttr(8, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, QZ_PWM_ATTR_DUTY, 0, 60, 0, 0, 0, 0, 0, 0), 1u);
    qztest::capture_stdout();
    // The new duty is held against the stored period of 100, not against the 0 passed here, which
    // the mask leaves out. So 60 was accepted and 101 is refused.
    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_SetAttr(8, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, QZ_PWM_ATTR_DUTY, 0, 101, 0, 0, 0, 0, 0, 0),
              0u);
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("QZ_PWM_SetAttr(hPwm, u32PWMAttr, &stPwmAttrData) return FALSE,return = 4!!"), std::string::npos);
    ASSERT_EQ(QZ_PWM_GetAttr(_hPWMOpen[8], &a), QZ_OK);
    // The period is still 100 and the shift 3 although both calls passed 0 for them: fields
    // outside the mask are ignored. The duty is the 60 of the last accepted call.
    EXPECT_EQ(a.u32PWMPeriod, 100u);
    EXPECT_EQ(a.u32PWMDuty, 60u);
    EXPECT_EQ(a.u32PWMShift, 3u);

    EXPECT_EQ(QZ_DEMO_SCRIPT_PWM_Close(8, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(_hPWMOpen[8], QZ_INVALID_HANDLE);
    deinit_all();
}

}  // namespace
