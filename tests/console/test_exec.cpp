// The command table and the operators: ordering and lookup, running a line,
// the history ring, bound steps.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "demo_catalogue.h"
#include "demo_exec.h"
#include "demo_operator.h"
#include "test_script_support.h"

using namespace demo_symbols;
using script_test::Console;
using script_test::Scratch;

namespace {

// The log shared by the test functions below: each of them that writes here adds one line, and the
// fixture empties it before each test. A test therefore sees its own calls in the order they ran.
std::vector<std::string> seen;

// Registered under several names, so its entry shows that one of those commands ran, not which
// one.
int record0() {
    seen.push_back("record0");
    return 1;
}
// std::to_string promotes b to int, so 7 is logged as the digit "7" and not as a character code.
int record2(unsigned int a, unsigned char b) {
    seen.push_back("record2 " + std::to_string(a) + " " + std::to_string(b));
    return 1;
}
// These two log nothing: only their results matter, both non-zero and neither of them 1.
int returns_two() { return 2; }
int returns_minus_one() { return -1; }
// A module function that takes char*: reached through the thunk, not a cast.
int takes_char_ptr(char* text) {
    // Copies the characters during the call, so the log does not depend on how long the caller
    // keeps the word.
    seen.push_back(std::string("text ") + text);
    return 1;
}
// Wider parameters than the descriptor's values: each value reaches it whole.
int widened(unsigned int a, int b) {
    seen.push_back("widened " + std::to_string(a) + " " + std::to_string(b));
    return 1;
}
int read_file(const char* path) {
    seen.push_back(std::string("file ") + path);
    return 1;
}
int sum21(QZ_U32 h, QZ_U8 a1, QZ_U8 a2, QZ_U8 a3, QZ_U32 pf, QZ_U8 b0, QZ_U8 b1, QZ_U8 b2, QZ_U8 b3, QZ_U8 b4, QZ_U8 b5,
          QZ_U8 b6, QZ_U8 b7, QZ_U8 b8, QZ_U8 b9, QZ_U8 b10, QZ_U8 b11, QZ_U8 b12, QZ_U8 b13, QZ_U8 b14, QZ_U8 b15) {
    // One total stands for all 21 parameters: a non-zero argument that gets lost changes it. The
    // order of the arguments does not.
    const unsigned s = h + a1 + a2 + a3 + pf + b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8 + b9 + b10 + b11 + b12 + b13 +
                       b14 + b15;
    seen.push_back("sum " + std::to_string(s));
    return 1;
}

// Registered once for the whole binary: the table is the process's.
struct Commands {
    // The names share the prefix T_ and are not registered in byte order, so the wildcard lookups
    // below show the table's ordering and not the order of these calls.
    Commands() {
        using namespace kinds;
        demo_export_api0("T_Info", record0, nullptr);
        demo_export_api0("T_Init", record0, "\tinit.\n");
        demo_export_api2("T_Pair", record2, nullptr, U32, U8);
        demo_export_api0("T_Two", returns_two, nullptr);
        demo_export_api0("T_Minus", returns_minus_one, nullptr);
        demo_export_api1("T_Text", takes_char_ptr, nullptr, STR);
        // The descriptors are narrower than the parameters of widened (unsigned int and int),
        // which is the case the demo_fits assertions allow.
        demo_export_api2("T_Wide", widened, nullptr, U8, S8);
        demo_export_api1("T_File", read_file, nullptr, demo_filepath("file.", "*.txt"));
        const demo_type<QZ_U32> ht("QZ_DEMO_SCRIPT_HandleType_e.", 0, 3, 1, false);
        // The test of this command passes 15 and 255 to the two descriptors with those upper
        // bounds, and both are accepted. Plain U8 refuses 255, so the largest value depends on the
        // descriptor and not just on the parameter's type.
        demo_export_api21("T_21", sum21, nullptr, ht, demo_type<QZ_U8>("QZ_CEC_DeviceLA_e", 0, 15, 1, true),
                          demo_type<QZ_U8>("QZ_CEC_OpCode_e", 0, 255, 1, true), U8,
                          demo_type<QZ_U32>("QZ_DEMO_SCRIPT_ParamFromType_e.", 0, 2, 1, false), U8, U8, U8, U8, U8,
                          U8, U8, U8, U8, U8, U8, U8, U8, U8, U8, U8);
    }
};

class Table : public ::testing::Test {
protected:
    // The function-local static is built on the first call only, so setting up the suite again in
    // one process does not register the names twice.
    static void SetUpTestSuite() { static Commands once; }
    void SetUp() override { seen.clear(); }
    // Hands over the bytes with their length, including a trailing newline if the test gives one.
    // The result is 1 when the command passed and 0 otherwise.
    static int run(const std::string& line) {
        return demo_exec::instance().commit(line.data(), static_cast<unsigned>(line.size()));
    }
    // The same object for all tests, so history left by one test is still there in the next. Tests
    // compare with an earlier count or refill the ring.
    demo_exec& table = demo_exec::instance();
};

TEST(StrCmp, WildcardOrdering) {
    struct Row {
        const char* a;
        const char* b;
        bool less;
    };
    // Each row checks one direction only. Two names count as equal when neither sorts before the
    // other, which takes two rows with false. '?' also equals an empty rest, as in "QZ_DMX_?"
    // against "QZ_DMX_", but a difference before it still decides: W sorts before X in "QZ_DMW_Z".
    const Row rows[] = {
        {"QZ_DMX_Init", "QZ_DMX_Pat", true}, {"QZ_DMX_Pat", "QZ_DMX_Init", false},
        {"QZ_DMX_?", "QZ_DMX_Init", false},  {"QZ_DMX_Init", "QZ_DMX_?", false},  // equal
        {"QZ_DMX_?", "QZ_DMX_", false},      {"QZ_DMX_", "QZ_DMX_?", false},
        {"QZ_DMW_Z", "QZ_DMX_?", true},      {"QZ_DMX_?", "QZ_DMY", true},
        {"Kit_x", "QZ_x", true},             {"Sleep", "example_args", true},  // upper case first
        {"abc", "abcd", true},               {"abcd", "abc", false},
        {"\xe9", "z", false},                // bytes compare unsigned
        // Names longer than a word, differing or wild beyond the first eight bytes.
        {"QZ_DEMO_SCRIPT_DMX_A", "QZ_DEMO_SCRIPT_DMX_B", true},
        {"QZ_DEMO_SCRIPT_DMX_B", "QZ_DEMO_SCRIPT_DMX_A", false},
        {"QZ_DEMO_SCRIPT_?", "QZ_DEMO_SCRIPT_DMX_B", false},
        {"QZ_DEMO_SCRIPT_DMX_B", "QZ_DEMO_SCRIPT_?", false},
        {"QZ_DEMO_SCRIPT_DMW_?", "QZ_DEMO_SCRIPT_DMX_A", true},
        {"QZ_DEMO_SCRIPT_DMZ_?", "QZ_DEMO_SCRIPT_DMX_A", false},
        {"QZ_DEMO_SCRIPT_DMX", "QZ_DEMO_SCRIPT_DMX_", true},
        {"QZ_DEMO_SCRIPT_\xe9", "QZ_DEMO_SCRIPT_z", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(demo_exec::str_cmp{}(r.a, r.b), r.less) << r.a << " < " << r.b;
    }
}

TEST_F(Table, LookupIsExactOrByWildcardPrefix) {
    EXPECT_NE(table.find("T_Init"), nullptr);
    EXPECT_EQ(table.find("t_init"), nullptr);
    // '?' takes the first match in byte order: T_Info before T_Init.
    EXPECT_EQ(table.find("T_In?"), table.find("T_Info"));
    EXPECT_EQ(table.find("T_X?"), nullptr);
}

TEST_F(Table, UnknownNameIsReportedAndNotRemembered) {
    Console console;
    // Read first because earlier tests may already have filled part of the history.
    const uint32_t count = table.history_count;
    qztest::capture_stdout();
    EXPECT_EQ(run("no_such_cmd 1 2\n"), 0);
    EXPECT_EQ(run("   \t\n"), 0);
    const std::string out = qztest::captured_stdout();
    // The blank line is looked up too, with an empty name, hence the empty brackets. The words
    // after an unknown name play no part in the message.
    EXPECT_EQ(out,
              "\033[1;31m[QZ DEMO ERR ]command [no_such_cmd] not found! please check!!!\n[QZ DEMO ERR END]\n\033[0m"
              "\033[1;31m[QZ DEMO ERR ]command [] not found! please check!!!\n[QZ DEMO ERR END]\n\033[0m");
    EXPECT_EQ(table.history_count, count);
}

TEST_F(Table, ArgumentsAreConvertedThenTheFunctionRuns) {
    Console console;
    EXPECT_EQ(run("T_Pair 0x10 7"), 1);
    EXPECT_EQ(run("  T_In?  \n"), 1);  // wildcard line runs T_Info
    EXPECT_EQ(run("T_Text hello"), 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "record2 16 7");
    EXPECT_EQ(seen[1], "record0");
    EXPECT_EQ(seen[2], "text hello");
    EXPECT_EQ(console.direct(), "");
}

TEST_F(Table, WrongWordCountIsReportedAndTheCommandStillRuns) {
    Console console;
    EXPECT_EQ(run("T_Pair 5"), 1);        // padded: the empty word converts to 0
    EXPECT_EQ(run("T_Pair 1 2 3"), 1);    // cut to two words
    EXPECT_EQ(run("T_Info extra"), 1);    // a 0-argument command ignores the rest
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "record2 5 0");
    EXPECT_EQ(seen[1], "record2 1 2");
    // Too few words give the same text as too many. The bracketed number is the command's own
    // argument count: 2 for T_Pair, 0 for T_Info.
    EXPECT_EQ(console.direct(),
              "command [T_Pair] was found, but too many argument [just support 2]. please check!!\n"
              "command [T_Pair] was found, but too many argument [just support 2]. please check!!\n"
              "command [T_Info] was found, but too many argument [just support 0]. please check!!\n");
}

// Which descriptor values a parameter takes; the rest do not compile.
enum Level32 { level_a };
static_assert(demo_fits<unsigned int, Level32>() && demo_fits<Level32, unsigned int>());
static_assert(demo_fits<unsigned char, unsigned int>() && demo_fits<unsigned char, int>());
// A signed char may be negative, and -128 would turn into a huge number in an unsigned int, so
// only the signed target is accepted.
static_assert(demo_fits<signed char, int>() && !demo_fits<signed char, unsigned int>());
static_assert(!demo_fits<unsigned int, unsigned char>() && !demo_fits<unsigned long long, unsigned int>());
static_assert(!demo_fits<const char*, unsigned int>());

TEST_F(Table, NarrowValuesReachWiderParameters) {
    Console console;
    // Both values sit at an edge: 254 is the last one U8 accepts and would become -2 if squeezed
    // through a signed char, and -128 is the lowest signed char.
    EXPECT_EQ(run("T_Wide 254 -128"), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "widened 254 -128");
}

TEST_F(Table, OnlyAResultOfExactlyOnePasses) {
    Console console;
    EXPECT_EQ(run("T_Two"), 0);
    EXPECT_EQ(run("T_Minus"), 0);
    EXPECT_EQ(run("T_Init"), 1);
}

TEST_F(Table, RejectedWordStopsTheCommandWithItsHint) {
    Console console;
    qztest::capture_stdout();
    EXPECT_EQ(run("T_Pair 1 255"), 0);    // U8 is [0,255)
    EXPECT_EQ(run("T_Pair x 1"), 0);
    const std::string out = qztest::captured_stdout();
    EXPECT_TRUE(seen.empty());
    // The index counts words from 0 after the command name: 255 is word 1 and x is word 0. These
    // reports go to standard output, while the hint of the refused word goes to the console's
    // direct output.
    EXPECT_EQ(out,
              "\033[1;31m[QZ DEMO ERR ]variable cast[1] failed!\n[QZ DEMO ERR END]\n\033[0m"
              "\033[1;31m[QZ DEMO ERR ]variable cast[0] failed!\n[QZ DEMO ERR END]\n\033[0m");
    EXPECT_EQ(console.direct(), "QZ_U8.~[0,255)%1\nQZ_U32.~[0,-1)%1\n");
    // A found command is remembered even when its words were rejected.
    EXPECT_EQ(table.history_lines[table.history_last], "T_Pair x 1");
}

TEST_F(Table, HistoryKeepsTheLastSixteenLines) {
    Console console;
    // One line more than the ring holds. Filling it completely also pushes out whatever earlier
    // tests left, so the result does not depend on test order.
    for (int i = 1; i <= 17; ++i) run("T_Info " + std::to_string(i));
    EXPECT_EQ(table.history_count, 16u);
    char buf[64];
    // Up shows the newest first, then older ones, wrapping to the newest.
    std::vector<std::string> ups;
    for (int i = 0; i < 17; ++i) {
        const unsigned n = table.history(-1, buf, sizeof buf);
        // Built from the returned length, because the copy in buf has no terminator.
        ups.emplace_back(buf, n);
    }
    EXPECT_EQ(ups[0], "T_Info 17");
    EXPECT_EQ(ups[1], "T_Info 16");
    EXPECT_EQ(ups[15], "T_Info 2");  // the first line is gone
    EXPECT_EQ(ups[16], "T_Info 17");
    // The copy is cut to the buffer, with no terminator.
    const unsigned n = table.history(+1, buf, 3);
    // The return value is the number of bytes copied, not the full length of the remembered line.
    EXPECT_EQ(n, 3u);
}

TEST_F(Table, UsagePrintsTheHelpText) {
    qztest::capture_stdout();
    table.usage("T_Init");
    table.usage("T_Info");  // no help text: an empty line
    table.usage("nothing");
    // A newline follows the help text even when that text ends in one, so T_Init's block closes
    // with an empty line. The unknown name adds nothing.
    EXPECT_EQ(qztest::captured_stdout(), "T_Init Usage:\n\tinit.\n\nT_Info Usage:\n\n");
}

TEST_F(Table, HintsAndCompletionByArgumentIndex) {
    demo_operator& pair = *table.find("T_Pair");
    demo_operator& none = *table.find("T_Info");
    Console console;
    pair.arghint(1);
    pair.arghint(2);  // beyond the arity: nothing
    none.arghint(0);
    none.arghint(7);
    char word[16] = "12";
    EXPECT_EQ(pair.argcomplete(0, word, sizeof word), 0);
    EXPECT_EQ(pair.argcomplete(5, word, sizeof word), 0);
    // The first line comes from index 1 of T_Pair. A command without arguments answers "void"
    // whatever the index, here 0 and 7.
    EXPECT_EQ(console.direct(), "QZ_U8.~[0,255)%1\nvoid\nvoid\n");
}

TEST_F(Table, StepsConvertAtLoadAndAgainAtRun) {
    Scratch scratch;
    const std::string path = scratch.file("data.txt", "x");
    Console console;
    const demo_operator& file = *table.find("T_File");
    auto step = file.exuviate({path}, "a_script_name_of_forty_characters.script", 12, oper_flag_none);
    ASSERT_NE(step, nullptr);
    // The script name is cut to its first 31 characters.
    EXPECT_STREQ(step->script, "a_script_name_of_forty_characte");
    EXPECT_EQ(step->line, 12);
    EXPECT_TRUE(seen.empty());  // loading calls nothing
    EXPECT_TRUE((*step)());
    ::unlink(path.c_str());
    qztest::capture_stdout();
    // The step keeps its words and converts them again on each run, so a file that was there at
    // load can still fail here, without read_file being called.
    EXPECT_FALSE((*step)());  // the file went between load and run
    qztest::captured_stdout();
    EXPECT_EQ(console.direct(), "access (" + path + ") failed!(No such file or directory)\nfile.<pattern:*.txt>\n");

    // A bad word makes no step; a 0-argument step keeps no words.
    qztest::capture_stdout();
    // 300 lies outside U8's range, so the caller gets a null pointer in place of a step and must
    // check for it.
    EXPECT_EQ(table.find("T_Pair")->exuviate({"1", "300"}, "s", 1, oper_flag_none), nullptr);
    qztest::captured_stdout();
    auto bare = table.find("T_Info")->exuviate({"a", "b"}, nullptr, 3, oper_flag_msgbox);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->args.empty());
    EXPECT_STREQ(bare->script, "");
    EXPECT_EQ(bare->flag & 1, 1);
}

TEST_F(Table, TwentyOneArgumentsAllReachTheFunction) {
    Console console;
    EXPECT_EQ(run("T_21 2 15 255 1 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"), 1);
    ASSERT_EQ(seen.size(), 1u);
    // The last sixteen words are 1 to 16 and add up to 136, so the total is 2 + 15 + 255 + 1 + 1 +
    // 136 = 410.
    EXPECT_EQ(seen[0], "sum " + std::to_string(2 + 15 + 255 + 1 + 1 + 136));
    qztest::capture_stdout();
    EXPECT_EQ(run("T_21 2 15 255 1 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 255"), 0);
    // Index 20 is the twenty-first word: 255 passes as the third word but not here, where the
    // descriptor is plain U8.
    EXPECT_NE(qztest::captured_stdout().find("variable cast[20] failed!"), std::string::npos);
}

TEST_F(Table, CommandNameDescriptorSeesLaterRegistrations) {
    // Built before the command exists and used unchanged for both casts, so the second succeeds
    // only if the table is consulted at cast time.
    const demo_cmd_name d("enter a cmd for help message");
    bool ok = false;
    variable_cast(d, "T_LateComer", ok);
    EXPECT_FALSE(ok);
    // Registered here and not in Commands, because the first cast needs the name to be absent.
    demo_export_api0("T_LateComer", record0, nullptr);
    variable_cast(d, "T_LateComer", ok);
    EXPECT_TRUE(ok);
}

} // namespace
