// demo_qz at its prompt: a typed GPIO line reaches the API once, prints its pass block, and a
// level the descriptor refuses reaches nothing.
#include <gtest/gtest.h>

#include <string>

#include "pty_runner.h"
#include "qztest.h"

namespace {

// Drives demo_qz through a pseudo-terminal and judges it from two sides: the text it prints after
// each typed line, and the call trace kept by the temporary device. The trace is read after the
// program has exited, and count_of turns it into a number of matching lines, so one API call can
// be told from none or two.
size_t count_of(const std::vector<std::string>& lines, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

TEST(GpioPrompt, SetOutputRoad) {
    qztest::TempDevice device;
    device.enable_trace();
    qztest::PtyProgram pty({qztest::program_path("demo_qz")}, device.env());
    ASSERT_TRUE(pty.started()) << pty.error();
    ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
    auto type = [&](const std::string& line) {
        // The mark is taken before typing, so an earlier prompt cannot end the wait and the
        // returned text belongs to this line alone.
        size_t from = pty.mark();
        pty.write_keys(line + "\r");
        pty.wait_for("QZ> ", 5000, from + line.size());
        return pty.output().substr(from);
    };
    if (type("QZ_DEMO_SCRIPT_GPIO_Init").find("not found!") != std::string::npos)
        GTEST_SKIP() << "the GPIO family is not in this build's catalogue yet";
    type("QZ_DEMO_SCRIPT_GPIO_Open 0");
    type("QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel 4");
    std::string shown = type("QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 1 0");
    EXPECT_NE(shown.find("<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_GPIO_SetOutput["), std::string::npos) << shown;
    type("QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 2 0");
    // Ctrl-D ends the session at the prompt.
    pty.write_keys("\x04");
    EXPECT_EQ(pty.wait_exit(), 0) << pty.output();

    std::vector<std::string> trace = device.trace_lines();
    EXPECT_EQ(count_of(trace, "GPIO QZ_GPIO_SetOutput("), 1u) << "the level 2 never reached the API";
    EXPECT_EQ(count_of(trace, ", 16, 1) = 0"), 1u);
}

}  // namespace
