// The demultiplexer's self-judging tests typed at the console and run from a script, on the
// generated test channel (602000), its faulty twin (610000) and the programme channel
// (786000); the module's auto test from a test driver. The tests sleep by design (15 s per
// section test, 30 s per PES stream), so each case runs in a console of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture.h"
#include "console_run.h"
#include "dtv/qz_demo_dmx.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;

const std::string kTestChannel = "QZ_DMX_Install DVBC 602000 64 6875 0";
const std::string kFaultyChannel = "QZ_DMX_Install DVBC 610000 64 6875 0";

// The verdict lines of each self-judging test, in order: "PASS" or "FAIL".
std::vector<std::string> testcases(const std::string& out) {
    std::vector<std::string> v;
    for (const auto& l : qztest::split_lines(out)) {
        if (l.find("TestCase PASS!") != std::string::npos) v.push_back("PASS");
        if (l.find("TestCase FAIL!") != std::string::npos) v.push_back("FAIL");
    }
    return v;
}

qztest::ProgramResult console(const std::vector<std::string>& lines, int timeout_ms) {
    qztest::TempDevice dev;
    return qztest::run_console(dev, joined(lines), timeout_ms);
}

TEST(DmxSelfTests, SectionsOnBothPidsFromThePrompt) {
    auto r = console({kTestChannel, "QZ_DEMO_SCRIPT_DMX_TestReciveSection 1502 8",
                      "QZ_DEMO_SCRIPT_DMX_TestReciveSection 1503 254", "QZ_DEMO_SCRIPT_DMX_TestReciveSection 1503 255",
                      "QZ_DMX_UnInstall"},
                     120000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ((std::vector<std::string>{"PASS", "PASS", "FAIL"}), testcases(r.out));
    EXPECT_EQ(3u, count(r.out, "TestCase End."));
    // Every id judged on 1503 got sections in order; 0xFF reached no filter.
    EXPECT_EQ(8u + 254u + 255u, count(r.out, "packet status:pass"));
    EXPECT_NE(std::string::npos, r.out.find("extra table id:ff receive 0 packet status:pass"));
    EXPECT_EQ(0u, count(r.out, "section length don't match"));
}

TEST(DmxSelfTests, CommonPidFromAScript) {
    qztest::TempDevice dev;
    const std::string script = dev.root("dmx_common.script");
    ASSERT_TRUE(qztest::write_file(script, joined({kTestChannel, "QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid",
                                                   "QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid", "QZ_DMX_UnInstall"})));
    auto r = qztest::run_console(dev, "runscript " + script + "\n", 90000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ((std::vector<std::string>{"PASS", "PASS"}), testcases(r.out));
    EXPECT_EQ(32u, count(r.out, "filter is OK!"));
}

TEST(DmxSelfTests, FaultyChannelFailsWithTheFaultsNamed) {
    auto r = console({kFaultyChannel, "QZ_DEMO_SCRIPT_DMX_TestReciveSection 1502 8",
                      "QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid", "QZ_DEMO_SCRIPT_DMX_TestRecivePES", "QZ_DMX_UnInstall"},
                     120000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ((std::vector<std::string>{"FAIL", "FAIL", "FAIL"}), testcases(r.out));
    EXPECT_NE(std::string::npos, r.out.find("extra table id:3 receive"));
    EXPECT_NE(std::string::npos, r.out.find("packet status:fail"));
    EXPECT_EQ(7u, count(r.out, "packet status:pass"));  // every table but 3
    // The four filters of table 3 are named; the others are OK.
    EXPECT_EQ(12u, count(r.out, "filter is OK!"));
    EXPECT_NE(std::string::npos, r.out.find("The 3 Filter got dropped packets"));
    EXPECT_NE(std::string::npos, r.out.find("pes 10Mbps, 5K per packet length ,test fail"));
    EXPECT_EQ(std::string::npos, r.out.find("pes 15Mbps"));  // phase 2 never ran
}

TEST(DmxSelfTests, PesStreamsRunUnbrokenForThirtySecondsEach) {
    auto r = console({kTestChannel, "QZ_DEMO_SCRIPT_DMX_TestRecivePES", "QZ_DMX_UnInstall"}, 150000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ((std::vector<std::string>{"PASS"}), testcases(r.out));
    EXPECT_EQ(0u, count(r.out, "drop pkt"));
    EXPECT_EQ(0u, count(r.out, "without 001"));
    // The loop restarts the numbers at 0, which the check accepts.
    EXPECT_GT(count(r.out, "pkt num:0\n"), 2u);
}

TEST(DmxSelfTests, PmtFilterBuiltStepByStepPrintsThePlaybackLine) {
    auto r = console({"QZ_DMX_Install DVBC 786000 64 6875 0", "QZ_DEMO_SCRIPT_DMX_Open 0 0 0 1 4096 1 2 0",
                      "QZ_DEMO_SCRIPT_DMX_SetPid 0 0 256",
                      "QZ_DEMO_SCRIPT_DMX_SetPattern 0 0 2 0 0 0 255 0 0 0 0 0 0 0 1", "QZ_DEMO_SCRIPT_DMX_Start 0 0",
                      "QZ_DEMO_SCRIPT_DMX_CheckStatus 2", "QZ_DEMO_SCRIPT_DMX_PrintPmtInfo", "QZ_DEMO_SCRIPT_DMX_Close 0 0",
                      "QZ_DMX_UnInstall"},
                     60000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_NE(std::string::npos, r.out.find("E_CALLBACK_TYPE_PMT \n"));
    EXPECT_EQ(std::string::npos, r.out.find("wait PMT timeout"));
    EXPECT_NE(std::string::npos, r.out.find("Video pid = 851, stream_type = 0x1b\n"));
    // The lines to paste: each start after the environment it needs, on the installed channel.
    EXPECT_NE(std::string::npos, r.out.find("Type below commands for AV playback:\n"
                                            "QZ_ModuleTest_VIDEO_InstallEnv DVBC 786000 64 6875 0 0 0 0\n"
                                            "QZ_VIDEO_Start 851 851 11\n"
                                            "QZ_AUDIO_InstallEnv DTV DVBC 786000 64 6875\n"
                                            "QZ_AUDIO_Start 0 852 2\n\n"
                                            "=========================================================== \n"))
        << r.out;
}

TEST(DmxSelfTests, AutoTestPrintsOnlyPassVerdicts) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    EXPECT_EQ(0, Auto_Test_Dmx_main());
    std::fflush(stdout);
    const std::string out = qztest::captured_stdout();
    const auto v = qztest::verdicts(out);
    for (const auto& line : v) EXPECT_EQ(std::string::npos, line.find(" fail")) << line;
    for (const char* step : {"QZ_DEMO_DMX_Section pass", "QZ_DEMO_DMX_Packet pass", "QZ_DEMO_DMX_Packet_Test pass",
                             "QZ_DEMO_DMX_PES pass", "QZ_DEMO_DMX_TestAllFilters pass", "QZ_DEMO_DMX_Help pass",
                             "QZ_DEMO_DMX_Scan pass"})
        EXPECT_EQ(1u, count(joined(v), step)) << step;
    EXPECT_NE(std::string::npos, out.find("We have tested 64 dmx filters!!!"));
    EXPECT_NE(std::string::npos, out.find("dmx init test end \n"));
}

TEST(DmxSelfTests, TestAllFiltersPassesOnlyWhenThePoolRunsOut) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"dmx": {"filters": 32}})"));
    char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    ASSERT_EQ(1, QZ_DEMO_DMX_InstallTest(s1, s2, s3, s4, 0));
    qztest::capture_stdout();
    QZ_S32 up = QZ_DEMO_DMX_TestAllFilters();
    std::fflush(stdout);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(1, up);
    EXPECT_NE(std::string::npos, out.find("We have tested 32 dmx filters!!!"));
    EXPECT_NE(std::string::npos, out.find("QZ_DEMO_DMX_TestAllFilters]auto test pass"));
    ASSERT_EQ(1, QZ_DEMO_DMX_UninstallTest());
    qztest::capture_stdout();
    QZ_S32 down = QZ_DEMO_DMX_TestAllFilters();  // the demultiplexer is not initialised
    std::fflush(stdout);
    out = qztest::captured_stdout();
    EXPECT_EQ(0, down);
    EXPECT_NE(std::string::npos, out.find("We have tested 0 dmx filters!!!"));
    EXPECT_NE(std::string::npos, out.find("QZ_DEMO_DMX_TestAllFilters]auto test fail"));
}

}  // namespace
