// GPIO output levels from a script file run with runscript at demo_qz, in plain line mode: the
// levels 0 and 1 reach the API and print their pass blocks; a level the descriptor refuses
// fails the load at its line, with the descriptor's hint, and nothing of the script runs.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;

const char kPassBlock[] = "\033[1;36m<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_GPIO_SetOutput[";
const char kAsk[] = "next (A(bort)/R(etry)/I(gnore))?";

std::vector<std::string> gpio_calls(const qztest::TempDevice& dev) {
    std::vector<std::string> v;
    for (const std::string& l : dev.trace_lines())
        if (l.find(" GPIO ") != std::string::npos) v.push_back(l.substr(l.find(" GPIO ") + 6));
    return v;
}

// Writes `lines` as <dev>/<name> and runs it with runscript in plain line mode.
qztest::ProgramResult run_script(const qztest::TempDevice& dev, const std::string& name,
                                 const std::vector<std::string>& lines) {
    const std::string path = dev.dir() + "/" + name;
    EXPECT_TRUE(qztest::write_file(path, joined(lines)));
    return qztest::run_console(dev, "runscript " + path + "\n", 20000);
}

TEST(GpioScript, LevelsZeroAndOneReachThePinAndPass) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = run_script(dev, "gpio_out.script",
                              {"// pin 16 high, then low", "@'%PIN' = '16'", "QZ_DEMO_SCRIPT_GPIO_Init",
                               "QZ_DEMO_SCRIPT_GPIO_Open 0", "QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel 4",
                               "QZ_DEMO_SCRIPT_GPIO_SetOutput 0 %PIN 1 0", "QZ_DEMO_SCRIPT_GPIO_SetOutput 0 %PIN 0 0",
                               "QZ_DEMO_SCRIPT_GPIO_Close 0", "QZ_DEMO_SCRIPT_GPIO_DeInit"});
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;
    EXPECT_NE(std::string::npos, out.find("load:QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 1 0\n")) << out;
    EXPECT_NE(std::string::npos, out.find("load:QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 0 0\n")) << out;
    EXPECT_EQ(2u, count(out, kPassBlock)) << out;
    EXPECT_EQ(std::string::npos, out.find("[QZ DEMO ERR")) << out;
    EXPECT_EQ(std::string::npos, out.find("load failed")) << out;
    EXPECT_EQ(std::string::npos, out.find(kAsk)) << "every step passed\n" << out;

    // The two levels on the opened handle, in the script's order, then the close of that handle.
    const std::vector<std::string> v = gpio_calls(dev);
    static const std::regex kHandle(R"(QZ_GPIO_Close\((0x[0-9a-f]+)\) = 0)");
    std::smatch m;
    ASSERT_GE(v.size(), 2u);
    ASSERT_TRUE(std::regex_match(v[v.size() - 2], m, kHandle)) << v[v.size() - 2];
    const std::string h = m[1].str();
    const std::vector<std::string> expected = {"QZ_GPIO_Init(size=8) = 0", "QZ_GPIO_Open(size=8) = 0",
                                               "QZ_GPIO_SetOutput(" + h + ", 16, 1) = 0",
                                               "QZ_GPIO_SetOutput(" + h + ", 16, 0) = 0",
                                               "QZ_GPIO_Close(" + h + ") = 0", "QZ_GPIO_DeInit() = 0"};
    EXPECT_EQ(expected, v);
}

// A level other than 0 or 1 is refused while the script loads: the load stops at that line
// with the failed argument's block and the descriptor's hint, and no step of the script runs
// (not even those before it).
TEST(GpioScript, ALevelTheDescriptorRefusesFailsTheLoadWithTheHint) {
    struct Case {
        const char* what;
        std::vector<std::string> defs;  // variable lines before the steps
        const char* level;              // the level word as written
        const char* expanded;           // the level word after expansion
    };
    const std::vector<Case> cases = {
        {"two", {}, "2", "2"},
        {"the largest byte", {}, "255", "255"},
        {"negative", {}, "-1", "-1"},
        {"a name", {}, "high", "high"},
        {"two from a variable", {"@'%LEVEL' = '2'"}, "%LEVEL", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::TempDevice dev;
        dev.enable_trace();
        std::vector<std::string> lines = c.defs;
        for (const std::string& l : {std::string("QZ_DEMO_SCRIPT_GPIO_Init"), std::string("QZ_DEMO_SCRIPT_GPIO_Open 0"),
                                     "QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 " + std::string(c.level) + " 0",
                                     std::string("QZ_DEMO_SCRIPT_GPIO_Close 0")})
            lines.push_back(l);
        const int bad_line = static_cast<int>(c.defs.size()) + 3;
        const auto r = run_script(dev, "gpio_bad.script", lines);
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_EQ(0, r.exit_code) << r.err;
        const std::string& out = r.out;

        const std::string refused = "\033[1;31m[QZ DEMO ERR ]variable cast[2] failed!\n[QZ DEMO ERR END]\n\033[0m"
                                    "QZ_GPIO_Level_e~[0,1]%1\n"
                                    "load:QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 " +
                                    std::string(c.expanded) + " 0\n" + "load failed at: gpio_bad.script, " +
                                    std::to_string(bad_line) + "\n";
        EXPECT_NE(std::string::npos, out.find(refused)) << out;
        EXPECT_EQ(std::string::npos, out.find("load:QZ_DEMO_SCRIPT_GPIO_Close")) << "the load stopped at the level\n"
                                                                                 << out;
        EXPECT_EQ(0u, count(out, kPassBlock)) << out;
        EXPECT_EQ(std::string::npos, out.find(kAsk)) << out;
        EXPECT_EQ(std::vector<std::string>{}, gpio_calls(dev)) << "nothing of the script reached the API";
    }
}

}  // namespace
