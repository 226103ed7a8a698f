// demo_qz end to end: the raw-terminal console on a pseudo-terminal, the plain
// line mode on a pipe, and output that must all arrive before the program ends.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console_run.h"
#include "demo_catalogue.h"
#include "demo_getline.h"
#include "demo_main.h"
#include "demo_operator.h"
#include "pty_runner.h"
#include "qztest.h"
#include "test_script_support.h"

using namespace demo_symbols;

namespace {

constexpr const char* child_flag = "QZ_CONSOLE_E2E_CHILD";

// A module thread printing while the console thread prints too.
int print_from_two_threads(unsigned int lines) {
    std::thread module([lines] {
        for (unsigned i = 0; i < lines; ++i) std::printf("module line %u;\n", i);
    });
    for (unsigned i = 0; i < lines / 10; ++i) std::printf("console line %u;\n", i);
    module.join();
    return 1;
}

// This binary doubles as a console with one extra command, run on a
// pseudo-terminal by the test below.
struct ChildConsole {
    ChildConsole() {
        if (std::getenv(child_flag) == nullptr) return;
        demo_export_api1("print_from_two_threads", print_from_two_threads, nullptr, kinds::U32);
        char name[] = "demo_qz";
        char* argv[] = {name, nullptr};
        std::exit(DEMO_QZ_main(1, argv));
    }
} child_console;

using qztest::count;

TEST(RawConsole, PromptsRunsReportsAndRestoresTheTerminal) {
    qztest::TempDevice device;
    qztest::PtyProgram pty({DEMO_QZ_PATH});
    ASSERT_TRUE(pty.started()) << pty.error();
    ASSERT_TRUE(pty.wait_for("Ctrl+D quit demo_qz.")) << pty.output();
    ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
    EXPECT_NE(pty.settings_text(), pty.initial_settings_text());  // working settings in force

    size_t from = pty.mark();
    pty.write_keys("help help\r");
    EXPECT_TRUE(pty.wait_for("help Usage:\r\n\tshow function info message.\r\n", 5000, from)) << pty.output();
    EXPECT_TRUE(pty.wait_for("QZ> ", 5000, from)) << pty.output();

    from = pty.mark();
    pty.write_keys("no_such_command 1\r");
    EXPECT_TRUE(pty.wait_for("command [no_such_command] not found! please check!!!", 5000, from)) << pty.output();
    EXPECT_TRUE(pty.wait_for("[QZ DEMO ERR END]", 5000, from));

    pty.write_keys("\x04");
    EXPECT_EQ(pty.wait_exit(), 0) << pty.output();
    EXPECT_EQ(pty.settings_text(), pty.initial_settings_text());
}

TEST(RawConsole, AKillingSignalLeavesTheTerminalAsFound) {
    qztest::TempDevice device;
    qztest::PtyProgram pty({DEMO_QZ_PATH});
    ASSERT_TRUE(pty.started()) << pty.error();
    ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
    pty.signal(SIGTERM);
    EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM);
    EXPECT_EQ(pty.settings_text(), pty.initial_settings_text());
}

TEST(RawConsole, EveryLineOfABusyModuleThreadArrivesBeforeTheEnd) {
    qztest::TempDevice device;
    qztest::PtyProgram pty({"/proc/self/exe"}, {{child_flag, "1"}});
    ASSERT_TRUE(pty.started()) << pty.error();
    ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
    // Ctrl-D is typed with the command: the console ends as soon as it returns,
    // with its output still queued in the pump.
    pty.write_keys("print_from_two_threads 10000\r\x04");
    EXPECT_EQ(pty.wait_exit(20000), 0);
    const std::string& out = pty.output();
    // The editor's own "\n" at Ctrl-D goes straight to the terminal and may land
    // inside a line still being copied; judge the lines without line ends.
    std::string flat;
    for (char c : out) {
        if (c != '\r' && c != '\n') flat += c;
    }
    EXPECT_EQ(count(flat, "console line "), 1000u);
    size_t lost = 0;
    for (unsigned i = 0; i < 10000; ++i) {
        if (flat.find("module line " + std::to_string(i) + ";") == std::string::npos) ++lost;
    }
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(pty.settings_text(), pty.initial_settings_text());
}

TEST(RawConsole, StartOffATerminalFailsWithStatusAndMessage) {
    qztest::TempDevice device;
    const auto r = qztest::run_program({DEMO_QZ_PATH}, "help\n", device.env(), 10000);
    EXPECT_EQ(r.exit_code, 255);
    // The reason is on the error stream the program was given, not lost in the pump.
    EXPECT_NE(r.err.find("tcgetattr\n: "), std::string::npos) << r.out << r.err;
    // And what to run instead: the plain line mode, through a link of another name.
    EXPECT_NE(r.err.find("demo_qz: standard input is not a terminal; for a pipe or a script run the plain line mode"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("ln -s " + std::string(DEMO_QZ_PATH) + " /tmp/qzcon"), std::string::npos) << r.err;
}

TEST(PlainMode, RunsLinesInOrderAndEndsAtEndOfInput) {
    qztest::TempDevice device;
    script_test::Scratch scratch;
    const std::string link = scratch.dir() + "/qzcon";
    ASSERT_EQ(::symlink(DEMO_QZ_PATH, link.c_str()), 0);
    const auto r = qztest::run_program({link},
                                       "help help\n"
                                       "\t\t\n"
                                       "no_such\n"
                                       "example_args 1 2 255 1\n"
                                       "example_args 1 2 3 1\n",
                                       device.env(), 10000);
    ASSERT_FALSE(r.timed_out) << "plain mode did not end at end of input";
    EXPECT_EQ(r.exit_code, 0);
    const std::string& out = r.out;
    const size_t version = out.find("version 1\n");
    const size_t usage = out.find("QZ > help Usage:\n\tshow function info message.\n\n");
    const size_t blank = out.find("QZ > \nQZ > ", usage);
    const size_t unknown = out.find("command [no_such] not found! please check!!!", blank);
    const size_t ran = out.find("1 2 255 1\n", unknown);
    const size_t rejected = out.find("variable cast[2] failed!", ran);
    const size_t hint = out.find("arg2~[255,256]%1\n", rejected);
    EXPECT_NE(version, std::string::npos) << out;
    EXPECT_NE(usage, std::string::npos) << out;
    EXPECT_NE(blank, std::string::npos) << out;
    EXPECT_NE(unknown, std::string::npos) << out;
    EXPECT_NE(ran, std::string::npos) << out;
    EXPECT_NE(rejected, std::string::npos) << out;
    EXPECT_NE(hint, std::string::npos) << out;
}

// A failing script step asks Abort/Retry/Ignore; in plain mode the answer is the
// next line on standard input and must reach the question, not the command table.
TEST(PlainMode, AScriptQuestionTakesItsAnswerFromTheNextLine) {
    qztest::TempDevice device;
    script_test::Scratch scratch;
    const std::string link = scratch.dir() + "/qzcon";
    ASSERT_EQ(::symlink(DEMO_QZ_PATH, link.c_str()), 0);
    // The GPIO module is not initialised, so the step fails.
    const std::string script = scratch.dir() + "/step.script";
    qztest::write_file(script, "QZ_DEMO_SCRIPT_GPIO_SetOutput 0 16 1 0\n");
    const auto r = qztest::run_program({link}, "runscript " + script + "\nI\nhelp help\n",
                                       device.env(), 10000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    const size_t asked = r.out.find("next (A(bort)/R(etry)/I(gnore))?");
    EXPECT_NE(asked, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("command [I] not found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("help Usage:", asked), std::string::npos) << r.out;
}

// A line longer than the plain mode's 511 characters is refused whole: its tail must not run
// as a command of its own. A line of exactly 511 still runs.
TEST(PlainMode, AnOverlongLineIsRefusedWhole) {
    qztest::TempDevice device;
    std::string padded = "example_string_fixed hello";
    padded.resize(511, ' ');
    std::string exact = "example_args 1 2 255 1";
    exact.resize(511, ' ');
    const auto r = qztest::run_console(device, padded + "help help\n" + exact + "\n" + "help help\n", 10000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("line of 520 characters refused: a line holds at most 511"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("demo_string: hello"), std::string::npos) << "the line's head ran";
    EXPECT_EQ(count(r.out, "help Usage:"), 1u) << "the line's tail ran as a command";
    EXPECT_NE(r.out.find("1 2 255 1\n"), std::string::npos) << r.out;
}

// A NUL inside a line refuses the whole line, short or past the limit: neither the text
// before it nor the text after it runs, and the next line does.
TEST(PlainMode, ALineWithANulIsRefusedWhole) {
    qztest::TempDevice device;
    const std::string nul(1, '\0');
    const struct {
        std::string line;
        const char* message;
    } cases[] = {
        {"example_string_fixed hello" + nul + "help help\n", "line with a NUL byte refused"},
        {"help" + nul + std::string(506, 'x') + "help help\n", "line of 520 characters refused"},
        {"example_string_fixed hello" + nul + std::string(480, 'x') + "\n", "line with a NUL byte refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = qztest::run_console(device, c.line + "example_string_fixed world\n", 10000);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("demo_string: hello"), std::string::npos) << "the line's head ran";
        EXPECT_EQ(count(r.out, "help Usage:"), 0u) << "the text after the NUL ran";
        EXPECT_NE(r.out.find("demo_string: world"), std::string::npos) << "the next line did not run";
    }
}

// The same in raw mode, where the limit is the editor's buffer.
TEST(RawConsole, AnOverlongLineIsRefusedWhole) {
    qztest::TempDevice device;
    qztest::PtyProgram pty({DEMO_QZ_PATH}, device.env());
    ASSERT_TRUE(pty.started()) << pty.error();
    ASSERT_TRUE(pty.wait_for("QZ> ")) << pty.output();
    const size_t from = pty.mark();
    pty.write_keys(std::string(line_max + 1000, 'a') + "\n");
    ASSERT_TRUE(pty.wait_for("line buf overflow", 20000, from)) << pty.output().substr(from, 300);
    ASSERT_TRUE(pty.wait_for("refused", 20000, from));
    pty.write_keys("help help\n");
    ASSERT_TRUE(pty.wait_for("help Usage:", 10000, from));
    EXPECT_EQ(pty.output().find("not found!", from), std::string::npos) << "the line's tail ran as a command";
    pty.write_keys("\x04");
    EXPECT_EQ(pty.wait_exit(10000), 0);
}

// runscript of a script that runs itself ends at a bounded depth with a message, instead of
// overflowing the stack; runscript of a folder says what is wrong.
TEST(PlainMode, RunscriptNestingIsBoundedAndAFolderIsNamed) {
    qztest::TempDevice device;
    script_test::Scratch scratch;
    const std::string self = scratch.dir() + "/self.script";
    qztest::write_file(self, "runscript " + self + "\n");
    const std::string folder = scratch.dir() + "/folder.script";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Each level's failed step asks Abort/Retry/Ignore: the end of input answers Abort.
    const auto r = qztest::run_console(device, "runscript " + folder + "\nrunscript " + self + "\n", 20000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0) << "the console crashed";
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("runscript " + self + " refused: scripts nested 17 deep, at most 16"), std::string::npos)
        << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find(folder + " is a folder, not a regular file"), std::string::npos) << r.out.substr(0, 2000);
}

// A folder whose script runs that same folder is bounded the same way.
TEST(PlainMode, FolderRunnerNestingIsBounded) {
    qztest::TempDevice device;
    script_test::Scratch scratch;
    qztest::write_file(scratch.dir() + "/self.script", "autorun_scriptdir_with_times " + scratch.dir() + " 1\n");
    const auto r = qztest::run_console(device, "autorun_scriptdir_with_times " + scratch.dir() + " 1\n", 20000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0) << "the console crashed";
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("autorun_scriptdir_with_times " + scratch.dir() + " refused: scripts nested 17 deep, at most 16"),
              std::string::npos)
        << r.out.substr(0, 2000);
}

} // namespace
