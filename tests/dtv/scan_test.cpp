// The channel scan of each committed stream gives the programs that ffprobe reports for it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "qztest.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"

namespace {

// One scan to check: stream picks the fixture "<stream>.programs.json" and also becomes the test's
// name suffix, so it may hold only letters, digits and underscores; frequency is the text handed
// to the tuner and has to be the channel that carries that stream.
struct Case {
    const char* stream;
    const char* frequency;
};

// A codec missing from the table gives 0, so a new fixture with another codec needs its entry here
// first. The mapping is not one to one: mp2 and mp3 both give 0x03, so the scan test cannot tell
// those two apart.
uint8_t stream_type_of(const std::string& codec) {
    static const std::map<std::string, uint8_t> kTypes = {
        {"h264", 0x1B}, {"mpeg2video", 0x02}, {"hevc", 0x24}, {"ac3", 0x81},
        {"eac3", 0x87}, {"mp2", 0x03},        {"aac", 0x0F},  {"mp3", 0x03}};
    auto it = kTypes.find(codec);
    return it == kTypes.end() ? 0 : it->second;
}

class Scan : public testing::TestWithParam<Case> {};

TEST_P(Scan, GivesWhatFfprobeReports) {
    nlohmann::json expect;
    ASSERT_TRUE(qztest::read_fixture(std::string(DTV_FIXTURES) + "/" + GetParam().stream + ".programs.json", &expect));
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_DMX_VariableInit();
    char std[] = "DVBC", qam[] = "64", sr[] = "6875";
    std::string freq = GetParam().frequency;
    ASSERT_EQ(0, _QZ_DEMO_DMX_InstallTest(std, freq.data(), qam, sr, 0));
    ASSERT_EQ(1, QZ_DEMO_DMX_Scan());
    QZ_DEMO_DMX_DtvDatabase_t db{};
    // The database is taken into a local before the uninstall, and the comparisons below read that
    // local alone, so a mismatch cannot leave the test environment installed.
    ASSERT_EQ(1, QZ_DEMO_DMX_GetDtvDatabase(&db));
    EXPECT_EQ(0, _QZ_DEMO_DMX_UninstallTest());

    EXPECT_EQ(1, db.u8PatParsed);
    EXPECT_EQ(1, db.u16TsId);
    const auto& progs = expect["programs"];
    // Programs are paired by index, so the scan must keep the fixture's order as well as its
    // count; a differing count ends the test before astProg is indexed.
    ASSERT_EQ(progs.size(), db.u32ProgCount);
    for (size_t i = 0; i < progs.size(); ++i) {
        SCOPED_TRACE("program " + std::to_string(i));
        const auto& p = progs[i];
        const QZ_DEMO_DMX_ProgInfo_t& r = db.astProg[i];
        EXPECT_EQ(1, r.u8Valid);
        EXPECT_EQ(p["program_num"].get<int>(), r.u16ProgNum);
        EXPECT_EQ(p["pmt_pid"].get<int>(), r.u16PmtPid);
        EXPECT_EQ(p["pcr_pid"].get<int>(), r.u16PcrPid);
        // Audio streams are gathered first and compared as an ordered list, while video is
        // compared on the spot against the single video PID of the record. A fixture program with
        // two different video PIDs could therefore not pass.
        std::vector<std::pair<int, int>> audio;
        for (const auto& s : p["streams"]) {
            uint8_t type = stream_type_of(s["codec_name"]);
            if (s["codec_type"] == "video") {
                EXPECT_EQ(s["pid"].get<int>(), r.u16VideoPid);
                EXPECT_EQ(type, r.u8VideoStreamType);
            } else if (s["codec_type"] == "audio") {
                audio.emplace_back(s["pid"].get<int>(), type);
            }
        }
        ASSERT_EQ(audio.size(), r.u32AudioCount);
        for (size_t k = 0; k < audio.size(); ++k) {
            EXPECT_EQ(audio[k].first, r.astAudio[k].u16Pid);
            EXPECT_EQ(audio[k].second, r.astAudio[k].u8StreamType);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CommittedStreams, Scan,
                         testing::Values(Case{"dvbc_786000", "786000"}, Case{"dvbc_594000", "594000"}),
                         [](const auto& info) { return std::string(info.param.stream); });

TEST(ScanFlow, FailsWithoutAPatAndLeavesNoDatabase) {
    // A tuning that names no channel never locks; the scan then finds no PAT in time.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 50}})"));
    QZ_DEMO_SCRIPT_DMX_VariableInit();
    // Tuning to 123000 waits out the whole lock timeout, so it is cut to 300 ms here. The variable
    // is global and is set back at the end for the tests that follow in the process.
    _u32TunerLockTimeoutMs = 300;
    char std[] = "DVBC", freq[] = "123000", qam[] = "64", sr[] = "6875";
    EXPECT_EQ(3, _QZ_DEMO_DMX_InstallTest(std, freq, qam, sr, 0));
    ASSERT_EQ(1, QZ_DEMO_DMX_Init());
    // The database is a global that a scan run earlier in the same process may have filled;
    // cleared, it cannot make the read below succeed with old programs.
    std::memset(&_stDmxDatabase, 0, sizeof _stDmxDatabase);
    QZ_DEMO_DMX_DtvDatabase_t db{};
    EXPECT_EQ(0, QZ_DEMO_DMX_GetDtvDatabase(&db));
    EXPECT_EQ(1, QZ_DEMO_DMX_DeInit());
    // After the failed install this test takes down the demux and the tuner handle one by one,
    // where the scan test uses the single uninstall call.
    QZ_DEMO_TUNER_Exit(_hTunerForDmx);
    _u32TunerLockTimeoutMs = 10000;
}

}  // namespace
