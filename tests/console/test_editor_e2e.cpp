// The line editor as a user meets it: this binary, started again on a pseudo-terminal with
// QZ_EDITOR_CHILD set, runs demo_getline over a few commands of its own; the tests type
// keys one read at a time and judge what the terminal receives. (It starts a program, so it
// is an end-to-end test: the cross build under qemu can't start itself again.)
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "copywriter.h"
#include "demo_getline.h"
#include "demo_operator.h"
#include "pty_runner.h"

using namespace demo_symbols;

namespace {

int e_cmd(const char* s) {
    demo_printf("ARG<%s>\n", s);
    return 1;
}
int uniq_cmd() {
    demo_printf("UNIQ\n");
    return 1;
}
int alpha_cmd() {
    demo_printf("ALPHA\n");
    return 1;
}
int beta_cmd() {
    demo_printf("BETA\n");
    return 1;
}
int pick_cmd(const char* s) {
    demo_printf("PICK<%s>\n", s);
    return 1;
}
int words(char const*** list) {
    static const char* w[] = {"hello", "world"};
    *list = w;
    return 2;
}

void on_sigint(int) {}

// Operators live for the process; the table only refers to them, so keep them reachable
// here too (a plain array: it is never destroyed).
demo_operator* operators[16];
unsigned operator_count = 0;
void keep(demo_operator* op) { operators[operator_count++] = op; }

const bool registered = [] {
    const demo_string<char const*> str("QZ_SRTING.");
    keep(demo_export_api("e", e_cmd, nullptr, str));
    keep(demo_export_api0("uniq_command_name", uniq_cmd, nullptr));
    keep(demo_export_api0("amb_alpha", alpha_cmd, nullptr));
    keep(demo_export_api0("amb_beta", beta_cmd, nullptr));
    keep(demo_export_api("pick", pick_cmd, nullptr, demo_string<demo_list_func>("a word.", words)));
    // The editor side: descriptors 3-5 on the terminal in the console's working settings.
    if (std::getenv("QZ_EDITOR_CHILD") != nullptr) {
        ::dup2(0, 3);
        ::dup2(1, 4);
        ::dup2(2, 5);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        struct sigaction sa {};
        sa.sa_handler = on_sigint;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, nullptr);
        struct termios t;
        ::tcgetattr(3, &t);
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ECHOCTL);
        ::tcsetattr(3, TCSANOW, &t);
        demo_getline();
        ::_exit(0);
    }
    return true;
}();

class LineEditorPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.started()) << pty_.error();
        ASSERT_TRUE(pty_.wait_for("QZ> "));
    }
    void TearDown() override {
        pty_.write_keys("\x04");
        EXPECT_EQ(pty_.wait_exit(), 0);
    }

    // Types one key (one read for the editor) and returns what the terminal received for
    // it; `echo` is what to wait for ("" for a key that shows nothing).
    std::string key(const std::string& bytes, const std::string& echo = "") {
        size_t from = pty_.mark();
        pty_.write_keys(bytes);
        if (echo.empty()) {
            // Nothing to wait for: give the editor time to take the key as a read of its own
            // before the next one is typed.
            pty_.settle(300);
        } else {
            EXPECT_TRUE(pty_.wait_for(echo, 5000, from)) << "after " << testing::PrintToString(bytes) << " got "
                                                         << testing::PrintToString(pty_.output().substr(from));
        }
        return pty_.output().substr(from);
    }
    // Types a text character by character, each its own read.
    void type(const std::string& text) {
        for (char c : text) key(std::string(1, c), std::string(1, c));
    }
    // Enter, then waits for the next prompt; returns what came in between.
    std::string enter() {
        size_t from = pty_.mark();
        pty_.write_keys("\n");
        EXPECT_TRUE(pty_.wait_for("QZ> ", 5000, from + 1));
        return pty_.output().substr(from);
    }
    std::string line_runs(const std::string& text) {
        type(text);
        return enter();
    }

    qztest::PtyProgram pty_{{"/proc/self/exe"}, {{"QZ_EDITOR_CHILD", "1"}}};
};

const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";

TEST_F(LineEditorPty, CursorKeysAndBackspaceEditMidLine) {
    type("e ab");
    EXPECT_EQ(key(kLeft, "\b"), "\b");
    EXPECT_EQ(key("X", "X"), "Xb\b");  // the rest of the line redrawn, cursor after the X
    EXPECT_NE(enter().find("ARG<aXb>"), std::string::npos);

    type("e abc");
    key(kLeft, "\b");
    EXPECT_EQ(key("\x7f", "\b"), "\bc \b\b");  // b disappears and c closes up
    key(kRight, "c");
    key(kRight);  // at the end: nothing
    type("d");
    EXPECT_NE(enter().find("ARG<acd>"), std::string::npos);

    // At the line's start Left and Backspace do nothing.
    type("e");
    key(kLeft, "\b");
    EXPECT_EQ(key(kLeft), "");
    EXPECT_EQ(key("\b"), "");
    key(kRight, "e");
    EXPECT_NE(line_runs(" z").find("ARG<z>"), std::string::npos);
}

TEST_F(LineEditorPty, HistoryUpAndDown) {
    // With an empty history Up only clears the line.
    type("e gone");
    key(kUp, "\b\b\b\b\b\b      \b\b\b\b\b\b");
    EXPECT_NE(line_runs("e 1").find("ARG<1>"), std::string::npos);
    line_runs("e 2");
    line_runs("e 3");
    EXPECT_NE(key(kUp, "e 3").find("e 3"), std::string::npos);
    key(kUp, "e 2");
    key(kDown, "e 1");  // the entry shown before the cursor moves on
    EXPECT_NE(enter().find("ARG<1>"), std::string::npos);
    // Lines naming no command are not remembered.
    line_runs("nosuch x");
    key(kUp, "e 1");
    EXPECT_NE(enter().find("ARG<1>"), std::string::npos);
}

TEST_F(LineEditorPty, HistoryKeepsTheLastSixteen) {
    for (int i = 1; i <= 17; ++i) line_runs("e " + std::to_string(i));
    key(kUp, "e 17");
    for (int i = 16; i >= 2; --i) key(kUp, "e " + std::to_string(i));
    EXPECT_NE(enter().find("ARG<2>"), std::string::npos);
    // One further Up from the oldest wraps round to the newest.
    key(kUp, "e 2");
    key(kUp, "e 17");
}

TEST_F(LineEditorPty, TabCompletesNamesAndArguments) {
    // A unique prefix: the whole name, no blank after it.
    type("uni");
    EXPECT_NE(key("\t", "\rQZ> uniq_command_name").find("\rQZ> uniq_command_name"), std::string::npos);
    EXPECT_NE(enter().find("UNIQ"), std::string::npos);

    // An ambiguous prefix: the candidates listed (last first), the line extended to their
    // common prefix.
    type("am");
    std::string shown = key("\t", "\rQZ> amb_");
    EXPECT_NE(shown.find("\tamb_beta\tamb_alpha"), std::string::npos) << shown;
    EXPECT_NE(line_runs("alpha").find("ALPHA"), std::string::npos);

    // An argument: its hint at its start, its completion at its end.
    type("pick ");
    shown = key("\t", "\rQZ> pick ");
    EXPECT_NE(shown.find("valied args:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("hello\tworld\t"), std::string::npos) << shown;
    type("wo");
    key("\t", "\rQZ> pick world");
    EXPECT_NE(enter().find("PICK<world>"), std::string::npos);

    // Nothing to complete at the line's start.
    EXPECT_EQ(key("\t"), "");
}

TEST_F(LineEditorPty, ControlKeysAndPastes) {
    type("e half");
    key("\x03", "^C");  // Ctrl-C: the half-typed line is gone
    EXPECT_NE(line_runs("e ok").find("ARG<ok>"), std::string::npos);

    // Reads that are no arrow key: ignored, or reported with all their bytes.
    EXPECT_EQ(key("\x1b[1~"), "");
    EXPECT_NE(key("\x1b[15~~~", "too long control key! (7)").find("too long"), std::string::npos);
    EXPECT_NE(key("\x01", "demo_getline, key 1 bytes: 0x01 \r\n").find("0x01"), std::string::npos);
    EXPECT_NE(key("\xe9", "0xe9").find("demo_getline, key 1 bytes: 0xe9"), std::string::npos);

    // Two lines pasted at once run one after the other, the second shown once.
    size_t from = pty_.mark();
    pty_.write_keys("e one\ne two\n");
    ASSERT_TRUE(pty_.wait_for("ARG<two>", 5000, from));
    std::string out = pty_.output().substr(from);
    EXPECT_LT(out.find("ARG<one>"), out.find("ARG<two>"));
    EXPECT_EQ(out.find("e two"), out.rfind("e two"));
    pty_.settle(80);
}

}  // namespace
