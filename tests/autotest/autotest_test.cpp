// The automatic test program in-process: the display console's line splitter, the frequency
// argument, the runner over probe rows, and the display auto test on the simulated device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture.h"
#include "common/qz_demo_common.h"
#include "console_run.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_demo_autotest.h"
#include "qz_demo_display2_lines.h"
#include "qztest.h"

namespace {

// Standard output line-buffered from the start, as the program's main has it: the runner ends
// a line a module left open by what is still waiting in the buffer.
const int kLineBuffered = std::setvbuf(stdout, nullptr, _IOLBF, 0);

using display2::Line;
using display2::LineAssembler;
using display2::Words;

std::vector<std::string> words_of(const std::string& line) {
    Words w;
    display2::split_words(line, w);
    std::vector<std::string> v;
    for (const auto& word : w.w) {
        EXPECT_NE(std::memchr(word, '\0', sizeof word), nullptr) << "every word is terminated in its buffer";
        v.emplace_back(word);
    }
    return v;
}

std::vector<std::string> padded(std::vector<std::string> v) {
    v.resize(display2::kWordCount);
    return v;
}

TEST(Display2Words, EveryBlankEndsAWordAndTenAreKept) {
    const struct {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"mute main", {"mute", "main"}},
        // Two blanks in a row give an empty word, so "0" is w2 here.
        {"getcaps  0", {"getcaps", "", "0"}},
        {" mute main", {"", "mute", "main"}},
        {"mute\tmain\r", {"mute", "main", ""}},
        {"a b c d e f g h i j k l", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
        {"openmain 100 0 3840 2160", {"openmain", "100", "0", "3840", "2160"}},
    };
    for (const auto& c : cases) EXPECT_EQ(words_of(c.line), padded(c.words)) << '"' << c.line << '"';
}

TEST(Display2Words, TheLongestLineIsOneTerminatedWord) {
    const std::string longest(display2::kMaxLine, 'x');
    auto w = words_of(longest);
    EXPECT_EQ(w[0], longest);
    EXPECT_EQ(w[1], "");
}

std::vector<Line> feed(LineAssembler& a, const std::vector<std::string>& chunks) {
    std::vector<Line> out;
    for (const auto& c : chunks) display2::take_bytes(a, c.data(), c.size(), out);
    return out;
}

std::vector<std::string> texts(const std::vector<Line>& lines) {
    std::vector<std::string> v;
    for (const auto& l : lines) v.push_back(l.too_long ? "<refused>" : l.text);
    return v;
}

TEST(Display2Lines, EachNewlineEndsOneCommandWhateverTheReadsCarry) {
    const std::string over(300, 'y');
    const struct {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        std::string left;  // what finish() gives at the end of input ("" for nothing)
    } cases[] = {
        // Several lines in one read are several commands; none is lost.
        {{"mute main\nunmute main\ngetcaps 0\n"}, {"mute main", "unmute main", "getcaps 0"}, ""},
        // A line cut across reads is one command.
        {{"mu", "te ma", "in\n"}, {"mute main"}, ""},
        {{"\n\n"}, {"", ""}, ""},
        // A line over 255 bytes is refused whole, also when it comes in pieces, and the next
        // line is taken as usual.
        {{over + "\nmute main\n"}, {"<refused>", "mute main"}, ""},
        {{over.substr(0, 200), over.substr(200) + "\n", "getcaps 0\n"}, {"<refused>", "getcaps 0"}, ""},
        {{std::string(255, 'z') + "\n"}, {std::string(255, 'z')}, ""},
        {{std::string(256, 'z') + "\n"}, {"<refused>"}, ""},
        // The last line needs no newline.
        {{"mute main\ngetc", "aps 0"}, {"mute main"}, "getcaps 0"},
        {{over}, {}, "<refused>"},
    };
    for (const auto& c : cases) {
        LineAssembler a;
        EXPECT_EQ(texts(feed(a, c.chunks)), c.lines) << c.chunks.front().substr(0, 20);
        Line last;
        bool more = display2::finish(a, last);
        EXPECT_EQ(more, !c.left.empty());
        if (more) {
            EXPECT_EQ(texts({last}).front(), c.left);
        }
        EXPECT_FALSE(display2::finish(a, last)) << "finish leaves nothing behind";
    }
}

// The tuner's auto vectors and buffer as a test found them, put back after it.
class Frequency : public testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_buf_, qz_demo_auto_tunerfreq, sizeof saved_buf_);
        saved_dvbc_ = qz_demo_auto_tuner_dvbc[1];
        saved_dtmb_ = qz_demo_auto_tuner_dtmb[1];
    }
    void TearDown() override {
        std::memcpy(qz_demo_auto_tunerfreq, saved_buf_, sizeof saved_buf_);
        qz_demo_auto_tuner_dvbc[1] = saved_dvbc_;
        qz_demo_auto_tuner_dtmb[1] = saved_dtmb_;
    }
    static int take(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return QZ_DEMO_AUTOTEST_TakeFrequency(static_cast<int>(args.size()), argv.data());
    }
    char saved_buf_[8];
    char* saved_dvbc_ = nullptr;
    char* saved_dtmb_ = nullptr;
};

TEST_F(Frequency, ANumberOfKhzOfAtMostSevenCharactersTunesBothAutoVectors) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* dvbc;
        const char* dtmb;
    } cases[] = {
        {{"demo_autotest"}, 0, "786000", "482000"},
        {{"demo_autotest", "474000"}, 0, "474000", "474000"},
        {{"demo_autotest", "1234567", "999"}, 0, "1234567", "1234567"},
        // One character more would be cut to another frequency: refused, nothing changes.
        {{"demo_autotest", "12345678"}, 2, "786000", "482000"},
        {{"demo_autotest", "47400000000000000000"}, 2, "786000", "482000"},
        // Not a number of kHz: the run would tune no channel and print fail verdicts for minutes.
        {{"demo_autotest", "abc"}, 2, "786000", "482000"},
        {{"demo_autotest", "-1"}, 2, "786000", "482000"},
        {{"demo_autotest", "--help"}, 2, "786000", "482000"},
        {{"demo_autotest", "7860kHz"}, 2, "786000", "482000"},
        {{"demo_autotest", " 786000"}, 2, "786000", "482000"},
        {{"demo_autotest", ""}, 2, "786000", "482000"},
        {{"demo_autotest", "000"}, 2, "786000", "482000"},
    };
    for (const auto& c : cases) {
        TearDown();
        qztest::capture_stderr();
        EXPECT_EQ(take(c.args), c.status) << c.args.size();
        std::string err = qztest::captured_stderr();
        EXPECT_EQ(err.empty(), c.status == 0) << err;
        if (c.status) {
            EXPECT_NE(err.find("usage: demo_autotest [FREQ]"), std::string::npos) << err;
        }
        EXPECT_STREQ(qz_demo_auto_tuner_dvbc[1], c.dvbc);
        EXPECT_STREQ(qz_demo_auto_tuner_dtmb[1], c.dtmb);
        EXPECT_STREQ(qz_demo_auto_tuner_dvbc[0], "DVBC");
        EXPECT_STREQ(qz_demo_auto_tuner_dvbc[2], "64");
    }
}

// Probe entries: what the flag read inside each, in call order.
std::vector<int> g_flags;
int probe_a() {
    g_flags.push_back(QZ_DEMO_COMMON_GetAutoTestFlag());
    std::printf("probe a\n");
    return 7;
}
int probe_b() {
    g_flags.push_back(gbAutoTestFlag);
    std::printf("probe b leaves its line open");  // the next announcement still starts a line
    return -1;
}
int probe_c() {
    g_flags.push_back(QZ_DEMO_COMMON_GetAutoTestFlag());
    return 0;
}

TEST(Runner, RaisesTheFlagInsideEveryEntryAndAnnouncesEachOnItsOwnLine) {
    const QZ_DEMO_AUTOTEST_Row_t rows[] = {{"AutoTest KeyWord a", probe_a},
                                           {"AutoTest KeyWord b", probe_b},
                                           {"AutoTest KeyWord c", probe_c}};
    ASSERT_EQ(kLineBuffered, 0);
    g_flags.clear();
    ASSERT_EQ(QZ_DEMO_COMMON_GetAutoTestFlag(), 0);
    qztest::capture_stdout();
    QZ_DEMO_AUTOTEST_RunRows(rows, 3);
    std::fflush(stdout);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(g_flags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(QZ_DEMO_COMMON_GetAutoTestFlag(), 0) << "0 after the closing line";
    EXPECT_EQ(out,
              "AutoTest KeyWord a\nprobe a\nAutoTest KeyWord b\nprobe b leaves its line open\n"
              "AutoTest KeyWord c\n[AUTO_TEST][main_exit_ok]\n");
}

TEST(Runner, TheTableHoldsTheSixteenModulesInTheirOrder) {
    const char* expected[] = {"gpio", "PWM",   "CIPHER", "uart",    "flash", "iic",          "tuner", "demux",
                              "sync", "dtv",   "video",  "audio",   "dispout", "v3d",        "Display_main", "Extin"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(std::string(qz_demo_autotest_rows[i].pLine), std::string("AutoTest KeyWord ") + expected[i]);
        EXPECT_NE(qz_demo_autotest_rows[i].pfEntry, nullptr);
    }
}

// The display auto test's verdicts, in order. Those that other threads print at their own time
// are left out: the window callback's (_SetCustomer, on a source change) and the Z-order flows
// of the input's signal watch (the uninstall's own Z-order check goes with them).
std::vector<std::string> display_autotest(QZ_U32* result) {
    qztest::capture_stdout();
    *result = Auto_Test_Display_main();
    std::fflush(stdout);
    std::vector<std::string> v;
    for (auto& s : qztest::verdicts(qztest::captured_stdout()))
        if (s.find(" _SetCustomer ") == std::string::npos && s.find("WindowZOrder ") == std::string::npos)
            v.push_back(s);
    return v;
}

size_t count_of(const std::vector<std::string>& v, const std::string& s) {
    size_t n = 0;
    for (const auto& x : v) n += x == s;
    return n;
}

TEST(DisplayAutoTest, TwoRunsPrintTheSameVerdictsInTheSameOrder) {
    qztest::TempDevice dev;
    QZ_U32 r1 = 0, r2 = 0;
    auto first = display_autotest(&r1);
    auto second = display_autotest(&r2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(r1, 1u);
    EXPECT_EQ(r2, 1u);
    // Both installs, the picture steps on the VGA window, and the environment taken down after
    // each install.
    EXPECT_EQ(count_of(first, "qz_demo_display MANUAL_QZ_DISPLAY_InstallEnv pass"), 1u) << qztest::joined(first);
    EXPECT_EQ(count_of(first, "qz_demo_display MANUAL_QZ_DISPLAY_UninstallEnv pass"), 2u);
    for (const char* step : {"QZ_DEMO_DISPLAY_SetPictureMode", "QZ_DEMO_DISPLAY_GetPictureMode",
                             "QZ_DEMO_DISPLAY_ApplyWindowRect2", "QZ_DEMO_DISPLAY_UpdatePointToPoint",
                             "QZ_DEMO_DISPLAY_GetColorTemperature", "QZ_DEMO_DISPLAY_GetLumaHistogram",
                             "QZ_DEMO_DISPLAY_GetAverageLuma", "QZ_DEMO_DISPLAY_GetCaps", "QZ_DEMO_DISPLAY_GetMotion",
                             "QZ_DEMO_DISPLAY_SetGAMMA"})
        EXPECT_GE(count_of(first, std::string("qz_demo_display ") + step + " pass"), 1u) << step;
    EXPECT_EQ(count_of(first, "qz_demo_display QZ_DEMO_DISPLAY_ApplyWindowRect2 pass"), 4u);
    EXPECT_EQ(count_of(first, "qz_demo_display QZ_DEMO_DISPLAY_SetGAMMA pass"), 2u);
}

TEST(DisplayAutoTest, AVgaInputThatNeverInstallsRunsNoPictureStepAndOneUninstall) {
    qztest::TempDevice dev;
    auto board = nlohmann::json::parse(qztest::read_file(dev.board_file()));
    for (auto& in : board["extin"]["inputs"])
        if (in["type"] == "vga") in["open_error"] = 1;
    dev.write_board_text(board.dump());
    QZ_U32 r = 0;
    auto v = display_autotest(&r);
    EXPECT_EQ(r, 1u) << "the uninstall after the failed install succeeds";
    // The test-pattern part ran and was taken down; then the failed VGA install, then exactly
    // one uninstall and nothing of the picture steps.
    size_t vga = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == "qz_demo_display MANUAL_QZ_DISPLAY_UninstallEnv pass") vga = i;
    ASSERT_GT(vga, 0u) << qztest::joined(v);
    EXPECT_EQ(count_of(v, "qz_demo_display MANUAL_QZ_DISPLAY_UninstallEnv pass"), 2u) << qztest::joined(v);
    EXPECT_EQ(count_of(v, "qz_demo_extin QZ_DEMO_EXTIN_Open fail"), 1u) << qztest::joined(v);
    for (const auto& s : v) {
        EXPECT_EQ(s.find("PictureMode"), std::string::npos) << s;
        EXPECT_EQ(s.find("SetGAMMA"), std::string::npos) << s;
        EXPECT_EQ(s.find("GetCaps"), std::string::npos) << s;
    }
}

}  // namespace
