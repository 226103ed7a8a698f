// Service information and the PVR typed at the console: a stream file's program 5 of 2 is its
// entry 1; the default channel is recorded, and the recording plays to its end, whose event
// stops the player, without and with the cipher.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "dtv/qz_demo_si.h"
#include "piped_program.h"
#include "qztest.h"
#include "small_disk.h"

namespace {

using qztest::joined;
using qztest::verdicts;

TEST(SiConsole, ParseFilePrintsTheChosenEntry) {
    qztest::TempDevice dev;
    std::string file = dev.root("streams/si_2prog.ts");
    auto r = qztest::run_console(dev, joined({"QZ_SI_InstallEnv", "QZ_SI_ParseFile " + file + " 5", "QZ_SI_UninstallEnv"}));
    ASSERT_FALSE(r.timed_out) << r.out;
    const std::vector<std::string> want = {"QZ_DEMO_SI QZ_DEMO_SI_Init pass",
                                           "QZ_DEMO_SI QZ_DEMO_SI_MODULETEST_InstallEnv pass",
                                           "QZ_DEMO_SI QZ_DEMO_SI_MODULETEST_ParseFile pass",
                                           "QZ_DEMO_SI QZ_DEMO_SI_DeInit pass",
                                           "QZ_DEMO_SI QZ_DEMO_SI_MODULETEST_UninstallEnv pass"};
    EXPECT_EQ(want, verdicts(r.out)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("QZ_U16 u16VidPid: 768\nQZ_U16 u16PcrPid: 768\nQZ_U16 u16AudPid: 769\n"))
        << r.out;
}

TEST(SiEntry, PrintsEntryOneOfTwoAndTheUsage) {
    qztest::TempDevice dev;
    std::string file = dev.root("streams/si_2prog_204.ts");
    char a0[] = "demo_si", a2[] = "5";
    std::vector<char> a1(file.begin(), file.end());
    a1.push_back('\0');
    char* argv[] = {a0, a1.data(), a2, nullptr};
    qztest::capture_stdout();
    EXPECT_EQ(0, DEMO_SI_main(3, argv));
    EXPECT_EQ(0, DEMO_SI_main(2, argv));
    std::string out = qztest::captured_stdout();
    EXPECT_NE(std::string::npos, out.find("QZ_U16 u16VidPid: 768")) << out;
    EXPECT_NE(std::string::npos, out.find("QZ_U8 u8PacketSize, 204")) << out;
    EXPECT_NE(std::string::npos, out.find("demo_si <TsFile> <ProgIdx>.\n")) << out;
}

class PvrConsole : public testing::TestWithParam<int> {};

TEST_P(PvrConsole, RecordsAndPlaysToTheEnd) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 50}})"));
    const std::string file = dev.dir() + "/record.ts";
    const std::string cipher = std::to_string(GetParam());
    const std::vector<std::string> script = {
        "QZ_ModuleTest_TUNER_InstallEnv DVBC 786000 64 6875",
        "QZ_PVR_InstallEnv " + cipher + " 0 0 0 0",
        "QZ_PVR_RecordStartDTV 0x100 851 851 852 11",
        "QZ_PVR_RecordInit",
        "QZ_PVR_RecordStart " + file,
        "Sleep: 2",
        "QZ_PVR_RecordStop",
        "QZ_PVR_PlayInit",
        "QZ_PVR_PlayStart " + file + " 851 852 11 2",
        "Sleep: 4",  // the recording's two seconds play out
        "QZ_PVR_UnInstallEnv",
        "QZ_ModuleTest_TUNER_UninstallEnv",
    };
    const std::string path = dev.dir() + "/pvr.script";
    ASSERT_TRUE(qztest::write_file(path, joined(script)));
    auto r = qztest::run_console(dev, "runscript " + path + "\n", 60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("_QZ_DEMO_PVR_EventCallback.E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE"))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("read end of file!")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("next (A(bort)/R(etry)/I(gnore))?")) << r.out;
    EXPECT_GT(qztest::read_file(file).size(), 188u * 100);  // two seconds of the two recorded streams
}

INSTANTIATE_TEST_SUITE_P(Cipher, PvrConsole, testing::Values(0, 1));

// A recording into a FIFO whose reader never reads: the stop ends the task, and the console
// ends at the end of its input with the reader still holding the FIFO (nothing is left to flush
// into it at the exit).
TEST(PvrConsole, EndsAtTheEndOfItsInputAfterARecordStopOnAStalledFifo) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 50}})"));
    qztest::StalledFifo fifo(dev.dir() + "/stall.ts");
    ASSERT_TRUE(fifo.ready()) << fifo.path();
    qztest::PipedProgram c({qztest::console_program(dev)}, dev.env());
    ASSERT_TRUE(c.started()) << c.error();
    c.write_input(joined({"QZ_ModuleTest_TUNER_InstallEnv DVBC 786000 64 6875", "QZ_PVR_InstallEnv 0 0 0 0 0",
                          "QZ_PVR_RecordStartDTV 0x100 851 851 852 11", "QZ_PVR_RecordInit",
                          "QZ_PVR_RecordStart " + fifo.path()}));
    // The task gives the chunk that the full FIFO does not take up, and says so.
    ASSERT_TRUE(c.wait_for("failed to write the recording! (its reader did not take it within 2 s", 60000)) << c.out();
    c.write_input("QZ_PVR_RecordStop\n");
    c.close_input();
    EXPECT_GE(c.wait_exit(60000), 0) << "the console did not end\n" << c.out();
    EXPECT_NE(std::string::npos, c.out().find("the recording stopped early")) << c.out();
    EXPECT_EQ(std::string::npos, c.out().find("the task did not end")) << c.out();
}

// Trick play on the decoder the PVR environment holds: the playback borrows it (the
// environment's install has both decoder paths), the trick mode and speed reach it, and the
// stop gives back only what the playback took, so the uninstall closes the environment's
// decoders and takes the module down.
TEST(PvrTrace, TrickPlayReachesTheEnvironmentsDecoderAndTheStopGivesBackOnlyItsOwn) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const std::string file = dev.root("streams/dvbc_786000.ts");
    const std::string start = "QZ_PVR_PlayStart " + file + " 851 852 11 2";
    auto r = qztest::run_console(dev, joined({"QZ_PVR_InstallEnv 0 0 0 0 0", "QZ_PVR_PlayInit", start,
                                              "QZ_PVR_PlaySetSpeed 4", start, "QZ_PVR_PlayStop",
                                              "QZ_PVR_UnInstallEnv"}),
                                 60000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("failed to QZ_VIDEO_")) << r.out;
    // The second start is refused while the first plays.
    EXPECT_EQ(1u, qztest::count(r.out, "a injection player is playing now")) << r.out;

    std::vector<std::string> video;  // "Function(args) = result" of the video module
    for (const auto& c : qztest::trace_calls(dev))
        if (c.module == "VIDEO" && c.fn != "QZ_VIDEO_GetAttr") video.push_back(c.line.substr(c.line.find("QZ_VIDEO_")));
    // The environment opens both paths; the playback opens none.
    std::vector<std::string> opens, closes;
    std::string env_decoder;
    int inits = 0;
    for (const std::string& l : video) {
        if (l.rfind("QZ_VIDEO_Open(", 0) == 0) opens.push_back(l);
        if (l.rfind("QZ_VIDEO_Close(", 0) == 0) closes.push_back(l);
        if (l.rfind("QZ_VIDEO_RegisterCallback(", 0) == 0 && env_decoder.empty())
            env_decoder = l.substr(26, l.find(',') - 26);
        if (l == "QZ_VIDEO_Init() = 0") ++inits;
        if (l == "QZ_VIDEO_DeInit() = 0") --inits;
        EXPECT_EQ(std::string::npos, l.find("0xffffffff")) << l;
    }
    EXPECT_EQ((std::vector<std::string>{"QZ_VIDEO_Open({path 0, type 0}) = 0", "QZ_VIDEO_Open({path 1, type 0}) = 0"}),
              opens);
    ASSERT_FALSE(env_decoder.empty());
    const std::vector<std::string> trick = {"QZ_VIDEO_SetTrickMode(" + env_decoder + ", 0) = 0",
                                            "QZ_VIDEO_SetSpeed(" + env_decoder + ", 0) = 0"};
    for (const std::string& t : trick) EXPECT_EQ(1, std::count(video.begin(), video.end(), t)) << t;
    ASSERT_EQ(2u, closes.size());
    for (const std::string& c : closes) EXPECT_EQ(" = 0", c.substr(c.size() - 4)) << c;
    EXPECT_EQ(0, inits) << "the video module is left initialised or taken down twice";
    EXPECT_EQ("QZ_VIDEO_DeInit() = 0", video.back());
}

}  // namespace
