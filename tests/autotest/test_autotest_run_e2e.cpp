// The whole automatic test run, read as a harness reads it: through a pipe, escape sequences
// stripped, whole lines matched. The default device's far end of the serial line types the
// serial test's nine characters; the run gets a frequency of its own, on one channel added to
// the default board.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_run.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

using namespace std::chrono_literals;

// The order of the run, and the tags each module's auto test may print: its own and those of
// the flows it builds on.
struct Module {
    const char* key;
    std::set<std::string> tags;
};
const std::vector<Module> kModules = {
    {"gpio", {"qz_demo_gpio"}},
    {"PWM", {"qz_demo_pwm"}},
    {"CIPHER", {}},
    {"uart", {"qz_demo_uart"}},
    {"flash", {"qz_demo_flash"}},
    {"iic", {"qz_demo_iic"}},
    {"tuner", {"qz_demo_tuner"}},
    {"demux", {"qz_demo_dmx", "qz_demo_tuner"}},
    {"sync", {"qz_demo_sync", "qz_demo_tuner", "qz_demo_dmx", "qz_demo_display", "qz_demo_video", "qz_demo_audio"}},
    {"dtv", {"qz_demo_dtv", "qz_demo_tuner", "qz_demo_dmx", "qz_demo_display", "qz_demo_video", "qz_demo_audio"}},
    {"video", {"qz_demo_video", "qz_demo_tuner", "qz_demo_dmx", "qz_demo_display"}},
    {"audio", {"qz_demo_audio", "qz_demo_tuner", "qz_demo_dmx"}},
    {"dispout",
     {"qz_demo_dispout", "qz_demo_tuner", "qz_demo_dmx", "qz_demo_display", "qz_demo_video", "qz_demo_audio"}},
    {"v3d", {"qz_demo_v3d", "qz_demo_display", "qz_demo_extin"}},
    {"Display_main", {"qz_demo_display", "qz_demo_extin"}},
    {"Extin", {"qz_demo_extin", "qz_demo_display", "qz_demo_audio"}},
};

std::string strip_escapes(const std::string& s) { return std::regex_replace(s, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), ""); }

TEST(AutoTestRun, SixteenModulesInOrderEachWithItsOwnLinesToTheClosingLine) {
    // A channel at 474000 kHz carrying the default channel's stream, for the frequency argument.
    qztest::TempDevice dev;
    auto board = nlohmann::json::parse(qztest::read_file(dev.board_file()));
    nlohmann::json extra;
    for (const auto& ch : board["tuner"]["channels"])
        if (ch["standard"] == "DVBC" && ch["frequency"] == 786000) extra = ch;
    ASSERT_FALSE(extra.is_null());
    extra["frequency"] = 474000;
    board["tuner"]["channels"].push_back(extra);
    dev.write_board_text(board.dump());
    dev.enable_trace();

    qztest::PipedProgram p({"demo_autotest", "474000", "ignored"}, dev.env());
    ASSERT_TRUE(p.started()) << p.error();
    // When each announcement reached the pipe (the model's trace keeps the same clock).
    std::vector<uint64_t> announced_ms;
    auto ms_now = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    };
    for (const auto& m : kModules) {
        bool seen = p.wait_for(std::string("AutoTest KeyWord ") + m.key + "\n", 300000);
        announced_ms.push_back(ms_now());
        ASSERT_TRUE(seen) << m.key << "\n" << p.out();
    }
    EXPECT_EQ(p.wait_exit(300000), 0);

    // Whole lines, escape sequences stripped.
    const std::regex announce(R"(^AutoTest KeyWord (\S+)$)");
    const std::regex verdict(R"(\[AUTO_TEST\]\[([^\]]*)\]\[[0-9]+\]\[([^\]]*)\]auto test (pass|fail)$)");
    std::vector<std::string> lines = qztest::split_lines(strip_escapes(p.out()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[AUTO_TEST][main_exit_ok]");
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::string>> section;  // key word -> its lines
    std::map<std::string, int> passes;
    std::string key;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], m, announce)) {
            key = m[1];
            keys.push_back(key);
            continue;
        }
        ASSERT_FALSE(key.empty()) << "a line before the first announcement: " << lines[i];
        if (!lines[i].empty()) section[key].push_back(lines[i]);
        EXPECT_EQ(lines[i].find("main_exit_ok"), std::string::npos) << lines[i];
        if (std::regex_search(lines[i], m, verdict)) {
            const auto& mod = kModules[keys.size() - 1];
            EXPECT_TRUE(mod.tags.count(m[1])) << "a " << m[1] << " verdict after the announcement of " << key << ": "
                                              << lines[i];
            if (m[3] == "pass") ++passes[key];
            // Every verdict the model can pass, passes on the default device.
            EXPECT_EQ(m[3], "pass") << lines[i];
        }
    }
    std::vector<std::string> expected;
    for (const auto& m : kModules) expected.push_back(m.key);
    EXPECT_EQ(keys, expected);

    for (const auto& m : kModules) {
        const auto& s = section[m.key];
        if (std::string(m.key) == "CIPHER") {
            // The cipher test's verdicts are its own lines.
            EXPECT_EQ(qztest::count(qztest::joined(s), "AES ECB Encrypt test success\n"), 1u) << qztest::joined(s);
            EXPECT_EQ(qztest::count(qztest::joined(s), "AES ECB Decrypt test success\n"), 1u);
            EXPECT_EQ(qztest::count(qztest::joined(s), "test failed"), 0u) << qztest::joined(s);
        } else {
            EXPECT_GT(passes[m.key], 0) << "no pass verdict from " << m.key;
        }
    }
    EXPECT_EQ(qztest::count(qztest::joined(section["tuner"]), "change dvbc tuner freq:474000"), 1u);

    // The tuner and every other reader of the auto vector tuned the argument's frequency; the
    // video auto test its own 786000. A call belongs to the module announced last before it (the
    // run pauses a second between modules, so the half second of slack never crosses one).
    std::map<std::string, std::set<std::string>> tuned;
    const std::regex tune_re(R"(QZ_TUNER_Tune\(0x[0-9a-f]+, (\d+) kHz)");
    for (const auto& c : qztest::trace_calls(dev)) {
        std::smatch m;
        if (c.fn != "QZ_TUNER_Tune" || !std::regex_search(c.line, m, tune_re)) continue;
        size_t row = 0;
        while (row + 1 < announced_ms.size() && c.ms + 500 >= announced_ms[row + 1]) ++row;
        tuned[kModules[row].key].insert(m[1]);
    }
    EXPECT_EQ(tuned["tuner"], std::set<std::string>{"474000"});
    EXPECT_EQ(tuned["video"], std::set<std::string>{"786000"});
    for (const char* k : {"demux", "sync", "dtv", "audio", "dispout"})
        EXPECT_EQ(tuned[k], std::set<std::string>{"474000"}) << k;
}

}  // namespace
