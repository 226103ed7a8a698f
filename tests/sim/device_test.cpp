#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "capture.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

using namespace qzsim;
namespace fs = std::filesystem;

TEST(SimDevice, PathsMapBelowTheDevice) {
    qztest::TempDevice dev;
    EXPECT_EQ(device_dir(), dev.dir());
    EXPECT_EQ(qz_sim_path("/data/8185.ts"), dev.dir() + "/root/data/8185.ts");
    EXPECT_EQ(qz_sim_path("/nowhere/x.ts"), dev.dir() + "/root/nowhere/x.ts");
    EXPECT_FALSE(fs::exists(dev.dir() + "/root/nowhere"));  // mapping a path makes nothing
    std::string s = state_path("flash/nand.img");
    EXPECT_EQ(s, dev.dir() + "/state/flash/nand.img");
    EXPECT_TRUE(fs::is_directory(dev.dir() + "/state/flash"));
}

// Paths the board names stay below root/, and looking one up creates nothing.
TEST(SimDevice, BoardPathsAreConfinedBelowRoot) {
    qztest::TempDevice dev;
    const struct {
        const char* rel;
        const char* expect;  // below root/; nullptr: refused
    } rows[] = {
        {"/config/a.ini", "config/a.ini"},
        {"streams/x.ts", "streams/x.ts"},
        {"a/./b//c.ts", "a/b/c.ts"},
        {"a/../b.ts", "b.ts"},
        {"..", nullptr},
        {"../x.ts", nullptr},
        {"a/../../x.ts", nullptr},
        {"../../../../tmp/escape/dir/x.ts", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rel);
        EXPECT_EQ(root_path(r.rel), r.expect ? dev.dir() + "/root/" + r.expect : std::string());
    }
    EXPECT_FALSE(fs::exists(dev.dir() + "/root/config"));
    EXPECT_FALSE(fs::exists(dev.dir() + "/root/a"));
    EXPECT_FALSE(fs::exists(dev.dir() + "/tmp"));
}

TEST(SimDevice, QzSimWinsOverTheDefault) {
    qztest::TempDevice outer;
    const std::string saved_default = qztest::default_device_dir();
    {
        qztest::TempDevice inner;
        setenv("QZ_SIM_DEFAULT", outer.dir().c_str(), 1);
        device_reload();
        EXPECT_EQ(device_dir(), inner.dir());
    }
    EXPECT_EQ(device_dir(), outer.dir());  // the inner device put QZ_SIM back
    unsetenv("QZ_SIM");
    device_reload();
    EXPECT_EQ(device_dir(), outer.dir());  // now through QZ_SIM_DEFAULT
    setenv("QZ_SIM", outer.dir().c_str(), 1);
    setenv("QZ_SIM_DEFAULT", saved_default.c_str(), 1);
    device_reload();
}

TEST(SimDebugLevel, PersistsAcrossProcessesAndIsChecked) {
    qztest::TempDevice dev;
    EXPECT_EQ(debug_level_get(Module::DMX), 1u);
    EXPECT_EQ(debug_level_set(Module::DMX, 6), QZ_ERR_INVALID_PARAMETER);
    int rc = qztest::run_in_child([] { return debug_level_set(Module::DMX, QZ_DBG_LEVEL_ALL) == QZ_OK ? 0 : 1; });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(debug_level_get(Module::DMX), 4u);
    EXPECT_EQ(debug_level_get(Module::VIDEO), 1u);  // per module
    EXPECT_TRUE(fs::exists(dev.state("debug/DMX")));
    rc = qztest::run_in_child([] { return static_cast<int>(debug_level_get(Module::DMX)); });
    EXPECT_EQ(rc, 4);
}

TEST(SimDebugLevel, SetDebugNeedsInitAndDumpsOnStdout) {
    qztest::TempDevice dev;
    Lifecycle lc(Module::GPIO);
    EXPECT_EQ(set_debug(lc, QZ_DBG_CMD_SET_LEVEL, 3), QZ_ERR_NOT_INITED);
    ASSERT_EQ(lc.init(), QZ_OK);
    EXPECT_EQ(set_debug(lc, QZ_DBG_CMD_SET_LEVEL, 3), QZ_OK);
    EXPECT_EQ(debug_level_get(Module::GPIO), 3u);
    EXPECT_EQ(set_debug(lc, QZ_DBG_CMD_SET_LEVEL, 9), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(set_debug(lc, 7, 0), QZ_ERR_INVALID_PARAMETER);
    bool got_all = false;
    qztest::capture_stdout();
    EXPECT_EQ(set_debug(lc, QZ_DBG_CMD_DUMP_INFO, 1, [&](bool all) {
                  got_all = all;
                  printf("[GPIO] pin 3 high\n");
              }),
              QZ_OK);
    std::string out = qztest::captured_stdout();
    EXPECT_TRUE(got_all);
    for (const auto& line : qztest::split_lines(out)) EXPECT_EQ(line.rfind("[GPIO] ", 0), 0u) << line;
    EXPECT_NE(out.find("[GPIO] pin 3 high"), std::string::npos);

    qztest::capture_stdout();
    EXPECT_EQ(set_debug(lc, QZ_DBG_CMD_DUMP_INFO, 0), QZ_OK);
    EXPECT_EQ(qztest::captured_stdout(), "[GPIO] init count 1, debug level 3\n");
}

TEST(SimTrace, OneWellFormedLinePerCallFromEveryProcess) {
    qztest::TempDevice dev;
    EXPECT_FALSE(trace_enabled());
    trace(Module::DMX, "QZ_DMX_Open", "0x1", 0);  // off: writes nothing
    dev.enable_trace();
    ASSERT_TRUE(trace_enabled());
    const std::string long_arg(3000, 'x');  // longer than any small buffer
    trace(Module::DMX, "QZ_DMX_Open", fmt("%u, 0x%x", 3u, 0x1FFFu), 0);
    trace(Module::TUNER, "QZ_TUNER_Lock", long_arg, -1);
    const int kChildren = 4, kLines = 50;
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < kLines; ++i) trace(Module::SMC, "QZ_SMC_Reset", fmt("%d, %d", c, i), QZ_ERR_TIMEOUT);
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    auto lines = dev.trace_lines();
    ASSERT_EQ(lines.size(), 2u + kChildren * kLines);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d+ DMX QZ_DMX_Open\(3, 0x1fff\) = 0)"))) << lines[0];
    EXPECT_EQ(lines[1].substr(lines[1].find(' ') + 1), "TUNER QZ_TUNER_Lock(" + long_arg + ") = -1");
    const std::regex child(R"(\d+ SMC QZ_SMC_Reset\([0-3], \d+\) = 8)");
    for (size_t i = 2; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], child)) << lines[i];
}
