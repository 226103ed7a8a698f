// Script files: the line parser, the loader and the runners, driven with small commands
// registered in this binary.
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <thread>

#include "capture.h"
#include "copywriter.h"
#include "demo_operator.h"
#include "demo_script.h"
#include "test_script_support.h"

using namespace demo_symbols;
using script_test::calls;

namespace script_test {
// Commands registered in this binary append one entry to this shared log each time they run; the
// tests pass script text through the parser, loader or runners and compare the log with the
// entries they expect. As a function-local static returned by reference, the log is built on first
// use, and all callers push to and clear the same list. It does not empty itself, so a test clears
// it first, directly or through run_all. A child process works on its own copy, so what runs there
// must be observed through its output or exit status.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
}  // namespace script_test

namespace {

// Returns 1, which the runners take as a passed step.
int t_pass() {
    calls().push_back("pass");
    return 1;
}
// Logs before it returns 0, so each retry of the step shows up as one more "fail" entry.
int t_fail() {
    calls().push_back("fail");
    return 0;
}
// Logs the converted numbers rather than the words, so "two 0 1" proves that a variable holding "0
// 1" was split into two arguments.
int t_two(unsigned int a, unsigned int b) {
    calls().push_back("two " + std::to_string(a) + " " + std::to_string(b));
    return 1;
}
// Three parameters make both arity cases visible: five words are cut to "three 1 2 3", and a
// single 7 is padded to "three 7 0 0".
int t_three(unsigned int a, unsigned int b, unsigned int c) {
    calls().push_back("three " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    return 1;
}
// Prints as well as logs. The background run is checked by its "said ..." lines, since entries
// made in another process never reach this process's list.
int t_say(const char* s) {
    calls().push_back(std::string("say ") + s);
    std::printf("said %s\n", s);
    return 1;
}
// Registered with a file path parameter: a path that does not exist already fails the load, so the
// body never sees it.
int t_file(const char* path) {
    calls().push_back(std::string("file ") + path);
    return 1;
}

// Asks `n` questions and records each answer ("-" for none); passes when every one came.
int t_ask(unsigned int n) {
    std::string got = "ask";
    bool all = true;
    for (unsigned int i = 0; i < n; ++i) {
        // Room for seven characters and the terminator, so the answer 123456789 is recorded as
        // 1234567.
        char line[8];
        int r = demo_script_answer(line, sizeof line);
        // 1 means an answer is in line, 0 that the step has no line left for it, and any other
        // value (-1 outside a script step) that the question belongs to the console. The buffer is
        // read only for 1.
        got += r == 1 ? std::string(" ") + line : r == 0 ? " -" : " console";
        all = all && r == 1;
    }
    // Pushed once, after the last question: one line for two questions gives "ask 7 -" and a
    // failed step, while no questions at all give a bare "ask" that passes.
    calls().push_back(got);
    return all ? 1 : 0;
}

const demo_type<unsigned int> U32("QZ_U32.", 0, 0xFFFFFFFF, 1, false);
// The loader's hint prints these bounds as [0,10), so the 99 in "t_two 1 99" is refused while the
// 1 in "t_two 0 1" passes.
const demo_type<unsigned int> SMALL("small.", 0, 10, 1, false);
const demo_string<char const*> STR("QZ_SRTING.");

// Operators live for the process; the table only refers to them, so keep them reachable
// here too (a plain array: it is never destroyed).
demo_operator* operators[16];
// The next free slot. keep does not check it against the 16 slots, of which ten are taken below,
// so the array must grow before a seventeenth command is added.
unsigned operator_count = 0;
void keep(demo_operator* op) { operators[operator_count++] = op; }

// The constant exists for its initialiser, which registers the commands while the program starts,
// before a test looks one up by name. U32, SMALL and STR must stay defined above it, because
// objects in one source file are initialised in the order of their definitions.
const bool registered = [] {
    keep(demo_export_api0("t_pass", t_pass, nullptr));
    keep(demo_export_api0("t_fail", t_fail, nullptr));
    keep(demo_export_api("t_two", t_two, nullptr, U32, SMALL));
    keep(demo_export_api("t_three", t_three, nullptr, U32, U32, U32));
    keep(demo_export_api("t_say", t_say, nullptr, STR));
    keep(demo_export_api("t_file", t_file, nullptr, demo_filepath("a file.", "*.txt")));
    demo_operator* ask = demo_export_api("t_ask", t_ask, nullptr, U32);
    // Makes the loader keep the lines up to the next command as answers for this step. Without the
    // flag a line such as 136250 is looked up as a command and fails the load.
    ask->asks = true;
    keep(ask);
    // The parser gives keyword lines the names Sleep, ShowMsgBox and WaitForMsg, so the real
    // script functions are registered under exactly these names.
    keep(demo_export_api("Sleep", demo_script_sleep, nullptr, U32));
    keep(demo_export_api("ShowMsgBox", demo_script_show_msg_box, nullptr, demo_string<char const*>("message")));
    // The two parameters match the two quoted parts of the line, the text to wait for and the
    // timeout in seconds.
    keep(demo_export_api("WaitForMsg", demo_script_wait_for_msg, nullptr, STR, U32));
    return true;
}();

struct Loaded {
    bool ok;
    // Can hold steps even when ok is false: those made before the failing line stay in the list.
    step_list steps;
    std::string direct;  // what the loader printed on descriptor 4
};

// Loads text under the fixed name t.script, which the steps and failure messages then carry. The
// console lives only for this call, so the answers serve questions asked during loading, not those
// of steps run later.
Loaded load(const std::string& text, bool unattended = false, const std::string& answers = "") {
    script_test::Console console(answers);
    Loaded r;
    r.ok = load_script_text(demo_exec::instance(), r.steps, text, "t.script", unattended);
    // Has to come after the load and before the console goes out of scope, or the loader's
    // messages would be missing.
    r.direct = console.direct();
    return r;
}

// Runs the steps in order and ignores their results, so a failing step neither asks
// abort/retry/ignore nor stops the rest. It returns a copy, which a later run that clears the log
// cannot change.
std::vector<std::string> run_all(const step_list& steps) {
    calls().clear();
    for (const auto& s : steps) (*s)();
    return calls();
}

using Words = std::vector<std::string>;

// ---------------------------------------------------------------- parser

struct ParseCase {
    // The line as it is read from a file, with its line ending if it has one.
    const char* line;
    script_line_kind kind;
    // Empty for plain commands, comments and blank lines: the parser names only variables and
    // keyword lines.
    const char* name;
    // The parts the parser has already cut out, such as a variable's value or a message and its
    // timeout. A plain command has none here, as its splitting is left to the loader.
    Words words;
};

TEST(ScriptParse, ClassifiesLines) {
    using K = script_line_kind;
    // The parser hands some text on raw: Sleep keeps the blank and newline around its number ("
    // 3\n"), and a message box keeps the line's own newline besides the one that [Enter] turns
    // into.
    const ParseCase cases[] = {
        {"\n", K::empty, "", {}},
        {"   \r\n", K::empty, "", {}},
        {"  // note\n", K::comment, "", {}},
        {"\t// tab-indented\n", K::command, "", {}},  // only spaces are skipped
        {"@'%DEV' = '0 1'\n", K::variable, "DEV", {"0 1"}},
        {"@'%X'='v'  trailing\n", K::variable, "X", {"v"}},
        {"ShowMsgBox:Insert the card[Enter]then press I\n", K::show_msg_box, "ShowMsgBox",
         {"Insert the card\nthen press I\n"}},
        {"Sleep: 3\n", K::sleep, "Sleep", {" 3\n"}},
        {"InputMsgBox:name\n", K::input_msg_box, "InputMsgBox", {}},
        {"WaitForMsg:'locked':'5'\n", K::wait_for_msg, "WaitForMsg", {"locked", "5"}},
        {"EnterStr:Is the picture fine\n", K::question, "EnterStr", {}},
        {"TestVBI:teletext shown\n", K::question, "TestVBI", {}},
        {"t_say xSleep:y\n", K::sleep, "t_say xSleep", {"y\n"}},  // keywords count anywhere
        {"t_two 1 2\n", K::command, "", {}},
        {"t_two 1 2", K::command, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        script_line l = parse_script_line(c.line);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.name, c.name);
        EXPECT_EQ(l.words, c.words);
    }
}

TEST(ScriptParse, RejectsMalformedAndOverlongParts) {
    // Each length is one that must be refused. For names and values the check at the end of the
    // test shows the limit exactly: 63 and 255 characters still parse, 64 and 256 do not.
    const std::string name64(64, 'n'), value256(256, 'v'), msg256(256, 'm'), tmo64(64, '1');
    const std::string bad[] = {
        "@'%' = 'v'\n",           // empty name
        "@'%N' = ''\n",           // empty value
        "@N = 'v'\n",             // no quotes
        "@'%" + name64 + "' = 'v'\n",
        "@'%N' = '" + value256 + "'\n",
        "WaitForMsg: 'x':'1'\n",  // the quote must follow the colon
        "WaitForMsg:'x'\n",
        "WaitForMsg:'" + msg256 + "':'1'\n",
        "WaitForMsg:'x':'" + tmo64 + "'\n",
        "ShowMsgBox:" + msg256 + "\n",
    };
    for (const auto& line : bad) {
        // Cut to 40 characters, as some of these lines run to hundreds and would bury the failure
        // message.
        SCOPED_TRACE(line.substr(0, 40));
        script_line l = parse_script_line(line);
        EXPECT_EQ(l.kind, script_line_kind::malformed);
        EXPECT_FALSE(l.error.empty());
    }
    // Right at the limits a line still parses.
    EXPECT_EQ(parse_script_line("@'%" + std::string(63, 'n') + "' = '" + std::string(255, 'v') + "'\n").kind,
              script_line_kind::variable);
}

// Expansion also drops the final newline but keeps a carriage return. An unknown name becomes
// empty text, so the blanks on both sides of %FOO remain ("x  end"), and a lone % at the end
// disappears.
TEST(ScriptParse, ExpandsVariables) {
    script_vars vars{{"DEV", "0 1"}, {"A", "x"}};
    // Collects across calls: after two expansions it holds only FOO, because DEV and A were found.
    // A caller that does not want the names passes a null pointer.
    std::vector<std::string> missing;
    EXPECT_EQ(expand_script_line("t_two %DEV\n", vars, &missing), "t_two 0 1");
    EXPECT_EQ(expand_script_line("t_say %A %FOO end\r\n", vars, &missing), "t_say x  end\r");
    EXPECT_EQ(missing, Words{"FOO"});
    EXPECT_EQ(expand_script_line("t_say 100%", vars, nullptr), "t_say 100");
}

// ---------------------------------------------------------------- loader

TEST(ScriptLoad, CommentsAndDefinitionsMakeNoSteps) {
    // The empty output shows that the "load:" echo belongs to lines that make steps, not to
    // comments, blank lines or definitions.
    Loaded r = load("// header\n\n   \n@'%DEV' = '3'\n  // more\n");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(r.direct, "");
}

TEST(ScriptLoad, VariablesArityAndEcho) {
    Loaded r = load(
        "@'%DEV' = '0 1'\n"
        "t_two %DEV\n"
        "t_three 1 2 3 4 5\n"  // cut to three words, no message
        "t_three 7\n"          // padded with empty words, which read as 0
        "t_say %FOO\n"         // unknown variable: reported, then dropped
        "t_pass extra words");  // last line without a newline
    // Fatal on failure, because the checks below index into the steps.
    ASSERT_TRUE(r.ok) << r.direct;
    EXPECT_EQ(run_all(r.steps), (Words{"two 0 1", "three 1 2 3", "three 7 0 0", "say ", "pass"}));
    // The echo shows the line after expansion, with 0 1 in place of %DEV.
    EXPECT_NE(r.direct.find("load:t_two 0 1\n"), std::string::npos) << r.direct;
    EXPECT_NE(r.direct.find("var:FOO not found!\n"), std::string::npos);
    EXPECT_EQ(r.direct.find("too many argument"), std::string::npos);
    EXPECT_EQ(r.steps[4]->args.size(), 0u);  // a step of a 0-argument command keeps no words
    EXPECT_STREQ(r.steps[0]->script, "t.script");
    EXPECT_EQ(r.steps[0]->line, 2);
}

// Each failing script names its base name and the failing line, counted over all lines.
TEST(ScriptLoad, FailuresNameTheLine) {
    const struct {
        std::string text;
        int line;
        const char* also;  // a message that must come with it
    } cases[] = {
        {"// a\n// b\n\n// c\nno_such_command 1\n", 5, "load:no_such_command 1\n"},
        {"t_pass\n\t// note\n", 2, "load:\t// note\n"},       // a tab is not skipped
        {"t_two 1 99\n", 1, "small.~[0,10)%1\n"},                // out of range: the hint
        {"t_pass\nInputMsgBox:who\n", 2, "load:"},
        {"Sleep: soon\n", 1, "load:Sleep  soon\n"},
        {"t_pass\nWaitForMsg:x:1\n", 2, "WaitForMsg Parser failed!(WaitForMsg:x:1\n)"},
        {"t_say xSleep:1\n", 1, "load:t_say xSleep"},           // keyword inside a command
        {"t_say " + std::string(600, 'x') + "\n", 1, "load:"},   // longer than a line may be
        {"@'%V' = '" + std::string(300, 'x') + "'\nt_pass\n", 1, "can't parser ["},
        {"@'%V' = '" + std::string(200, 'x') + "'\nt_say %V %V %V\n", 2,  // expands past 511
         "line of 608 characters after variable expansion, at most 511\n"},
        {"t_file /no/such/file.txt\n", 1, "access (/no/such/file.txt) failed!"},
    };
    qztest::capture_stdout();  // the conversion error blocks
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Loaded r = load(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.direct.find("load failed at: t.script, " + std::to_string(c.line) + "\n"), std::string::npos)
            << r.direct.substr(0, 300);
        // Only the first 300 characters are shown on failure, since an echoed script line can be
        // longer than that.
        EXPECT_NE(r.direct.find(c.also), std::string::npos) << r.direct.substr(0, 300);
    }
    // Ends the capture of the loop and drops its text, so the next capture holds the output of a
    // single load.
    qztest::captured_stdout();
    // The conversion error block goes to standard output, the hint straight to the terminal.
    qztest::capture_stdout();
    Loaded r = load("t_two 1 99\n");
    std::string out = qztest::captured_stdout();
    // The number in brackets counts words from 0: word 0 is the accepted 1, word 1 the refused 99.
    EXPECT_NE(out.find("variable cast[1] failed!\n"), std::string::npos);
    EXPECT_NE(r.direct.find("small.~[0,10)%1\n"), std::string::npos) << r.direct;
}

// However long a line grows by its variables, its echo ends its own line, and the failure
// stands on the next.
TEST(ScriptLoad, LongExpansionEchoStaysOnItsLine) {
    // Six values of 250 characters, five blanks and "t_say " make 1511 characters, far beyond the
    // 511 a line may have after expansion.
    Loaded r = load("@'%V' = '" + std::string(250, 'x') + "'\nt_say %V %V %V %V %V %V\n");
    EXPECT_FALSE(r.ok);
    const size_t echo = r.direct.find("load:t_say xxx");
    ASSERT_NE(echo, std::string::npos) << r.direct;
    const size_t end = r.direct.find('\n', echo);
    // Compares everything after the echo's newline up to the end of the output, so any leftover of
    // the long line, before or after the failure message, breaks the test.
    EXPECT_EQ(r.direct.compare(end + 1, std::string::npos, "load failed at: t.script, 2\n"), 0) << r.direct;
}

TEST(ScriptLoad, MalformedDefinitionStopsWithoutRunningAnything) {
    Loaded r = load("t_pass\n@'%N' = ''\nt_pass\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.steps.size(), 1u);  // what was made stays for the caller to delete
    EXPECT_NE(r.direct.find("can't parser [@'%N' = ''\n] failed!\n"), std::string::npos) << r.direct;
}

TEST(ScriptLoad, KeywordSteps) {
    Loaded r = load("ShowMsgBox:Insert[Enter]card\nSleep: 0\nWaitForMsg:'never':'0'\n");
    ASSERT_TRUE(r.ok) << r.direct;
    ASSERT_EQ(r.steps.size(), 3u);
    // Message box steps carry a flag of their own, while Sleep carries none. The box's text is
    // stored with [Enter] already turned into a newline.
    EXPECT_EQ(r.steps[0]->flag, oper_flag_msgbox);
    EXPECT_EQ(r.steps[0]->args, Words{"Insert\ncard\n"});
    EXPECT_EQ(r.steps[1]->flag, oper_flag_none);
    EXPECT_EQ(r.steps[2]->args, (Words{"never", "0"}));
    EXPECT_NE(r.direct.find("load:WaitForMsg never 0\n"), std::string::npos);
    // Unattended loads drop message boxes.
    Loaded u = load("ShowMsgBox:hello\nt_pass\n", true);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.steps.size(), 1u);
}

TEST(ScriptLoad, QuestionsSkipUpToTheNextComment) {
    // The definition of V lies inside the block the question guards, so the last line tells the
    // outcomes apart: "say 5" if the block was loaded, "say " if it was skipped and V stayed
    // unknown.
    const std::string text =
        "TestVBI:teletext shown\n"
        "@'%V' = '5'\n"  // skipped, definitions too
        "t_say a\n"
        "// end of the block\n"
        "t_say %V\n";
    Loaded no = load(text, false, "xN");  // x is not an answer: asked again
    ASSERT_TRUE(no.ok) << no.direct;
    EXPECT_EQ(run_all(no.steps), Words{"say "});
    // The question is the text before the colon.
    EXPECT_NE(no.direct.find("TestVBI ? Y(es) or N(o)\nTestVBI ? Y(es) or N(o)\n"), std::string::npos)
        << no.direct;
    // With yes, both the block and the line after the comment load, so there are two steps instead
    // of one.
    Loaded yes = load(text, false, "y");
    ASSERT_TRUE(yes.ok);
    EXPECT_EQ(run_all(yes.steps), (Words{"say a", "say 5"}));
    // Nobody to answer: the block is skipped rather than asked for ever.
    Loaded none = load(text, false, "");
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(run_all(none.steps), Words{"say "});
}

TEST(ScriptLoad, FileLoaderUsesTheBaseName) {
    script_test::Scratch dir;
    std::string path = dir.file("base_name.script", "t_pass\nbogus\n");
    script_test::Console console;
    // Shared by all the loads below. Each must fail, so only the result and the message matter,
    // not which steps pile up here.
    step_list steps;
    EXPECT_FALSE(demo_exec::instance().loadscript(steps, path.c_str(), false));
    EXPECT_NE(console.direct().find("load failed at: base_name.script, 2\n"), std::string::npos);
    EXPECT_FALSE(demo_exec::instance().loadscript(steps, (dir.dir() + "/missing.script").c_str(), false));
    // A huge file without a newline fails at its first line rather than being read whole.
    qztest::write_file(dir.dir() + "/zero.script", "");
    // Growing the empty file to 1 GiB fills it with zero bytes, so it contains no newline at all.
    // The file has to exist before it can be resized.
    std::filesystem::resize_file(dir.dir() + "/zero.script", 1ull << 30);
    EXPECT_FALSE(demo_exec::instance().loadscript(steps, (dir.dir() + "/zero.script").c_str(), false));
    EXPECT_NE(console.direct().find("load failed at: zero.script, 1\n"), std::string::npos);
    // Endless input from a device is no script.
    std::filesystem::create_symlink("/dev/zero", dir.dir() + "/dev.script");
    EXPECT_FALSE(demo_exec::instance().loadscript(steps, (dir.dir() + "/dev.script").c_str(), false));
    EXPECT_NE(console.direct().find(dir.dir() + "/dev.script is a character device, not a regular file\n"),
              std::string::npos)
        << console.direct();
    std::filesystem::create_directory(dir.dir() + "/dir.script");
    EXPECT_FALSE(demo_exec::instance().loadscript(steps, (dir.dir() + "/dir.script").c_str(), false));
    EXPECT_NE(console.direct().find(dir.dir() + "/dir.script is a folder, not a regular file\n"), std::string::npos)
        << console.direct();
}

// ---------------------------------------------------------------- runscript

struct RunCase {
    const char* name;
    const char* script;
    // Keys for the console in the order they are read, by message boxes as well as by failed
    // steps. An empty string means nobody answers, which ends the run at the first failure.
    const char* answers;
    // What demo_runscript returns: 1 when the script was carried to its end, ignored failures
    // included, and 0 when it was aborted or no answer came.
    int result;
    Words calls;
};

TEST(ScriptRun, AbortRetryIgnore) {
    const RunCase cases[] = {
        {"all pass", "t_pass\nt_pass\n", "", 1, {"pass", "pass"}},
        {"retry then ignore", "t_pass\nt_fail\nt_pass\n", "RI", 1, {"pass", "fail", "pass", "fail", "pass"}},
        {"retry the first step", "t_fail\nt_pass\n", "RI", 1, {"fail", "fail", "pass"}},
        {"enter ignores", "t_fail\nt_pass\n", "\n", 1, {"fail", "pass"}},
        {"other keys ask again", "t_fail\n", "xzi", 1, {"fail"}},
        {"abort", "t_fail\nt_pass\n", "a", 0, {"fail"}},
        {"no answer left", "t_fail\nt_pass\n", "", 0, {"fail"}},
        // Retry goes back to the step after the last message box passed.
        {"retry after box", "t_pass\nShowMsgBox:check\nt_fail\n", "IRI", 1, {"pass", "fail", "fail"}},
    };
    script_test::Scratch dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("run.script", c.script);
        // A new console for each case, so keys one case left unread cannot answer the next one.
        script_test::Console console(c.answers);
        calls().clear();
        qztest::capture_stdout();
        int r = demo_runscript(path.c_str());
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(calls(), c.calls);
        // For the case with unknown keys, two prompts in a row prove that such a key was neither
        // taken as an answer nor ended the run.
        if (std::string(c.answers).find('x') != std::string::npos) {
            EXPECT_NE(out.find("next (A(bort)/R(etry)/I(gnore))?\nnext (A(bort)/R(etry)/I(gnore))?\n"),
                      std::string::npos);
        }
    }
    // A script that does not load runs nothing.
    std::string bad = dir.file("bad.script", "t_pass\nnope\n");
    script_test::Console console;
    calls().clear();
    // t_pass stands before the bad line and still must not run: the whole script has to load
    // before its first step starts.
    EXPECT_EQ(demo_runscript(bad.c_str()), 0);
    EXPECT_TRUE(calls().empty());
}

// The lines after a command that asks, up to the next command, answer its questions and
// nothing else: not the console's input, not another step's questions.
TEST(ScriptRun, QuestionsTakeTheLinesAfterTheirStep) {
    struct Case {
        const char* name;
        const char* script;
        Words calls;
        const char* says;  // on standard output, or ""
    };
    const Case cases[] = {
        {"answers in order", "@'%F' = '136250'\nt_ask 2\n%F\nhdmi2  \r\nt_pass\n", {"ask 136250 hdmi2", "pass"}, ""},
        {"empty lines between", "t_ask 2\n1\n\n2\n", {"ask 1 2"}, ""},
        {"too few: no answer, never the console", "t_ask 2\n7\nt_ask 1\n", {"ask 7 -", "ask -"}, ""},
        {"a command ends the answers", "t_ask 1\nt_say 5\n", {"ask -", "say 5"}, ""},
        {"a comment ends them", "t_ask 0\n// next\nt_pass\n", {"ask", "pass"}, ""},
        {"long answers are cut", "t_ask 1\n123456789\n", {"ask 1234567"}, ""},
        {"lines no question took", "t_ask 1\na\nb\nt_pass\n", {"ask a", "pass"},
         "run.script, 3: no question took the line \"b\"\n"},
    };
    script_test::Scratch dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("run.script", c.script);
        script_test::Console console("I\nI\nI\n42\n");  // what the console would answer
        calls().clear();
        qztest::capture_stdout();
        int r = demo_runscript(path.c_str());
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, 1) << console.direct();
        EXPECT_EQ(calls(), c.calls) << console.direct();
        // An empty string is found in any output, so this check matters only for the case that
        // names a message.
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    // After a command that does not ask, a line that names no command still fails the load.
    Loaded r = load("t_pass\n136250\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.direct.find("load failed at: t.script, 2\n"), std::string::npos) << r.direct;
    // Outside a script step the question goes to the console.
    char line[8];
    EXPECT_EQ(demo_script_answer(line, sizeof line), -1);
}

TEST(ScriptRun, SleepWaits) {
    script_test::Scratch dir;
    std::string path = dir.file("sleep.script", "Sleep: 1\nt_pass\n");
    script_test::Console console;
    calls().clear();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(demo_runscript(path.c_str()), 1);
    // Slightly below the full second, so that small differences in timing do not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(950));
    EXPECT_EQ(calls(), Words{"pass"});
}

// WaitForMsg needs the process's output to go through the pump, so each run happens in a
// child whose standard output is a pump pipe; its exit status is runscript's result.
pid_t start_wait_for_msg(const std::string& dir, unsigned timeout) {
    // The timeout is part of the name, so two runs in one folder do not overwrite each other's
    // script.
    std::string path = dir + "/wait" + std::to_string(timeout) + ".script";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "WaitForMsg:'engine locked':'%u'\n", timeout);
    std::fclose(f);
    // Writes out pending output before the fork; otherwise the child would inherit it in its
    // buffers and could write it a second time.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    // The child leaves only through _exit, so it never returns into the test framework or runs the
    // parent's clean-up. The codes 90 and 91 mark a failed setup, distinct from the script results
    // 0 and 1.
    if (pid == 0) {
        int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 3);  // no answers: a failed step ends the run
        ::dup2(null_fd, 4);
        int p[2];
        if (::pipe(p) != 0) ::_exit(90);
        ::dup2(p[1], 1);
        ::close(p[1]);
        // Without buffering, each printf goes into the pipe at once; otherwise a short message
        // could sit in the buffer past the timeout.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        if (copywriter::create(p[0], null_fd) != 0) ::_exit(91);
        std::thread printer([] {
            // Two seconds fall between the two timeouts the test uses: too late for a wait of 1
            // second, early enough for one of 5.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::printf("tuner: engine ");  // the text arrives in two pieces
            std::printf("locked\n");
        });
        // Nobody joins this thread: _exit ends it along with the process, even if it has not
        // printed yet, as in the run with the short timeout.
        printer.detach();
        ::_exit(demo_runscript(path.c_str()));
    }
    // The parent returns while the child is still running, so several can wait side by side. Each
    // pid has to be passed to exit_code, which collects the child.
    return pid;
}

// Blocks until the child ends. A child that did not exit normally, such as one killed by a signal,
// gives -1, which no exit status can equal.
int exit_code(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScriptRun, WaitForMsgSeesLaterOutput) {
    script_test::Scratch dir;
    // Both children start before either is waited for, so their waits overlap instead of adding
    // up.
    pid_t patient = start_wait_for_msg(dir.dir(), 5);
    pid_t hasty = start_wait_for_msg(dir.dir(), 1);
    EXPECT_EQ(exit_code(patient), 1);
    // The text comes after this run's second is over, so the step fails, and with no answer to be
    // had the script ends with 0.
    EXPECT_EQ(exit_code(hasty), 0);
}

// ---------------------------------------------------------------- directory runners

TEST(ScriptDirRun, LoadsEveryScriptAndRunsTheGivenTimes) {
    script_test::Scratch dir;
    dir.file("a.script", "t_say a\nShowMsgBox:dropped when unattended\nt_fail\n");
    dir.file("b.txt", "not a script\n");
    // The link's name ends in .script but its target does not exist. Such an entry is reported and
    // passed over, and the remaining scripts still run.
    std::filesystem::create_symlink(dir.dir() + "/gone.script", dir.dir() + "/c.script");
    {
        // The one key that the "press any key" prompt waits for before the loop starts.
        script_test::Console console("k");
        calls().clear();
        qztest::capture_stdout();
        // Returns 1 although t_fail fails in both rounds: a directory run reports a failed step
        // and goes on without asking.
        EXPECT_EQ(demo_autorunscriptdir_times(dir.dir().c_str(), 2), 1);
        qztest::captured_stdout();
        EXPECT_EQ(calls(), (Words{"say a", "fail", "say a", "fail"}));
        std::string out = console.direct();
        EXPECT_NE(out.find("access (" + dir.dir() + "/c.script) failed!"), std::string::npos) << out;
        EXPECT_EQ(out.find("b.txt"), std::string::npos);
        EXPECT_NE(out.find("all file load done! press any key to start loop 2 times\n"), std::string::npos);
        // The 3 is the line in the file, not the step's position: with the message box dropped,
        // t_fail is only the second step.
        size_t first = out.find("[demo_autorunscriptdir_times] autorun failed at:a.script 3\n");
        ASSERT_NE(first, std::string::npos) << out;
        // Searches from just past the first match, so a second message is required, one for each
        // round.
        EXPECT_NE(out.find("[demo_autorunscriptdir_times] autorun failed at:a.script 3\n", first + 1),
                  std::string::npos);
    }
    {
        script_test::Console console("k");
        calls().clear();
        // Zero rounds still count as success, with the scripts loaded but none of their steps run.
        EXPECT_EQ(demo_autorunscriptdir_times(dir.dir().c_str(), 0), 1);
        EXPECT_TRUE(calls().empty());
    }
}

TEST(ScriptDirRun, FailuresToStartReturnZero) {
    script_test::Scratch dir;
    script_test::Console console("k");
    qztest::capture_stdout();
    EXPECT_EQ(demo_autorunscriptdir_times((dir.dir() + "/none").c_str(), 1), 0);
    EXPECT_EQ(demo_autorunscriptdir_times_backgroud((dir.dir() + "/none").c_str(), 1, "x.log"), 0);
    dir.file("bad.script", "t_pass\nnope\n");
    calls().clear();
    // One script that fails to load stops the whole run, so not even the t_pass before its bad
    // line is executed.
    EXPECT_EQ(demo_autorunscriptdir_times(dir.dir().c_str(), 1), 0);
    EXPECT_EQ(demo_autorunscriptdir_times_backgroud(dir.dir().c_str(), 1, (dir.dir() + "/x.log").c_str()), 0);
    // With the bad script gone, the folder loads, and the log path in a folder that does not exist
    // is the only thing left to fail.
    std::filesystem::remove(dir.dir() + "/bad.script");
    dir.file("ok.script", "t_pass\n");
    EXPECT_EQ(demo_autorunscriptdir_times_backgroud(dir.dir().c_str(), 1, (dir.dir() + "/no/dir/x.log").c_str()),
              0);
    std::string out = qztest::captured_stdout();
    EXPECT_TRUE(calls().empty());
    EXPECT_NE(out.find("opendir (" + dir.dir() + "/none) failed!\n"), std::string::npos);
    EXPECT_NE(out.find("loadscript failed! please check!\n"), std::string::npos);
    EXPECT_NE(out.find("open logfile failed!\n"), std::string::npos);
}

TEST(ScriptDirRun, BackgroundRunLogsEveryLine) {
    script_test::Scratch dir;
    dir.file("a.script", "t_say one\nt_fail\nt_say two\n");
    const std::string log = dir.dir() + "/run.log";
    script_test::Console console("k");
    qztest::capture_stdout();
    auto t0 = std::chrono::steady_clock::now();
    // Returns 1 once the loop has been handed to the background, not when the three rounds are
    // done, so the log may still be incomplete here.
    EXPECT_EQ(demo_autorunscriptdir_times_backgroud(dir.dir().c_str(), 3, log.c_str()), 1);
    std::string out = qztest::captured_stdout();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));  // the prompt comes back
    EXPECT_NE(out.find("all file load done! press any key to drop loop to backgroud 3 times\n"), std::string::npos);

    // The background process writes the log on its own; wait for its last line.
    const std::string last = "said two";
    std::string text;
    // Waits at most 200 times 50 ms, about 10 seconds. If the text never becomes complete, the
    // loop simply ends and the counts below fail with the log shown.
    for (int i = 0; i < 200; ++i) {
        text = qztest::read_file(log);
        size_t n = 0;
        for (size_t p = text.find(last); p != std::string::npos; p = text.find(last, p + 1)) ++n;
        // "said two" is the last output of a round, so its third appearance means all three rounds
        // have been logged.
        if (n == 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::string> lines;
    // Matches a time, a process number and the text: group 1 is the number, group 2 the text
    // without its prefix.
    std::regex prefixed(R"(^\[\d\d:\d\d:\d\d\] \[(\d+)\] (.*)$)");
    for (size_t start = 0; start < text.size();) {
        size_t nl = text.find('\n', start);
        // If the last line has no newline, nl - start is a huge count, which substr cuts down to
        // the rest of the text.
        lines.push_back(text.substr(start, nl - start));
        start = nl == std::string::npos ? text.size() : nl + 1;
    }
    int said_one = 0, said_two = 0, failed = 0;
    for (const auto& line : lines) {
        std::smatch m;
        // A line without the prefix is compared whole, so it still counts towards the totals.
        std::string body = line;
        if (std::regex_match(line, m, prefixed)) {
            EXPECT_NE(std::stoi(m[1]), ::getpid());  // written by the background process
            body = m[2];
        }
        said_one += body == "said one";
        said_two += body == "said two";
        // Ends in 2, the line of t_fail in a.script. The failure is logged once a round, and "said
        // two" shows that the step after it still ran.
        failed += body == "[demo_autorunscriptdir_times_backgroud] autorun failed at:a.script 2";
    }
    EXPECT_EQ(said_one, 3) << text;
    EXPECT_EQ(said_two, 3) << text;
    EXPECT_EQ(failed, 3) << text;
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines[0], prefixed)) << lines[0];
}

}  // namespace
