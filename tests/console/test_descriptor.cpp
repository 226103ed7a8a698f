// Argument descriptors: number conversion and ranges, text kinds, hints and
// completion.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_catalogue.h"
#include "demo_descriptor.h"
#include "test_script_support.h"

using namespace demo_symbols;
using script_test::Console;
using script_test::Scratch;

namespace {

// One word and what it must become: accepted with value, or rejected.
template <class T>
struct Case {
    const char* word;
    bool ok;
    // Read only when ok is true; in a rejected row it is filler, so the zeros there say nothing
    // about what the conversion returns.
    T value;
};

// Runs one descriptor over a table of words through variable_cast. T is deduced from the
// descriptor and the table together, so the expected values have exactly the type the descriptor
// produces.
template <class T>
void check_table(const demo_type<T>& d, const std::vector<Case<T>>& cases) {
    Console console;  // the descriptors print nothing here, but keep descriptor 4 ours
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a variable_cast that forgets to write
        // ok fails the row instead of passing by luck.
        bool ok = !c.ok;
        const T v = variable_cast(d, c.word, ok);
        EXPECT_EQ(ok, c.ok) << d.desc << " word \"" << c.word << "\"";
        // The value is compared only if the word was both expected to pass and did pass; a wrong
        // verdict has already been reported above, and its value would add noise.
        if (c.ok && ok) {
            EXPECT_EQ(v, c.value) << d.desc << " word \"" << c.word << "\"";
        }
    }
}

// Prefixes choose the base as in C: 0xFE is hexadecimal and 0376 is octal, 3*64 + 7*8 + 6 = 254,
// the largest value this range lets in. Reading stops at the first character that is no digit of
// that base, so 12abc gives 12, while abc has no digit at all and is rejected.
TEST(NumberConversion, UnsignedEightBitAndBool) {
    check_table(kinds::U8, {{"0", true, 0},
                            {"254", true, 254},
                            {"255", false, 0},  // half-open: the maximum itself is out
                            {"256", false, 0},  // used to wrap to 0 and pass
                            {"-1", false, 0},
                            {"0xFE", true, 0xFE},
                            {"0XfE", true, 0xFE},
                            {"0376", true, 0376},
                            {"08", true, 0},  // octal stops at the 8
                            {"12abc", true, 12},
                            {"abc", false, 0},
                            {"", true, 0},  // an omitted argument: 0, unchecked
                            {"  7", true, 7},
                            {"+7", true, 7},
                            {"- 7", false, 0},
                            {"99999999999999999999999", false, 0}});
    // This range is closed, so 1 itself passes. 257 would become 1 if it were cut to eight bits
    // before the range check, so its rejection shows that the check sees the full number.
    check_table(kinds::BOOL, {{"0", true, 0}, {"1", true, 1}, {"2", false, 0}, {"", true, 0}, {"257", false, 0}});
}

TEST(NumberConversion, SixteenAndThirtyTwoBit) {
    check_table(kinds::U16, {{"0", true, 0},
                             {"-1", false, 0},
                             {"65534", true, 65534},
                             {"65535", false, 0},
                             {"65536", false, 0},  // used to wrap to 0 and pass
                             {"0xFFFE", true, 0xFFFE},
                             {"0177776", true, 0177776},
                             {"100ms", true, 100},
                             {"", true, 0}});
    // The upper bound 0xFFFFFFFF is itself excluded, so the largest accepted word is 4294967294,
    // written here in decimal, hexadecimal and octal. A minus sign must not wrap round into the
    // top of the range.
    check_table(kinds::U32, {{"0", true, 0u},
                             {"4294967294", true, 0xFFFFFFFEu},
                             {"0xFFFFFFFE", true, 0xFFFFFFFEu},  // used to saturate to 0x7FFFFFFF
                             {"0x80000000", true, 0x80000000u},
                             {"037777777776", true, 0xFFFFFFFEu},
                             {"0xFFFFFFFF", false, 0},
                             {"4294967296", false, 0},
                             {"-1", false, 0},
                             {"-2", false, 0},  // used to pass as 0xFFFFFFFE
                             {"0x1F", true, 31},
                             {"010", true, 8}});
    // The lower bound is included and the upper one is not: -2147483648 passes and 2147483647
    // fails. 0xFFFFFFFF counts as 4294967295, not as the bit pattern of -1, so it is out of range.
    // The sign combines with either prefix, as in -010 for -8.
    check_table(kinds::S32, {{"-2147483648", true, INT32_MIN},
                             {"2147483646", true, 2147483646},
                             {"2147483647", false, 0},
                             {"2147483648", false, 0},
                             {"-2147483649", false, 0},
                             {"-0x10", true, -16},
                             {"-010", true, -8},
                             {"-5x", true, -5},
                             {"0xFFFFFFFF", false, 0},
                             {"", true, 0}});
    check_table(kinds::S8, {{"-128", true, -128},
                            {"126", true, 126},
                            {"127", false, 0},
                            {"128", false, 0},  // used to wrap to -128 and pass
                            {"-129", false, 0},
                            {"-0x80", true, -128},
                            {"0176", true, 126},
                            {"", true, 0}});
}

TEST(NumberConversion, SixtyFourBit) {
    // The largest accepted value is 2^64 - 2. The word for 2^64 does not fit in 64 bits at all and
    // must be rejected, not wrapped to 0. The row with the colon holds 2^32, which would be lost
    // if the number passed through 32 bits on its way.
    check_table(kinds::U64, {{"0", true, 0ull},
                             {"18446744073709551614", true, ~0ull - 1},
                             {"0xFFFFFFFFFFFFFFFE", true, ~0ull - 1},
                             {"0x80000000", true, 0x80000000ull},  // used to become 0x7FFFFFFF
                             {"01777777777777777777776", true, ~0ull - 1},
                             {"18446744073709551615", false, 0},
                             {"18446744073709551616", false, 0},
                             {"-1", false, 0},
                             {"4294967296:", true, 4294967296ull},
                             {"", true, 0ull}});
}

TEST(NumberConversion, ClosedHalfOpenAndStep) {
    // The last constructor argument closes the range: with true the upper bound 256 is accepted,
    // and with false, as in the next table, the upper bound 8 is refused. The lower bound is
    // accepted either way.
    check_table(demo_type<int>("arg2", 255, 256, 1, true),
                {{"254", false, 0}, {"255", true, 255}, {"256", true, 256}, {"257", false, 0}});
    check_table(demo_type<signed char>("arg0", -8, 8, 1, false),
                {{"-9", false, 0}, {"-8", true, -8}, {"7", true, 7}, {"8", false, 0}});
    // The fourth argument is the step: 5 lies inside the range but is off the step of 2. As the
    // range starts at 2, counting from the lower bound and testing for multiples of 2 give the
    // same answers here.
    check_table(demo_type<unsigned int>("even", 2u, 10u, 2u, true),
                {{"2", true, 2u}, {"4", true, 4u}, {"5", false, 0}, {"10", true, 10u}});
    // The empty range rejects every written value; only an omitted word passes.
    check_table(demo_type<unsigned int>("none", 0u, 0u, 1u, false), {{"0", false, 0}, {"", true, 0u}});
}

// The fixed underlying type makes every 32-bit value a valid Mask, which the cast of 0xFFFFFFFE
// further down relies on.
enum Mask : uint32_t { mask_low = 1, mask_high = 0x80000000u };
enum Plain { plain_a, plain_b };

} // namespace

// A specialization can't be written inside the unnamed namespace, so that namespace is closed
// before it and reopened after it. It must also come before the first use of a Mask descriptor, or
// the general template would already have been chosen.
template <>
struct demo_symbols::demo_compares_unsigned<Mask> : std::true_type {};

namespace {

// The second table depends on the specialization above. Compared as signed numbers, the upper
// bound 0xFFFFFFFF would be -1 and mask_high would be -2147483648, below the lower bound 1, so no
// word could pass.
TEST(NumberConversion, Enumerations) {
    // Enumerations compare as signed 32-bit values...
    check_table(demo_type<Plain>("Plain", 0, 2, 1, false),
                {{"0", true, plain_a}, {"1", true, plain_b}, {"2", false, plain_a},
                 {"-1", false, plain_a}, {"0x80000000", false, plain_a}});
    // ...bit masks declared unsigned take the whole 32-bit range.
    check_table(demo_type<Mask>("Mask", 1u, 0xFFFFFFFFu, 1u, false),
                {{"0", false, mask_low}, {"1", true, mask_low}, {"0x80000000", true, mask_high},
                 {"0xFFFFFFFE", true, static_cast<Mask>(0xFFFFFFFEu)}, {"0xFFFFFFFF", false, mask_low}});
}

// A hint shows the description, the bounds and, after the percent sign, the step. The closing
// bracket tells a closed range from a half-open one. An all-ones upper bound comes out as -1, for
// 64 bits as well as 32.
TEST(NumberHints, BoundsPrintAsSigned32Bit) {
    struct Row {
        // Each descriptor has a type of its own, so the calls are wrapped to fit in one table.
        std::function<void()> hint;
        const char* text;
    };
    const std::vector<Row> rows = {
        {[] { kinds::U32.hint(); }, "QZ_U32.~[0,-1)%1\n"},
        {[] { kinds::U16.hint(); }, "QZ_U16.~[0,65535)%1\n"},
        {[] { kinds::U8.hint(); }, "QZ_U8.~[0,255)%1\n"},
        {[] { kinds::BOOL.hint(); }, "QZ_BOOL.~[0,1]%1\n"},
        {[] { kinds::S32.hint(); }, "QZ_S32.~[-2147483648,2147483647)%1\n"},
        {[] { kinds::S8.hint(); }, "QZ_S8.~[-128,127)%1\n"},
        {[] { kinds::U64.hint(); }, "QZ_U64.~[0,-1)%1\n"},
        {[] { kinds::LV.hint(); }, "QZ_DBG_LEVEL_e.~[0,4]%1\n"},
        {[] { demo_type<short>("arg1", 0, 16, 1, false).hint(); }, "arg1~[0,16)%1\n"},
    };
    for (const auto& r : rows) {
        Console console;
        r.hint();
        EXPECT_EQ(console.direct(), r.text);
    }
}

TEST(Wildcard, Patterns) {
    struct Row {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A pattern without a star matches as a prefix, so abc accepts abcdef. Text after a star must
    // reach the end: a.script.bak fails, and a.script.script passes only if the matcher goes on
    // past the first .script it meets. A null pattern accepts the text it is given here.
    const Row rows[] = {
        {"*AB*CD*", "xABxCDx", true}, {"*AB*CD*", "ABCD", true},     {"*AB*CD*", "CDAB", false},
        {"*AB*CD*", "", false},       {"*.script", "a.script", true}, {"*.script", ".script", true},
        {"*.script", "a.script.bak", false}, {"*.script", "a.script.script", true}, {"abc", "abcdef", true},
        {"abc", "ab", false},         {"*MERGE*.bin", "x_MERGE_v2.bin", true}, {"*MERGE*.bin", "MERGE.binx", false},
        {nullptr, "", true},          {"*", "", true},               {"a*", "b", false},
    };
    for (const auto& r : rows) {
        // The null pattern needs its own word in the message, because streaming a null character
        // pointer is undefined.
        EXPECT_EQ(demo_wildcard_match(r.pattern, r.text), r.match)
            << (r.pattern ? r.pattern : "(null)") << " vs \"" << r.text << "\"";
    }
}

// A list function hands back its array through the parameter and the number of entries as its
// result; the descriptor calls it to learn the words.
int two_words(char const*** list) {
    // Static, because the caller reads the array after this function has returned.
    static const char* words[] = {"hello", "world"};
    *list = words;
    return 2;
}

TEST(TextKinds, ConversionAndHints) {
    const demo_string<char const*> any("QZ_SRTING.");
    const demo_string<char const*> patterned("string input.", "*AB*CD*");
    const demo_string<demo_list_func> list("string input.", two_words);
    bool ok = false;
    Console console;
    EXPECT_STREQ(variable_cast(any, "", ok), "");
    EXPECT_TRUE(ok);
    variable_cast(patterned, "", ok);
    EXPECT_FALSE(ok);
    variable_cast(list, "hello", ok);
    EXPECT_TRUE(ok);
    // The words in the list are matched with their case.
    variable_cast(list, "Hello", ok);
    EXPECT_FALSE(ok);
    any.hint();  // no pattern: nothing at all
    patterned.hint();
    list.hint();
    // Compared byte for byte, so a change to the wording, tabs or blank lines of either hint shows
    // up here.
    EXPECT_EQ(console.direct(),
              "arghint:string input., pattren<*AB*CD*>\n"
              "\nvalied args:\nhello\tworld\t\n\n");
}

TEST(TextKinds, FilesAndDirectories) {
    Scratch scratch;
    const std::string txt = scratch.file("notes.txt", "x");
    const std::string other = scratch.file("notes.bin", "x");
    const demo_filepath file("filename.", "*.txt");
    const demo_dirpath dir("enter a qzdemo script dirpath.");
    Console console;
    bool ok = false;
    variable_cast(file, txt.c_str(), ok);
    EXPECT_TRUE(ok);
    variable_cast(file, other.c_str(), ok);  // wrong pattern: rejected silently
    EXPECT_FALSE(ok);
    EXPECT_EQ(console.direct(), "");
    const std::string gone = scratch.dir() + "/gone.txt";
    // This name fits the pattern, so it gets as far as the check on disk and fails there, this
    // time with a message.
    variable_cast(file, gone.c_str(), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(console.direct(), "access (" + gone + ") failed!(No such file or directory)\n");
    variable_cast(dir, scratch.dir().c_str(), ok);
    EXPECT_TRUE(ok);
    // The path exists but is a regular file, which a directory descriptor must refuse.
    variable_cast(dir, txt.c_str(), ok);
    EXPECT_FALSE(ok);
}

TEST(StructKind, ReadsThreeFields) {
    const demo_struct<_struct> d(demo_type<unsigned int>("struct_foo.a", 0u, 0xFFFFFFFFu, 1u, false),
                                 demo_type<unsigned char>("struct_foo.b", 0, 255, 1, false),
                                 demo_type<unsigned char>("struct_foo.c", 0, 1, 1, true));
    struct Row {
        const char* text;
        unsigned a;
        unsigned b;
        unsigned c;
        bool ok;
    };
    // The second field is read as one character, not as a number: 7 gives '7', which is 55. In the
    // last row a equals its excluded upper bound, so the whole struct is rejected.
    const Row rows[] = {
        {"{5,7,0}", 5, '7', 0, true},
        {"{5,7,1}", 5, '7', 1, true},
        {"hello", 0, 0, 1, true},  // nothing read: c counts as set
        {"{4294967295,a,0}", 0xFFFFFFFFu, 'a', 0, false},
    };
    for (const auto& r : rows) {
        bool ok = !r.ok;
        const _struct v = variable_cast(d, r.text, ok);
        EXPECT_EQ(ok, r.ok) << r.text;
        // The fields are compared for the rejected row too: a failed range check still returns
        // what was read.
        EXPECT_EQ(v.a, r.a) << r.text;
        EXPECT_EQ(v.b, r.b) << r.text;
        EXPECT_EQ(v.c, r.c) << r.text;
    }
    Console console;
    d.hint();
    // The hint names the kinds of the fields, not the struct_foo descriptions passed to the
    // constructor.
    EXPECT_EQ(console.direct(), "struct format {QZ_U32,QZ_U8,QZ_BOOL}\n");
}

// The entries are not in name order, so the test can tell the table's order from the sorted one.
// The count must agree with the template argument of the descriptor.
const std::pair<const char*, _enum> example_table[4] = {
    {"EXAMPLE_OTHER", EXAMPLE_OTHER}, {"EXAMPLE_2", EXAMPLE_2}, {"EXAMPLE_1", EXAMPLE_1}, {"EXAMPLE_3", EXAMPLE_3}};

TEST(NameValueKind, SortedLookupHintAndCompletion) {
    const demo_string_value<_enum, 4> d("example.", example_table);
    bool ok = false;
    EXPECT_EQ(variable_cast(d, "EXAMPLE_2", ok), EXAMPLE_2);
    EXPECT_TRUE(ok);
    variable_cast(d, "example_2", ok);
    EXPECT_FALSE(ok);
    {
        Console console;
        d.hint();
        EXPECT_EQ(console.direct(), "arglist:\nEXAMPLE_1\tEXAMPLE_2\tEXAMPLE_3\tEXAMPLE_OTHER\t\n");
    }
    {
        Console console;
        char word[64] = "EXAMPLE_";
        // All four names share just these 8 characters, so the word can't grow; the result is its
        // length, and the candidates are listed in reverse name order.
        EXPECT_EQ(d.complete(word, sizeof word), 8);
        EXPECT_STREQ(word, "EXAMPLE_");
        EXPECT_EQ(console.direct(), "\n\tEXAMPLE_OTHER\tEXAMPLE_3\tEXAMPLE_2\tEXAMPLE_1\n");
    }
    {
        Console console;
        char word[64] = "EXAMPLE_O";
        // One name is left, so the word is filled in completely: 8 characters plus the 5 of OTHER
        // make 13.
        EXPECT_EQ(d.complete(word, sizeof word), 13);
        EXPECT_STREQ(word, "EXAMPLE_OTHER");
    }
}

TEST(Completion, CommonPrefixAndTheDisplayAllQuestion) {
    std::vector<std::string> names;
    // Gives cand_A0 to cand_A9, then cand_B10, and so on up to cand_D32; what they all share is
    // cand_, 5 characters.
    for (int i = 0; i < 33; ++i) names.push_back("cand_" + std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i));
    std::vector<const char*> ptrs;
    // Pointers are taken only once the vector is full. While it grows, its strings may move, and
    // short ones keep their characters inside the object, so earlier pointers would dangle.
    for (auto& n : names) ptrs.push_back(n.c_str());
    {
        // 33 matches: asked first; "x" is ignored, "n" answers: no list, but the word grows.
        Console console("xn");
        char word[64] = "c";
        EXPECT_EQ(demo_string_complete(word, sizeof word, ptrs.data(), ptrs.data() + 33), 5);
        EXPECT_STREQ(word, "cand_");
        EXPECT_EQ(console.direct(), "Display all 33 possibilities? (y or n)\n");
    }
    {
        // 32 matches are listed without asking, last first, four to a row.
        Console console;
        char word[64] = "cand_";
        EXPECT_EQ(demo_string_complete(word, sizeof word, ptrs.data(), ptrs.data() + 32), 5);
        const std::string out = console.direct();
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // output begins.
        EXPECT_EQ(out.rfind("\n\tcand_D31\tcand_D30\tcand_C29\tcand_C28\n", 0), 0u) << out;
        // One newline before the list, then 32 / 4 = 8 rows.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 8);
    }
    {
        // The word never grows past the room it has.
        Console console;
        char word[8] = "cand_D3";
        const char* one[] = {"cand_D3_long_name"};
        // The size passed equals the 7 characters already there, so none of the 10 further
        // characters of the candidate may be written.
        EXPECT_EQ(demo_string_complete(word, 7, one, one + 1), 7);
        EXPECT_EQ(std::string(word, 7), "cand_D3");
    }
}

TEST(Completion, FileNames) {
    Scratch scratch;
    ::mkdir((scratch.dir() + "/script_dir").c_str(), 0755);
    // Does not begin with scr, so the directory is the one match. The directory is offered
    // although its name does not fit the pattern.
    scratch.file("only.txt", "");
    const demo_filepath file("filename.", "*.txt");
    Console console;
    char word[512];
    std::snprintf(word, sizeof word, "%s/scr", scratch.dir().c_str());
    const int r = file.complete(word, sizeof word);
    EXPECT_EQ(std::string(word), scratch.dir() + "/script_dir");
    // The 11 characters are the slash and the 10 of script_dir; no slash is added after a
    // directory.
    EXPECT_EQ(r, static_cast<int>(scratch.dir().size() + 11));
    // Relative words with more than one part find nothing.
    char rel[64] = "a/b";
    EXPECT_EQ(file.complete(rel, sizeof rel), 0);
}

// Completion can offer only the pattern's text before its first star, here abc. A word that
// departs from it, like ax, or already runs past it, like abcd, gets 0.
TEST(Completion, PatternLiteralPrefix) {
    const demo_string<char const*> d("x", "abc*def");
    char w1[16] = "a";
    EXPECT_EQ(d.complete(w1, sizeof w1), 3);
    EXPECT_STREQ(w1, "abc");
    char w2[16] = "ax";
    EXPECT_EQ(d.complete(w2, sizeof w2), 0);
    char w3[16] = "abcd";
    EXPECT_EQ(d.complete(w3, sizeof w3), 0);
    const demo_string<char const*> star("x", "*.log");
    char w4[16] = "";
    EXPECT_EQ(star.complete(w4, sizeof w4), 0);
}

} // namespace
