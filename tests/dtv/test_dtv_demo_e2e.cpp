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

TEST(DemoDtv, MenuScansListsZapsAndQuits) {
    std::vector<std::pair<int, int>> programs;
    ASSERT_TRUE(probed(&programs));
    qztest::TempDevice dev;
    // Scan one channel, list, zap to 2, time test between 2 and 1 twice, frozen-frame
    // zapping on, zap to 1, a word that is no command, quit.
    const std::string input = "DVBC 786000 64 6875\n\nl\n2\nt\n2\n1\n2\nm\n1\n1\nzz\n99\nq\n";
    auto r = qztest::run_program({"demo_dtv"}, input, dev.env(), 90000);
    EXPECT_EQ(1, r.exit_code) << r.out;
    EXPECT_EQ(programs, listed(r.out));
    EXPECT_EQ(1u, count(r.out, "Average time of zapping 2 times")) << r.out;
    EXPECT_EQ(0u, count(r.out, "no video"));
    EXPECT_EQ(1u, count(r.out, "Not support input cmd: zz !!!"));
    EXPECT_EQ(1u, count(r.out, "Not support input cmd: 99 !!!"));
    EXPECT_EQ(1u, count(r.out, "[DFB Event] freeze done"));
    // The instrumented capture engine may miss the freeze's 2 s wait for its frame on a busy
    // machine (the zap then mutes); nothing else may time out.
    const size_t late_frame = qztest::under_sanitizer() ? count(r.out, "wait cap done timeout!") : 0;
    EXPECT_EQ(late_frame, count(r.out, "timeout!")) << r.out;
}

// The time test's two programs are checked before the playing one is stopped: a number
// outside the list is refused and the programme plays on until the quit stops it.
TEST(DemoDtv, TimeTestRefusesAProgramOutsideTheListAndKeepsPlaying) {
    qztest::TempDevice dev;
    auto r = qztest::run_program({"demo_dtv"}, "DVBC 786000 64 6875\n\nt\n3\n1 9\nq\n", dev.env(), 60000);
    EXPECT_EQ(1, r.exit_code) << r.out;
    EXPECT_EQ(1u, count(r.out, "program 1 or 9 is not in the program list")) << r.out;
    EXPECT_EQ(0u, count(r.out, "change to the start zapping program done!"));
    const size_t refused = r.out.find("is not in the program list");
    ASSERT_NE(std::string::npos, refused);
    EXPECT_EQ(std::string::npos, r.out.rfind("[_QZ_DEMO_DTV_StopPlay]", refused)) << "stopped before the refusal";
    EXPECT_EQ(1u, count(r.out, "[_QZ_DEMO_DTV_StopPlay]")) << "the quit's stop only";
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
