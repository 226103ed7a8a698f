// The automatic test program as a harness meets it, through pipes: a refused frequency, a run
// killed part-way, and the display console fed lines on its standard input.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_run.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

using qztest::count;

size_t calls(const std::vector<qztest::TraceCall>& trace, const std::string& fn, const std::string& args_prefix = "") {
    size_t n = 0;
    for (const auto& c : trace)
        if (c.fn == fn && c.line.find(fn + "(" + args_prefix) != std::string::npos) ++n;
    return n;
}

TEST(AutoTestProgram, AFrequencyLongerThanSevenCharactersIsRefusedBeforeAnythingRuns) {
    qztest::TempDevice dev;
    dev.enable_trace();
    auto r = qztest::run_program({"demo_autotest", "47400000"}, "", dev.env(), 30000);
    EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("47400000"), std::string::npos) << r.err;
    EXPECT_TRUE(dev.trace_lines().empty()) << "no module was touched";
}

TEST(AutoTestProgram, ARunKilledAfterTheFifthAnnouncementLeftAllItPrintedInThePipe) {
    // The serial test gives up after 200 ms instead of waiting for typed characters.
    qztest::TempDevice dev(nlohmann::json{{"uart", {{"read_timeout_ms", 200}}}});
    qztest::PipedProgram p({"demo_autotest"}, dev.env());
    ASSERT_TRUE(p.started()) << p.error();
    ASSERT_TRUE(p.wait_for("AutoTest KeyWord flash\n", 120000)) << p.out();
    p.signal(SIGKILL);
    EXPECT_EQ(p.wait_exit(30000), 128 + SIGKILL);
    const std::string& out = p.out();
    // Each of the four modules before is there whole, in order: their verdicts and the cipher
    // test's lines were in the pipe when the fifth announcement came.
    size_t at = 0;
    for (const char* line : {"AutoTest KeyWord gpio\n", "[qz_demo_gpio]", "AutoTest KeyWord PWM\n", "[qz_demo_pwm]",
                             "AutoTest KeyWord CIPHER\n", "AES ECB Encrypt test success", "AES ECB Decrypt test success",
                             "AutoTest KeyWord uart\n", "[AUTO_TEST][qz_demo_uart]", "AutoTest KeyWord flash\n"}) {
        size_t f = out.find(line, at);
        ASSERT_NE(f, std::string::npos) << line << "\n" << out;
        at = f;
    }
    EXPECT_EQ(count(out, "[AUTO_TEST][main_exit_ok]"), 0u);
}

// The display console with the given lines on its standard input, written in one go.
struct Display2Run {
    int status = -1;
    std::string out, err;
    std::vector<qztest::TraceCall> trace;
};
Display2Run display2(qztest::TempDevice& dev, const std::string& input, int timeout_ms = 30000) {
    dev.enable_trace();
    qztest::PipedProgram p({"demo_display2"}, dev.env());
    Display2Run r;
    EXPECT_TRUE(p.started()) << p.error();
    EXPECT_TRUE(p.write_input(input));
    p.close_input();
    r.status = p.wait_exit(timeout_ms);
    r.out = p.out();
    r.err = p.err();
    r.trace = qztest::trace_calls(dev);
    return r;
}

TEST(Display2, LinesFromAPipeRunOneCommandEachAndTheEndOfInputEndsTheConsole) {
    qztest::TempDevice dev;
    const std::string input = "disconnectExtin\n"
                              "mute MAIN\n"
                              "getcaps  0\n"
                              "openmain 100 0 3840 2160\n"
                              "enablexvycc main 5\n"
                              "enablexvycc main 4\n"
                              "testpattern abc 1 0\n" +
                              std::string(300, 'x') + "\n" +
                              "mute main\n"
                              "applywindow abc\n"
                              "nosuchcommand 1 2\n"
                              "deinit\n"
                              "unmute main\n";
    auto r = display2(dev, input);
    EXPECT_EQ(r.status, 0) << r.out;
    // One "Command:" line per line and one before the end of input; nine lines echoed as words
    // (the long one is refused), the first with the empty first word before it.
    EXPECT_EQ(count(r.out, "Command: "), 14u) << r.out;
    EXPECT_EQ(count(r.out, "Command: disconnectExtin\n<mute><MAIN><><><><><><><><>\n"), 1u) << r.out;
    // disconnectExtin before any initextin does nothing.
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_DisconnectWindowInput"), 0u);
    EXPECT_EQ(calls(r.trace, "QZ_EXTIN_DeInit"), 0u);
    EXPECT_EQ(count(r.out, "<getcaps><><0><><><><><><><>\n"), 1u);
    EXPECT_EQ(count(r.err, "refused"), 1u) << r.err;
    EXPECT_EQ(count(r.out, "xxxxxxxx"), 0u);
    // "mute MAIN" does nothing; "mute main" mutes the main window once.
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_EnableWindowMute"), 1u);
    // The empty w1 before "0": display 0's capabilities.
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_GetCaps", "0)"), 1u);
    // x + w is past 3840: the rectangle is printed and nothing else happens.
    EXPECT_EQ(count(r.out, "main win rect (100,0,3840,2160)\n"), 1u);
    EXPECT_EQ(count(r.out, "Extern In is"), 0u);
    EXPECT_EQ(calls(r.trace, "QZ_EXTIN_Open"), 0u);
    // Mode 5 is out of range; mode 4 goes through.
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_EnableXVYCC"), 1u);
    // "abc" is no window: the flow gets -1 and says so, the API is not called.
    EXPECT_EQ(count(r.out, "[QZ_DEMO_DISPLAY_GenerateTestPattern] HANDLE is NULL"), 1u) << r.out;
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_GenerateTestPattern"), 0u);
    // "applywindow abc" applies the main window.
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_ApplyWindowRect"), 1u);
    // After deinit the console goes on with invalid handles.
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_DeInit"), 1u);
    EXPECT_EQ(count(r.out, "[QZ_DEMO_DISPLAY_DisableMute] HANDLE is NULL"), 1u) << r.out;
    EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_DisableWindowMute"), 0u);
}

TEST(Display2, OpenmainShowsAStableInputAndMutesOneThatNeverSettles) {
    {
        qztest::TempDevice dev;
        auto r = display2(dev, "initextin\nhdmi\nopenmain 0 0 1920 1080\n");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(count(r.out, "Extern In is 2\n"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "eSignalStatus = 0 ,i = 5"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "set video timing 2k1k"), 1u);
        EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_DisableWindowMute"), 1u);
        EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_EnableWindowMute"), 0u);
    }
    {
        // HDMI port 0 never reports a stable signal: after the bounded wait the window is muted.
        qztest::TempDevice dev;
        auto board = nlohmann::json::parse(qztest::read_file(dev.board_file()));
        for (auto& in : board["extin"]["inputs"])
            if (in["type"] == "hdmi" && in["index"] == 0) in["timeline"] = {{{"at_ms", 0}, {"status", 1}}};
        dev.write_board_text(board.dump());
        auto r = display2(dev, "initextin\nhdmi\nopenmain 0 0 1920 1080\ngetcaps 0\n", 60000);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(count(r.out, "eSignalStatus = 1 ,i = 0"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "\r\n QZ_DEMO_DISPLAY_EnableMute"), 1u);
        EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_EnableWindowMute"), 1u);
        EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_DisableWindowMute"), 0u);
        EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_GetCaps"), 1u) << "the console goes on after the wait";
    }
}

// openmain on an input that is not open, before initextin and after disconnectExtin: one line
// says so, and no status is polled.
TEST(Display2, OpenmainOnAnInputNotOpenSaysSoOnceAndPollsNothing) {
    const struct {
        const char* name;
        std::string input;
        size_t opened;  // successful opens before the one that fails
    } cases[] = {
        {"before initextin", "hdmi\nopenmain 0 0 1920 1080\ngetcaps 0\n", 0},
        {"after disconnectExtin",
         "initextin\nhdmi\nopenmain 0 0 1920 1080\ndisconnectExtin\nopenmain 0 0 1920 1080\ngetcaps 0\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::TempDevice dev;
        auto r = display2(dev, c.input);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(count(r.out, "openmain: input 2 is not open, nothing shown\n"), 1u) << r.out;
        // The failed open's verdict is the only failure printed.
        EXPECT_EQ(count(r.out, "auto test fail"), 1u) << r.out;
        // No status read after the input went down (or at all, when it never came up).
        size_t last_down = 0, reads_after = 0;
        for (size_t i = 0; i < r.trace.size(); ++i)
            if (r.trace[i].fn == "QZ_EXTIN_DeInit") last_down = i;
        for (size_t i = last_down; i < r.trace.size(); ++i) reads_after += r.trace[i].fn == "QZ_EXTIN_GetSignalStatus";
        EXPECT_EQ(reads_after, 0u);
        EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_ConnectWindowInput"), c.opened);
        EXPECT_EQ(calls(r.trace, "QZ_DISPLAY_GetCaps"), 1u) << "the console goes on";
    }
}

}  // namespace
