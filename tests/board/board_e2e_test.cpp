// The board demos from demo_qz: the PWM test, the card test with its card pulled, and standby
// stopping a running card test, from a script run with runscript and at the prompt; the keypad
// viewer at the prompt with the default device's keypad and IR remote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "console_run.h"
#include "piped_program.h"
#include "pty_runner.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;

qztest::ProgramResult run_script(const qztest::TempDevice& dev, const std::vector<std::string>& lines) {
    const std::string path = dev.dir() + "/board.script";
    EXPECT_TRUE(qztest::write_file(path, joined(lines)));
    return qztest::run_console(dev, "runscript " + path + "\n", 30000);
}

size_t traced(const qztest::TempDevice& dev, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(text) != std::string::npos;
    return n;
}

TEST(BoardScript, PwmTestCardTestAndStandby) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = run_script(dev, {"QZ_PWM_Test 1 256", "QZ_SMC_Start 0 0 0 0", "Sleep: 1", "QZ_PM_InstallEnv",
                                    "QZ_PM_Standby", "QZ_DEMO_SCRIPT_PM_SetDemoDebugLevel 3",
                                    "QZ_DEMO_SCRIPT_PM_GetWakeUpSource"});
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::string& out = r.out;
    EXPECT_EQ(count(out, "[DEMO_PWM_main]auto test pass"), 1u) << out;
    EXPECT_EQ(traced(dev, "mask 0x1FF, {period 0xffff, duty 0x7fff") , 1u);
    EXPECT_EQ(traced(dev, "Oen 0}) = 0"), 1u);
    EXPECT_EQ(count(out, "[QZ_DEMO_SMC_Callback]auto test pass"), 1u) << out;
    EXPECT_NE(out.find("RX data:"), std::string::npos);
    EXPECT_NE(out.find("Read-back data:"), std::string::npos);
    EXPECT_NE(out.find("Stop test SMC[0]"), std::string::npos) << "standby stops the card test\n" << out;
    EXPECT_NE(out.find("eWakeSrc:1\n"), std::string::npos) << out;
    EXPECT_EQ(traced(dev, "PM QZ_PM_Standby() = 0"), 1u);
    EXPECT_EQ(out.find("next (A(bort)/R(etry)/I(gnore))?"), std::string::npos) << "every step passed\n" << out;
}

// A flash image that is no file of the device fails the console's environment steps, and the
// reason, naming the image, reaches the user beside their error blocks.
TEST(BoardScript, AFlashImageThatIsNoFileIsNamedToTheUser) {
    const struct {
        const char* what;
        bool link;  // else a file of that kind
        qztest::Unreadable kind;
        const char* message;
    } kinds[] = {
        {"FIFO", false, qztest::Unreadable::fifo, " is a FIFO, not a regular file"},
        {"folder", false, qztest::Unreadable::folder, " is a folder, not a regular file"},
        {"link out of the device", true, {}, " is a symbolic link leading out of the device folder"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        qztest::TempDevice dev;
        const std::string image = dev.state("flash-2.img"), outside = dev.dir() + ".outside.img";
        if (k.link) {
            ASSERT_TRUE(qztest::write_file(outside, "outside"));
            ASSERT_EQ(::symlink(outside.c_str(), image.c_str()), 0);
        } else {
            ASSERT_TRUE(qztest::make_unreadable(image, k.kind));
        }
        const auto r = qztest::run_console(dev, "QZ_DEMO_SCRIPT_FLASH_Init\nQZ_DEMO_SCRIPT_FLASH_Open 2\n"
                                                "QZ_DEMO_SCRIPT_FLASH_LoadEnv 2 0 0\nQZ_DEMO_SCRIPT_FLASH_StoreEnv 2 0 0\n");
        ASSERT_FALSE(r.timed_out) << r.out << r.err;
        EXPECT_EQ(count(r.err, image + k.message), 2u) << r.err;
        EXPECT_EQ(count(r.out, "QZ_FLASH_LoadEnv(hFlash, eFlashType, pu8Env)"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "QZ_FLASH_StoreEnv(hFlash, eFlashType, pu8Env)"), 1u) << r.out;
        if (k.link) {
            EXPECT_TRUE(qztest::read_file(outside) == "outside") << "written through the link";
            ::unlink(outside.c_str());
        }
    }
}

// demo_qz at its prompt on a device: a typed command line gives the output's mark before it.
struct Prompt {
    explicit Prompt(const qztest::TempDevice& dev) : pty({qztest::program_path("demo_qz")}, dev.env()) {}
    bool ready() { return pty.started() && pty.wait_for("QZ> "); }
    size_t type(const std::string& line) {
        const size_t from = pty.mark();
        pty.write_keys(line + "\r");
        return from;
    }
    int leave() {
        pty.write_keys("\x04");
        return pty.wait_exit();
    }
    qztest::PtyProgram pty;
};

TEST(BoardPrompt, CardTestThenTheCardIsPulled) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"smc": {"slots": [{"timeline": [
        {"at_ms": 0, "present": 1}, {"at_ms": 1500, "present": 0}]}]}})"));
    Prompt p(dev);
    ASSERT_TRUE(p.ready()) << p.pty.error() << p.pty.output();
    const size_t from = p.type("QZ_SMC_Start 0 0 0 0");
    EXPECT_TRUE(p.pty.wait_for("[QZ_DEMO_SMC_Callback]auto test pass", 5000, from)) << p.pty.output();
    EXPECT_TRUE(p.pty.wait_for("SMC[0]: Card Out", 5000, from)) << p.pty.output();
    EXPECT_EQ(p.leave(), 0) << p.pty.output();
}

// The default device's front-panel keypad and IR remote press their keys into the viewer
// (DirectFB input devices of the board), which ends after the second ESC release.
TEST(BoardPrompt, TheKeypadViewerShowsTheBoardsPressesAndEndsAtTheSecondEsc) {
    qztest::TempDevice dev;
    Prompt p(dev);
    ASSERT_TRUE(p.ready()) << p.pty.error() << p.pty.output();
    const size_t from = p.type("QZ_KEYPAD_Test");
    // The timeline's last release is 1.9 s after the viewer's start.
    ASSERT_TRUE(p.pty.wait_for("QZ> ", 30000, from)) << p.pty.output();
    const std::string out = p.pty.output().substr(from);
    // Each device's presses in its own order (the two devices' threads are not ordered).
    const std::vector<std::vector<std::string>> devices = {
        {"key:ffffffff, flags:f9, Type:1, symbol:f012!!",  // keypad MENU, then ESC twice
         "key:ffffffff, flags:f9, Type:2, symbol:f012!!", "key:ffffffff, flags:f9, Type:1, symbol:1b!!",
         "key:ffffffff, flags:f9, Type:2, symbol:1b!!", "key:ffffffff, flags:f9, Type:1, symbol:1b!!",
         "key:ffffffff, flags:f9, Type:2, symbol:1b!!"},
        {"key:16, flags:f9, Type:1, symbol:f046!!",  // IR CHANNEL_UP, code 22
         "key:16, flags:f9, Type:2, symbol:f046!!"},
    };
    size_t shown = 0;
    for (const auto& presses : devices) {
        size_t at = 0;
        for (const auto& line : presses) {
            at = out.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << out;
            ++at;
            ++shown;
        }
    }
    EXPECT_EQ(count(out, "Line:"), shown) << out;
    EXPECT_EQ(count(out, "time out"), 0u) << out;
    EXPECT_EQ(p.leave(), 0) << p.pty.output();
}

TEST(BoardScript, TheRtcSetInOneProcessIsReadInTheNext) {
    qztest::TempDevice dev;
    qztest::ProgramResult set = qztest::run_console(dev, "QZ_DEMO_SCRIPT_PM_Init 1 70\nQZ_DEMO_SCRIPT_PM_RtcSetTime 1000000000\n");
    ASSERT_TRUE(set.exited_ok()) << set.out << set.err;
    qztest::ProgramResult r = qztest::run_console(
        dev, "QZ_DEMO_SCRIPT_PM_Init 1 70\nQZ_DEMO_SCRIPT_PM_SetDemoDebugLevel 3\nQZ_DEMO_SCRIPT_PM_RtcGetTime\n");
    size_t at = r.out.find("u32SysTime:");
    ASSERT_NE(at, std::string::npos) << r.out;
    unsigned long t = std::stoul(r.out.substr(at + 11));
    EXPECT_GE(t, 1000000000u);
    EXPECT_LT(t, 1000000000u + 60);
}

// The watchdog test in plain line mode ends on SIGINT: it disables the watchdog, returns, and
// the console reads its next line. Without an open watchdog it fails at once.
TEST(BoardPlain, WatchdogTestEndsOnSigintAndTheConsoleGoesOn) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::string console = dev.dir() + "/qzcon";  // a name without demo_qz: plain mode
    ASSERT_EQ(0, ::symlink(qztest::program_path("demo_qz").c_str(), console.c_str()));
    qztest::PipedProgram p({console}, dev.env());
    ASSERT_TRUE(p.started()) << p.error();
    ASSERT_TRUE(p.write_input("QZ_WDT_Test\nQZ_WDT_InstallEnv\nQZ_WDT_Test\n"));
    // The first test finds no watchdog and fails without waiting for anything.
    ASSERT_TRUE(p.wait_for("no watchdog is open", 10000)) << p.out();
    ASSERT_TRUE(p.wait_for("QZ_WDT_Open.....success", 10000)) << p.out();
    // The heartbeat runs once the watchdog is on.
    ASSERT_TRUE(p.wait_for("Send heart beat to monitor handle", 15000)) << p.out();
    const size_t at = p.out().size();
    p.signal(SIGINT);
    ASSERT_TRUE(p.wait_for("the watchdog is disabled", 10000, at)) << p.out();
    ASSERT_TRUE(p.write_input("QZ_WDT_UninstallEnv\n"));
    p.close_input();
    EXPECT_EQ(p.wait_exit(15000), 0) << p.out();
    EXPECT_EQ(traced(dev, "WDT QZ_WDT_SendHeartBeat(0xffffffff"), 0u);
    // On once; off by the interrupted test, then again by the uninstall.
    std::vector<std::string> enables;
    for (const std::string& l : dev.trace_lines())
        if (l.find("QZ_WDT_Enable(") != std::string::npos) enables.push_back(l.substr(l.find("QZ_WDT_Enable(")));
    ASSERT_EQ(enables.size(), 3u);
    EXPECT_NE(enables[0].find(", 1) = 0"), std::string::npos) << enables[0];
    EXPECT_NE(enables[1].find(", 0) = 0"), std::string::npos) << enables[1];
    EXPECT_EQ(traced(dev, "QZ_WDT_DeInit() = 0"), 1u) << "the console read the line after the test";
}

// A keypad viewer whose DirectFB cannot start fails with DirectFB's own message, and the console
// goes on with the next line, however DirectFB fails: an X display with no server, a system that
// does not exist (which kills the process that tries it, now and then).
TEST(BoardPlain, AViewerWhoseDirectFBCannotStartLeavesTheConsoleRunning) {
    qztest::TempDevice dev;
    const std::string console = dev.dir() + "/qzcon";  // a name without demo_qz: plain mode
    ASSERT_EQ(0, ::symlink(qztest::program_path("demo_qz").c_str(), console.c_str()));
    const struct {
        const char* args;
        const char* display;  // nullptr: DISPLAY not set
        const char* says;
    } cases[] = {
        {"system=x11", ":64999", "X11: Error in XOpenDisplay for ':64999'"},
        {"system=foo", nullptr, "DirectFB/Core: Could not initialize 'system_core' core!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::vector<std::string> cmd = {"/usr/bin/env", "-u", "DISPLAY", std::string("DFBARGS=") + c.args};
        if (c.display) cmd.push_back(std::string("DISPLAY=") + c.display);
        cmd.push_back(console);
        const auto r = qztest::run_program(cmd, "QZ_KEYPAD_Test\nhelp help\n", dev.env(), 60000);
        EXPECT_TRUE(r.exited_ok()) << r.term_signal << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("qz_demo_keypad <"), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("help Usage:"), std::string::npos) << "the line after the viewer ran\n" << r.out;
    }
}

}  // namespace
