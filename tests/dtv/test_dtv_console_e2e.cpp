// The digital TV main road typed at the console, as a user drives it: the DVB-C channel of
// the default device locks and the scan lists every program of its stream, from lines on
// standard input and from a script run with runscript. A tuning that names no channel
// reports the failed lock and leaves the scan without programs.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "demo_main.h"
#include "dtv/qz_demo_tuner.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

// Set in the environment of this program when it is started as a console (see main).
constexpr const char* kConsoleFlag = "QZ_DTV_E2E_CONSOLE";
// The lock time-out of that console: the flows' 10 s would make every failed lock a 10 s test.
constexpr QZ_U32 kShortLockTimeoutMs = 300;

// The main road: the tuner module test on its own, then the demultiplexer install (which
// locks a tuner of its own), the scan and the uninstall.
const std::vector<std::string> kMainRoad = {
    "QZ_ModuleTest_TUNER_InstallEnv DVBC 786000 64 6875",
    "QZ_ModuleTest_TUNER_UninstallEnv",
    "QZ_DMX_Install DVBC 786000 64 6875 0",
    "QZ_DMX_Scan",
    "QZ_DMX_UnInstall",
};

// The verdicts the main road prints, in order, as "tag function verdict".
const std::vector<std::string> kMainRoadVerdicts = {
    // tuner module test: lock, then release (the last holder deinitialises the module)
    "qz_demo_tuner QZ_DEMO_TUNER_Init pass",
    "qz_demo_tuner _DEMO_TUNER_CheckLockStatus pass",
    "qz_demo_tuner QZ_DEMO_TUNER_LockDvbc pass",
    "qz_demo_tuner QZ_DEMO_TUNER_Close pass",
    "qz_demo_tuner QZ_DEMO_TUNER_DeInit pass",
    // demultiplexer install: lock, environment
    "qz_demo_tuner QZ_DEMO_TUNER_Init pass",
    "qz_demo_tuner _DEMO_TUNER_CheckLockStatus pass",
    "qz_demo_tuner QZ_DEMO_TUNER_LockDvbc pass",
    "qz_demo_dmx QZ_DEMO_DMX_InstallEnv pass",
    // scan: the PAT, one PMT per program
    "qz_demo_dmx _QZ_DEMO_DMX_Pat pass",
    "qz_demo_dmx QZ_DEMO_DMX_Pmt pass",
    "qz_demo_dmx QZ_DEMO_DMX_Pmt pass",
    "qz_demo_dmx QZ_DEMO_DMX_Pmt pass",
    "qz_demo_dmx QZ_DEMO_DMX_Scan pass",
    // uninstall: environment, then the tuner it locked
    "qz_demo_dmx QZ_DEMO_DMX_DeInit pass",
    "qz_demo_dmx QZ_DEMO_DMX_UninstallEnv pass",
    "qz_demo_tuner QZ_DEMO_TUNER_Close pass",
    "qz_demo_tuner QZ_DEMO_TUNER_DeInit pass",
};

using qztest::count;
using qztest::joined;
using qztest::verdicts;

// One program as the scan prints it, or as the fixture describes it.
struct Program {
    int number = -1, pmt_pid = -1, pcr_pid = -1, video_pid = 0, video_type = 0;
    std::vector<std::pair<int, int>> audio;  // pid, stream type
    bool operator==(const Program&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Program& p) {
    os << "{program " << p.number << " pmt " << p.pmt_pid << " pcr " << p.pcr_pid << " video " << p.video_pid
       << "/0x" << std::hex << p.video_type << std::dec << " audio";
    for (const auto& [pid, type] : p.audio) os << " " << pid << "/0x" << std::hex << type << std::dec;
    return os << "}";
}

// The program list after the "program info" banner.
std::vector<Program> printed_programs(const std::string& out) {
    static const std::regex kPmt(R"(^PMT pid = (\d+), program number = (\d+)$)");
    static const std::regex kVideo(R"(^Video pid = (\d+), stream_type = 0x([0-9a-f]+)$)");
    static const std::regex kPcr(R"(^PCR pid = (\d+)$)");
    static const std::regex kAudio(R"(^    Audio\[\d+\] pid = (\d+), stream_type = 0x([0-9a-f]+),)");
    std::vector<Program> progs;
    const size_t banner = out.find("======================program info==========================\n");
    if (banner == std::string::npos) return progs;
    std::smatch m;
    for (const std::string& line : qztest::split_lines(out.substr(banner))) {
        if (std::regex_search(line, m, kPmt)) {
            progs.push_back(Program{});
            progs.back().pmt_pid = std::stoi(m[1]);
            progs.back().number = std::stoi(m[2]);
        } else if (progs.empty()) {
            continue;
        } else if (std::regex_search(line, m, kVideo)) {
            progs.back().video_pid = std::stoi(m[1]);
            progs.back().video_type = std::stoi(m[2], nullptr, 16);
        } else if (std::regex_search(line, m, kPcr)) {
            progs.back().pcr_pid = std::stoi(m[1]);
        } else if (std::regex_search(line, m, kAudio)) {
            progs.back().audio.emplace_back(std::stoi(m[1]), std::stoi(m[2], nullptr, 16));
        }
    }
    return progs;
}

// The programs of a committed stream as ffprobe reports them, stream types by codec name.
testing::AssertionResult fixture_programs(const std::string& stream, std::vector<Program>* programs) {
    static const std::map<std::string, int> kTypes = {{"h264", 0x1B}, {"mpeg2video", 0x02}, {"hevc", 0x24},
                                                      {"ac3", 0x81},  {"eac3", 0x87},       {"mp2", 0x03},
                                                      {"mp3", 0x03},  {"aac", 0x0F}};
    auto type_of = [](const std::string& codec) {
        auto it = kTypes.find(codec);
        return it == kTypes.end() ? 0 : it->second;
    };
    nlohmann::json doc;
    testing::AssertionResult read = qztest::read_fixture(std::string(DTV_FIXTURES) + "/" + stream + ".programs.json", &doc);
    if (!read) return read;
    std::vector<Program>& progs = *programs;
    progs.clear();
    for (const auto& p : doc["programs"]) {
        Program r;
        r.number = p["program_num"];
        r.pmt_pid = p["pmt_pid"];
        r.pcr_pid = p["pcr_pid"];
        for (const auto& s : p["streams"]) {
            if (s["codec_type"] == "video") {
                r.video_pid = s["pid"];
                r.video_type = type_of(s["codec_name"]);
            } else if (s["codec_type"] == "audio") {
                r.audio.emplace_back(s["pid"].get<int>(), type_of(s["codec_name"]));
            }
        }
        progs.push_back(r);
    }
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------- the main road

struct Way {
    const char* name;
    bool script;  // false: the lines on standard input; true: one runscript line
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class MainRoad : public testing::TestWithParam<Way> {};

TEST_P(MainRoad, LocksTheDefaultChannelAndListsEveryProgramOfItsStream) {
    const std::string demo_qz = qztest::build_dir() + "/console/demo_qz";
    ASSERT_EQ(0, ::access(demo_qz.c_str(), X_OK)) << demo_qz;
    std::vector<Program> programs;
    ASSERT_TRUE(fixture_programs("dvbc_786000", &programs));
    qztest::TempDevice dev;
    // A name without "demo_qz": the plain line mode, which reads lines rather than keys.
    const std::string console = dev.dir() + "/qzcon";
    ASSERT_EQ(0, ::symlink(demo_qz.c_str(), console.c_str()));

    std::string input;
    if (GetParam().script) {
        // The way a script is usually written: the channel in variables, the steps after.
        std::vector<std::string> script = {
            "// DVB-C channel scan of the default device",
            "@'%FREQ' = '786000'",
            "@'%QAM' = '64'",
            "QZ_ModuleTest_TUNER_InstallEnv DVBC %FREQ %QAM 6875",
            "QZ_ModuleTest_TUNER_UninstallEnv",
            "QZ_DMX_Install DVBC %FREQ %QAM 6875 0",
            "QZ_DMX_Scan",
            "QZ_DMX_UnInstall",
        };
        const std::string path = dev.dir() + "/dvbc_scan.script";
        ASSERT_TRUE(qztest::write_file(path, joined(script)));
        input = "runscript " + path + "\n";
    } else {
        input = joined(kMainRoad);
    }
    const auto r = qztest::run_program({console}, input, dev.env(), 30000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;

    EXPECT_EQ(kMainRoadVerdicts, verdicts(out)) << out;
    // The default channel's signal, as the lock check reads it.
    EXPECT_EQ(2u, count(out, "Tuner Locked!!!\n")) << out;
    EXPECT_EQ(2u, count(out, "SNR=320\n")) << out;

    EXPECT_NE(std::string::npos, out.find("PAT transport stream id = 0x1, got 3 program count.\n")) << out;
    EXPECT_EQ(programs, printed_programs(out)) << out;

    if (GetParam().script) {
        // No step failed: the runner never asked what to do next, and the file loaded whole.
        EXPECT_EQ(std::string::npos, out.find("next (A(bort)/R(etry)/I(gnore))?")) << out;
        EXPECT_EQ(std::string::npos, out.find("load failed")) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Console, MainRoad, testing::Values(Way{"Lines", false}, Way{"Script", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a failed lock

TEST(LockFailure, ATuningThatNamesNoChannelIsReportedAndTheScanFindsNothing) {
    // This program, started as the console with a short lock time-out (see main): the same
    // commands and flows as demo_qz, without the full 10 s wait for a lock that never comes.
    qztest::TempDevice dev;
    auto env = dev.env();
    env[kConsoleFlag] = "1";
    const auto r = qztest::run_program({"/proc/self/exe"},
                                       "QZ_DMX_Install DVBC 123000 64 6875 0\n"
                                       "QZ_DMX_Scan\n"
                                       "QZ_VIDEO_Start 851 851 11\n"
                                       "QZ_ModuleTest_TUNER_UninstallEnv\n",
                                       env, 20000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;

    const std::vector<std::string> expected = {
        "qz_demo_tuner QZ_DEMO_TUNER_Init pass",
        "qz_demo_tuner _DEMO_TUNER_CheckLockStatus fail",
        "qz_demo_tuner QZ_DEMO_TUNER_LockDvbc fail",
        // the scan on a demultiplexer the failed install never brought up
        "qz_demo_dmx QZ_DEMO_DMX_Scan fail",
        // a pasted start without the environment it needs
        "qz_demo_video QZ_DEMO_VIDEO_Start fail",
        // the tuner the failed lock left open is still released through the module test
        "qz_demo_tuner QZ_DEMO_TUNER_Close pass",
        "qz_demo_tuner QZ_DEMO_TUNER_DeInit pass",
    };
    EXPECT_EQ(expected, verdicts(out)) << out;
    EXPECT_NE(std::string::npos, out.find("[AUTO_TEST][qz_demo_tuner][269][_DEMO_TUNER_CheckLockStatus]auto test fail"))
        << out;
    EXPECT_NE(std::string::npos, out.find("[AUTO_TEST][qz_demo_tuner][942][QZ_DEMO_TUNER_LockDvbc]auto test fail"))
        << out;
    const size_t no_lock = out.find("can not lock!!!\n");
    const size_t check = out.find("Dvbc_CheckLockStatus failed\n", no_lock);
    const size_t install = out.find("af QZ_DEMO_TUNER_Lock!eRet=0\n", check);
    EXPECT_NE(std::string::npos, no_lock) << out;
    EXPECT_NE(std::string::npos, check) << out;
    EXPECT_NE(std::string::npos, install) << out;
    EXPECT_EQ(0u, count(out, "Tuner Locked!!!")) << out;
    // The install stopped at the lock: no demultiplexer environment, no program list.
    EXPECT_EQ(std::string::npos, out.find("QZ_DEMO_DMX_InstallEnv")) << out;
    EXPECT_EQ(std::string::npos, out.find("program info")) << out;
    EXPECT_TRUE(printed_programs(out).empty());
    EXPECT_NE(std::string::npos, out.find("QZ_DEMO_DMX_Scan the demultiplexer is not installed (QZ_DMX_Install first)"))
        << out;
    EXPECT_NE(std::string::npos, out.find("QZ_DEMO_VIDEO_Start no video decoder is open")) << out;
}

}  // namespace

// The tests, or the console itself when started with kConsoleFlag: static start-up of every
// module is over by now, which a console started from a static constructor could not rely on.
int main(int argc, char** argv) {
    if (std::getenv(kConsoleFlag) != nullptr) {
        _u32TunerLockTimeoutMs = kShortLockTimeoutMs;
        char name[] = "qzcon";  // plain line mode
        char* console_argv[] = {name, nullptr};
        return demo_symbols::DEMO_QZ_main(1, console_argv);
    }
    return qztest::run_all_tests(argc, argv);
}
