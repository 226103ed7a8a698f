// The road of one console command: a typed GPIO line through the command table's descriptors to
// the API, and the blocks it prints.
#include <gtest/gtest.h>

#include <string>

#include "board/qz_demo_gpio.h"
#include "capture.h"
#include "demo_catalogue.h"
#include "demo_exec.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace demo_symbols {
void register_board();
}

namespace {

using demo_symbols::demo_exec;

int run(const std::string& line) { return demo_exec::instance().commit(line.data(), static_cast<unsigned>(line.size())); }

size_t count_of(const qztest::TempDevice& dev, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(text) != std::string::npos;
    return n;
}

TEST(GpioConsole, SetOutputFromTheLineToTheApi) {
    demo_symbols::demo_cmd_catalogue_init();
    if (!demo_exec::instance().find("QZ_DEMO_SCRIPT_GPIO_SetOutput")) demo_symbols::register_board();
    qztest::TempDevice dev;
    dev.enable_trace();
    QZ_DEMO_SCRIPT_GPIO_VariableInit();
    ASSERT_EQ(run("QZ_DEMO_SCRIPT_GPIO_Init"), 1);
    ASSERT_EQ(run("QZ_DEMO_SCRIPT_GPIO_Open 0"), 1);
    const std::string call = qzsim::fmt("GPIO QZ_GPIO_SetOutput(0x%08x, 16, 1) = 0", _hGPIOOpen[0]);

    qztest::capture_stdout();
    EXPECT_EQ(run("QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel 4"), 1);
    EXPECT_EQ(run("QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 1 0"), 1);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("\033[1;36m<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_GPIO_SetOutput["), std::string::npos) << out;
    EXPECT_EQ(count_of(dev, call), 1u);

    // Words the descriptors refuse never reach the function: a level of 2, a handle type of 3.
    struct Refused {
        const char* line;
    } refused[] = {{"QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 2 0"}, {"QZ_DEMO_SCRIPT_GPIO_SetOutput 3 16 1 0"},
                   {"QZ_DEMO_SCRIPT_GPIO_SetOutput 0 256 1 0"}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(run(r.line), 0);
    }
    EXPECT_EQ(count_of(dev, "QZ_GPIO_SetOutput("), 1u);

    // The got slot is empty: the call goes out with the invalid handle and fails with the error block.
    qztest::capture_stdout();
    EXPECT_EQ(run("QZ_DEMO_SCRIPT_GPIO_SetOutput 1 16 1 0"), 0);
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("QZ_GPIO_SetOutput(hGPIO, u8GpioNum, eLevel) return FALSE,return = 3!!"), std::string::npos)
        << out;

    // Level 0 silences the blocks; the level command still prints its end line.
    qztest::capture_stdout();
    EXPECT_EQ(run("QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel 0"), 1);
    EXPECT_EQ(run("QZ_DEMO_SCRIPT_GPIO_SetOutput 1 16 1 0"), 0);
    out = qztest::captured_stdout();
    EXPECT_EQ(out, "[QZ DEMO PASS END]\n");
    EXPECT_EQ(run("QZ_DEMO_SCRIPT_GPIO_Close 0"), 1);
    EXPECT_EQ(run("QZ_DEMO_SCRIPT_GPIO_DeInit"), 1);
}

}  // namespace
