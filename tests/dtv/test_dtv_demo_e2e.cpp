// The DTV zapping demo as a user meets it: demo_dtv's power-on auto test and its menu on
// standard input, and the three console commands of demo_qz with remote keys from the input
// device (a FIFO here).
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console_run.h"
#include "menu_driver.h"
#include "qztest.h"

namespace {

using qztest::count;

// The program list lines: "[program N] Freq: F,VidPid: V, AudPid: A, ..." as (V, A) per line.
std::vector<std::pair<int, int>> listed(const std::string& out) {
    std::vector<std::pair<int, int>> v;
    std::regex re(R"(\[program (\d+)\] Freq: \d+,VidPid: (\d+), AudPid: (\d+),)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it) {
        // Each list starts again at program 1; the last one counts.
        if (std::stoul((*it)[1]) == 1) v.clear();
        v.emplace_back(std::stoi((*it)[2]), std::stoi((*it)[3]));
    }
    return v;
}

// What ffprobe reports for the channel's stream: video and first audio PID per program.
testing::AssertionResult probed(std::vector<std::pair<int, int>>* v) {
    nlohmann::json j;
    testing::AssertionResult read = qztest::read_fixture(std::string(DTV_FIXTURES) + "/dvbc_786000.programs.json", &j);
    if (!read) return read;
    v->clear();
    for (const auto& p : j["programs"]) {
        int vid = 0, aud = 0;
        for (const auto& s : p["streams"]) {
            if (s["codec_type"] == "video" && !vid) vid = s["pid"];
            if (s["codec_type"] == "audio" && !aud) aud = s["pid"];
        }
        v->emplace_back(vid, aud);
    }
    return testing::AssertionSuccess();
}

TEST(DemoDtv, PowerOnAutoTestPassesWithThreeMeasuredZaps) {
    qztest::TempDevice dev;
    auto r = qztest::run_program({"demo_dtv", "1"}, "", dev.env(), 90000);
    EXPECT_TRUE(r.exited_ok()) << r.exit_code << "\n" << r.out;
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(1u, count(r.out, "Average time of zapping " + std::to_string(n) + " times")) << n;
    EXPECT_EQ(0u, count(r.out, "auto test fail")) << r.out;
    EXPECT_EQ(0u, count(r.out, "Welcome to QZ DTV Demo"));
}

TEST(DemoDtv, LateVideoOnFailsTheTimeLimit) {
    qztest::TempDevice dev(nlohmann::json{{"vmon", {{"video_on_delay_ms", 3100}}}});
    auto r = qztest::run_program({"demo_dtv", "1"}, "", dev.env(), 120000);
    EXPECT_TRUE(r.exited_ok()) << r.out;
    EXPECT_EQ(1u, count(r.out, "cost too much!"));
    EXPECT_EQ(1u, count(r.out, "[AUTO_TEST][qz_demo_dtv][2218][Auto_Test_Dtv_main]auto test fail")) << r.out;
}

// Texts the menu's steps reach: the menu again, a zap's video on, the frozen frame taken down.
constexpr const char* kMenu = "[q]uit";
constexpr const char* kVideoOn = "get E_QZ_VMON_CALLBACK_EVENT_VIDEO_ON";
constexpr const char* kFreezeDone = "[DFB Event] freeze done";
constexpr const char* kUnfreezeDone = "[DFB Event] unfreeze done";

// demo_dtv's menu after the scan of the DVB-C channel, with programme 1 playing.
testing::AssertionResult scanned(qztest::MenuDriver& m) {
    if (auto r = m.step("DVBC 786000 64 6875", {"[Exit tuner config]"}); !r) return r;
    return m.step("", {kMenu, kVideoOn});
}

TEST(DemoDtv, MenuScansListsZapsAndQuits) {
    std::vector<std::pair<int, int>> programs;
    ASSERT_TRUE(probed(&programs));
    qztest::TempDevice dev;
    qztest::MenuDriver m({"demo_dtv"}, dev.env());
    ASSERT_TRUE(scanned(m));
    ASSERT_TRUE(m.step("l", {kMenu}));
    const size_t list = m.steps() - 1;
    ASSERT_TRUE(m.step("2", {kMenu, kVideoOn}));
    const size_t zap = m.steps() - 1;
    // The time test between 2 and 1, twice: four zaps, those to 1 measured.
    ASSERT_TRUE(m.step("t", {"3. zapping between specific and specific program(must input)"}));
    ASSERT_TRUE(m.step("2", {"please input one specific program,Ex: <Prog>:"}));
    ASSERT_TRUE(m.step("1", {"Please input zapping times:"}));
    ASSERT_TRUE(m.step("2", {kMenu}));
    const size_t timed = m.steps() - 1;
    // Frozen-frame zapping on, then a zap to 1 until its frozen frame is taken down.
    ASSERT_TRUE(m.step("m", {"2: E_QZ_VMON_MUTE_MANUALLY"}));
    ASSERT_TRUE(m.step("1", {"new vmon mute type: 1", "E_STATE_IDLE", kMenu}));
    ASSERT_TRUE(m.step("1", {kMenu, kVideoOn, kUnfreezeDone}));
    const size_t frozen = m.steps() - 1;
    ASSERT_TRUE(m.step("zz", {"Not support input cmd: zz !!!", kMenu}));
    ASSERT_TRUE(m.step("99", {"Not support input cmd: 99 !!!", kMenu}));
    EXPECT_EQ(1, m.finish("q")) << m.out();
    const size_t quit = m.steps() - 1;

    EXPECT_EQ(programs, listed(m.output(list)));
    EXPECT_EQ(1u, count(m.output(zap), kVideoOn));
    EXPECT_EQ(1u, count(m.output(zap), "[_QZ_DEMO_DTV_StopPlay]"));
    const std::string t = m.output(timed);
    EXPECT_EQ(4u, count(t, kVideoOn)) << t;
    EXPECT_EQ(1u, count(t, "Average time of zapping 1 times")) << t;
    EXPECT_EQ(1u, count(t, "Average time of zapping 2 times")) << t;
    EXPECT_EQ(0u, count(t, "Average time of zapping 3 times")) << t;
    // The frozen zap: one freeze, taken down at its video on, back to idle.
    const std::string f = m.output(frozen);
    for (const char* line : {"[DFB Event] start freeze", kFreezeDone, kUnfreezeDone, kVideoOn})
        EXPECT_EQ(1u, count(f, line)) << line << "\n" << f;
    // The quit's stop finds the freeze thread idle with frozen-frame zapping still on: it freezes
    // once more, and the freeze is through before the demo comes down.
    const std::string q = m.output(quit);
    for (const char* line : {"[DFB Event] start freeze", kFreezeDone, "[_QZ_DEMO_DTV_StopPlay]"})
        EXPECT_EQ(1u, count(q, line)) << line << "\n" << q;
    EXPECT_EQ(0u, count(q, kUnfreezeDone)) << q;
    EXPECT_EQ(0u, count(q, kVideoOn)) << q;
    EXPECT_EQ(0u, count(m.out(), "no video"));
    // The instrumented capture engine may miss the freeze's 2 s wait for its frame on a busy
    // machine (the zap then mutes); nothing else may time out.
    const size_t late_frame = qztest::under_sanitizer() ? count(m.out(), "wait cap done timeout!") : 0;
    EXPECT_EQ(late_frame, count(m.out(), "timeout!")) << m.out();
}

// The time test's two programs are checked before the playing one is stopped: a number
// outside the list is refused and the programme plays on until the quit stops it.
TEST(DemoDtv, TimeTestRefusesAProgramOutsideTheListAndKeepsPlaying) {
    qztest::TempDevice dev;
    qztest::MenuDriver m({"demo_dtv"}, dev.env());
    ASSERT_TRUE(scanned(m));
    ASSERT_TRUE(m.step("t", {"3. zapping between specific and specific program(must input)"}));
    ASSERT_TRUE(m.step("3", {"please input two specific program"}));
    ASSERT_TRUE(m.step("1 9", {"program 1 or 9 is not in the program list", kMenu}));
    const std::string refused = m.output(m.steps() - 1);
    EXPECT_EQ(1, m.finish("q")) << m.out();
    const size_t quit = m.steps() - 1;
    EXPECT_EQ(0u, count(m.out(), "change to the start zapping program done!"));
    EXPECT_EQ(0u, count(m.out(), "Please input zapping times:"));
    for (size_t i = 0; i < quit; ++i) EXPECT_EQ(0u, count(m.output(i), "[_QZ_DEMO_DTV_StopPlay]")) << "step " << i;
    EXPECT_EQ(1u, count(m.output(quit), "[_QZ_DEMO_DTV_StopPlay]")) << "the quit's stop";
    EXPECT_EQ(0u, count(refused, kVideoOn)) << refused;
}

TEST(DemoDtv, MenuEndsAtTheEndOfInput) {
    qztest::TempDevice dev;
    for (const char* arg : {"2", "abc"}) {
        auto r = qztest::run_program({"demo_dtv", arg}, "DVBC 786000 64 6875\n", dev.env(), 60000);
        EXPECT_EQ(1, r.exit_code) << arg << "\n" << r.out;
        EXPECT_EQ(1u, count(r.out, "Welcome to QZ DTV Demo")) << arg;
    }
}

void key(int fd, unsigned short code) {
    struct input_event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = EV_KEY;
    ev.code = code;
    ev.value = 1;
    ASSERT_EQ(static_cast<ssize_t>(sizeof ev), write(fd, &ev, sizeof ev));
}

TEST(DtvConsole, ScanPlayWithRemoteKeysAndExit) {
    std::vector<std::pair<int, int>> programs;
    ASSERT_TRUE(probed(&programs));
    qztest::TempDevice dev;
    std::string fifo = dev.root("dev/input/event0");
    ASSERT_EQ(0, system(("mkdir -p " + dev.root("dev/input")).c_str()));
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);  // waits for the remote mode to open it
        if (fd < 0) return;
        key(fd, KEY_ENTER);  // the program list of the scan
        key(fd, KEY_2);
        key(fd, KEY_UNKNOWN);
        key(fd, KEY_BACK);
        close(fd);
    });
    auto r = qztest::run_console(dev,
                                 "QZ_DEMO_SCRIPT_DTV_Scan DVBC 786000 64 6875\n"
                                 "QZ_DEMO_SCRIPT_DTV_Play 1 0 0\n"
                                 "QZ_DEMO_SCRIPT_DTV_Exit\n",
                                 60000);
    writer.join();
    EXPECT_EQ(programs, listed(r.out));
    EXPECT_EQ(1u, count(r.out, "start to play program: 2")) << r.out;
    EXPECT_EQ(1u, count(r.out, "not support key!"));
    EXPECT_EQ(1u, count(r.out, "Exit remoute mode"));
    EXPECT_EQ(0u, count(r.out, "error ret"));
}

}  // namespace
