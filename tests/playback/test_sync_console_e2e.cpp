// The A/V sync road typed at the console, as a user drives it: the sync install test plays the
// DVB-C programme of the default device, the sync starts on its PCR, stops, and the uninstall
// takes the whole chain down, from lines on standard input and from a script run with
// runscript. No console command reaches the sync auto test, so the road is its sequence made
// of the catalogue's commands (install, debug level, start, resync, stop, uninstall; the
// STC and PCR reads have no command of their own).
#include <cstring>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

// The default device's DVB-C programme: video H.264 on 0x353 (also the PCR), audio on 0x354.
const std::string kInstall = "QZ_SYNC_Install DVBC 786000 64 6875 0 0 0 0 0x353 0x353 11 0x354 2";
// The same with no video codec: the video start refuses it.
const std::string kInstallNoCodec = "QZ_SYNC_Install DVBC 786000 64 6875 0 0 0 0 0x353 0x353 0 0x354 2";

using qztest::count;
using qztest::joined;
using qztest::run_console;
using qztest::verdicts;

std::vector<std::string> with_tag(const std::vector<std::string>& all, const std::string& tag) {
    std::vector<std::string> v;
    for (const std::string& s : all)
        if (s.rfind(tag + " ", 0) == 0) v.push_back(s);
    return v;
}

// Whether `wanted` appears in `all` in its order (other entries may come between).
bool in_order(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
    size_t i = 0;
    for (const std::string& s : all)
        if (i < wanted.size() && s == wanted[i]) ++i;
    return i == wanted.size();
}

// One call of the model's trace.
using Call = qztest::TraceCall;
using qztest::trace_calls;

long first_index(const std::vector<Call>& v, const std::string& fn, long from = 0) {
    for (size_t i = static_cast<size_t>(from); i < v.size(); ++i)
        if (v[i].fn == fn) return static_cast<long>(i);
    return -1;
}

long last_index(const std::vector<Call>& v, const std::string& fn) {
    for (size_t i = v.size(); i-- > 0;)
        if (v[i].fn == fn) return static_cast<long>(i);
    return -1;
}

// Every module the run initialised is de-initialised as often.
void expect_every_init_undone(const std::vector<Call>& v) {
    std::map<std::string, int> open;
    for (const Call& c : v) {
        if (c.fn == "QZ_" + c.module + "_Init") ++open[c.module];
        if (c.fn == "QZ_" + c.module + "_DeInit") --open[c.module];
    }
    for (const auto& [module, n] : open) EXPECT_EQ(n, 0) << module << " left initialised";
}

// ---------------------------------------------------------------- the main road

struct Way {
    const char* name;
    bool script;  // false: lines on standard input; true: one runscript line
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class SyncRoad : public testing::TestWithParam<Way> {};

TEST_P(SyncRoad, PlaysTheDvbcProgrammeSyncsOnItsPcrAndTakesTheChainDown) {
    qztest::TempDevice dev;
    dev.enable_trace();
    std::string input;
    if (GetParam().script) {
        const std::vector<std::string> script = {
            "// A/V sync on the DVB-C programme of the default device",
            "@'%PCR' = '0x353'",
            "QZ_SYNC_Install DVBC 786000 64 6875 0 0 0 0 0x353 %PCR 11 0x354 2",
            "QZ_SYNC_Dbg 4",
            "Sleep:1",
            "QZ_SYNC_Start 0 1 %PCR",
            "Sleep:1",
            "QZ_SYNC_ReSync 0",
            "QZ_SYNC_Stop 0",
            "QZ_SYNC_UnInstall",
        };
        const std::string path = dev.dir() + "/sync_dvbc.script";
        ASSERT_TRUE(qztest::write_file(path, joined(script)));
        input = "runscript " + path + "\n";
    } else {
        // The pauses give the picture time to arrive and the PCR time to come in.
        input = joined({kInstall, "QZ_SYNC_Dbg 4", "Sleep 1", "QZ_SYNC_Start 0 1 0x353", "Sleep 1", "QZ_SYNC_ReSync 0",
                        "QZ_SYNC_Stop 0", "QZ_SYNC_UnInstall"});
    }
    const auto r = run_console(dev, input);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;

    const std::vector<std::string> all = verdicts(out);
    EXPECT_EQ(0u, count(out, "auto test fail")) << out;
    const std::vector<std::string> sync = {
        "qz_demo_sync QZ_DEMO_SYNC_Init pass",        "qz_demo_sync QZ_DEMO_SYNC_InstallEnv pass",
        "qz_demo_sync _QZ_DEMO_SYNC_InstallTest pass", "qz_demo_sync QZ_DEMO_SYNC_SetDebug pass",
        "qz_demo_sync QZ_DEMO_SYNC_Start pass",        "qz_demo_sync QZ_DEMO_SYNC_Resync pass",
        "qz_demo_sync QZ_DEMO_SYNC_Stop pass",         "qz_demo_sync QZ_DEMO_SYNC_DeInit pass",
        "qz_demo_sync QZ_DEMO_SYNC_UnInstallEnv pass",
    };
    EXPECT_EQ(sync, with_tag(all, "qz_demo_sync")) << out;
    // The chain comes up in the install's order and down in reverse.
    EXPECT_TRUE(in_order(all, {"qz_demo_tuner QZ_DEMO_TUNER_LockDvbc pass", "qz_demo_dmx QZ_DEMO_DMX_InstallEnv pass",
                               "qz_demo_sync QZ_DEMO_SYNC_InstallEnv pass",
                               "qz_demo_display QZ_DEMO_DISPLAY_InstallEnv pass",
                               "qz_demo_video QZ_DEMO_VIDEO_InstallEnv pass", "qz_demo_video QZ_DEMO_VIDEO_Start pass",
                               "qz_demo_audio QZ_DEMO_AUDIO_Start pass",
                               "qz_demo_sync _QZ_DEMO_SYNC_InstallTest pass"}))
        << out;
    EXPECT_TRUE(in_order(all, {"qz_demo_sync QZ_DEMO_SYNC_Stop pass", "qz_demo_audio QZ_DEMO_AUDIO_Stop pass",
                               "qz_demo_video QZ_DEMO_VIDEO_Stop pass",
                               "qz_demo_video QZ_DEMO_VIDEO_UninstallEnv pass",
                               "qz_demo_display QZ_DEMO_DISPLAY_UninstallEnv pass",
                               "qz_demo_sync QZ_DEMO_SYNC_UnInstallEnv pass",
                               "qz_demo_dmx QZ_DEMO_DMX_UninstallEnv pass", "qz_demo_tuner QZ_DEMO_TUNER_Close pass",
                               "qz_demo_tuner QZ_DEMO_TUNER_DeInit pass"}))
        << out;
    EXPECT_EQ(1u, count(out, "Tuner Locked!!!\n")) << out;
    EXPECT_EQ(1u, count(out, "DBG: all\n")) << out;
    EXPECT_NE(std::string::npos, out.find("[VIDEO Notify]Yes, Get VIDEO_EVENT_FIRST_FRAME Notify!")) << out;
    if (GetParam().script) {
        EXPECT_EQ(std::string::npos, out.find("load failed")) << out;
        EXPECT_EQ(std::string::npos, out.find("next (A(bort)/R(etry)/I(gnore))?")) << out;
    }

    const std::vector<Call> v = trace_calls(dev);
    // The programme plays: its first picture sets the window's input to the picture's size
    // before the sync starts.
    const long video = first_index(v, "QZ_VIDEO_Start");
    const long picture = first_index(v, "QZ_DISPLAY_UpdateWindowInputRect", video < 0 ? 0 : video);
    const long sync_open = first_index(v, "QZ_SYNC_Open");
    ASSERT_GE(video, 0);
    ASSERT_GE(picture, 0) << "no picture reached the window";
    EXPECT_NE(std::string::npos, v[static_cast<size_t>(picture)].line.find("{0, 0, 176, 144}"))
        << v[static_cast<size_t>(picture)].line;
    EXPECT_LT(picture, sync_open);
    // The sync runs in PCR-and-audio mode on the programme's PCR PID, then stops and closes.
    const long mode = first_index(v, "QZ_SYNC_SetMode");
    ASSERT_GE(mode, 0);
    EXPECT_TRUE(std::regex_search(v[static_cast<size_t>(mode)].line,
                                  std::regex(R"(QZ_SYNC_SetMode\(0x[0-9a-f]+, 2, \{[^}]*0x353[^}]*\}\) = 0$)")))
        << v[static_cast<size_t>(mode)].line;
    const long start = first_index(v, "QZ_SYNC_Start"), resync = first_index(v, "QZ_SYNC_ReSync"),
               stop = first_index(v, "QZ_SYNC_Stop"), close = first_index(v, "QZ_SYNC_Close");
    EXPECT_LT(mode, start);
    EXPECT_LT(start, resync);
    EXPECT_LT(resync, stop);
    EXPECT_LT(stop, close);
    // The tear-down, in the reverse order of the set-up.
    std::vector<long> down;
    for (const char* fn : {"QZ_SYNC_Close", "QZ_AUDIO_Stop", "QZ_AOUT_DeInit", "QZ_VIDEO_Stop", "QZ_VIDEO_DeInit",
                           "QZ_DISPLAY_DeInit", "QZ_SYNC_DeInit", "QZ_DMX_DeInit", "QZ_TUNER_Close", "QZ_TUNER_DeInit"})
        down.push_back(last_index(v, fn));
    for (size_t i = 0; i < down.size(); ++i) {
        EXPECT_GE(down[i], 0) << i;
        if (i) {
            EXPECT_LT(down[i - 1], down[i]) << i;
        }
    }
    expect_every_init_undone(v);
}

INSTANTIATE_TEST_SUITE_P(Console, SyncRoad, testing::Values(Way{"Lines", false}, Way{"Script", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a failed install

// An install whose video start is refused undoes what it had set up: nothing stays up, and
// the next install in the same console plays.
TEST(SyncInstallFailure, ARefusedVideoStartUndoesTheChainAndTheNextInstallPlays) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const auto r = run_console(dev, joined({kInstallNoCodec, kInstall, "QZ_SYNC_UnInstall"}));
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;

    const size_t failed = out.find("_QZ_DEMO_SYNC_InstallTest: QZ_DEMO_VIDEO_Start failed, undoing");
    const size_t second = out.find("bf QZ_DEMO_TUNER_Lock", failed);
    ASSERT_NE(std::string::npos, failed) << out;
    ASSERT_NE(std::string::npos, second) << out;
    const std::string first_install = out.substr(0, second);
    EXPECT_NE(std::string::npos, first_install.find("Error: _QZ_DEMO_SYNC_InstallTest() failed to call QZ_DEMO_VIDEO_Start!!!,bRet=0"))
        << out;
    const std::vector<std::string> undone = {
        "qz_demo_sync QZ_DEMO_SYNC_Init pass", "qz_demo_sync QZ_DEMO_SYNC_InstallEnv pass",
        "qz_demo_sync QZ_DEMO_SYNC_DeInit pass", "qz_demo_sync QZ_DEMO_SYNC_UnInstallEnv pass"};
    EXPECT_EQ(undone, with_tag(verdicts(first_install), "qz_demo_sync")) << first_install;
    EXPECT_TRUE(in_order(verdicts(first_install), {"qz_demo_video QZ_DEMO_VIDEO_Start fail",
                                                   "qz_demo_display QZ_DEMO_DISPLAY_UninstallEnv pass",
                                                   "qz_demo_dmx QZ_DEMO_DMX_UninstallEnv pass",
                                                   "qz_demo_tuner QZ_DEMO_TUNER_DeInit pass"}))
        << first_install;
    EXPECT_EQ(std::string::npos, first_install.find("bf QZ_DEMO_AOUT_InstallEnv")) << "no step after the failed one";

    const std::string rest = out.substr(second);
    EXPECT_EQ(0u, count(rest, "auto test fail")) << rest;
    EXPECT_TRUE(in_order(verdicts(rest), {"qz_demo_sync _QZ_DEMO_SYNC_InstallTest pass",
                                          "qz_demo_sync QZ_DEMO_SYNC_UnInstallEnv pass",
                                          "qz_demo_tuner QZ_DEMO_TUNER_DeInit pass"}))
        << rest;

    const std::vector<Call> v = trace_calls(dev);
    // The first install never reached the audio; the second did, once.
    size_t aout = 0;
    for (const Call& c : v) aout += c.fn == "QZ_AOUT_Init";
    EXPECT_EQ(1u, aout);
    expect_every_init_undone(v);
}

// ---------------------------------------------------------------- borrowed decoders

// The sync script commands borrow the decoders that the audio and video script commands
// opened: a mode that needs a decoder takes the one in the slot and is refused with an empty
// slot, from a script run with runscript.
TEST(SyncScript, SetModeTakesTheBorrowedDecoderAndRefusesAnEmptySlot) {
    qztest::TempDevice dev;
    dev.enable_trace();
    const struct {
        const char* args;  // slot, type, mode, dmx path, PCR PID, video decoder, type, audio path, type, from
        bool pass;
        const char* record;  // the mode record sent, "A" for the audio handle and "V" for the video one
    } cases[] = {
        {"0 0 3 0 0 0 0 0 0 0", true, "3, {A, 0x0, 0x0, 0x0}"},
        {"0 0 3 0 0 0 0 1 0 0", false, nullptr},  // audio slot 1 is empty
        {"0 0 6 0 0 0 0 0 0 0", true, "6, {V, A, 0x0, 0x0}"},
        {"0 0 4 0 0 1 0 0 0 0", false, nullptr},  // video slot 1 is empty
        {"0 0 2 0 0x336 0 0 0 0 0", true, "2, {0x101000, 0xffffffff, 0x336, A}"},
    };
    std::vector<std::string> script = {"QZ_DEMO_SCRIPT_SYNC_SetDemoDebugLevel 4", "QZ_DEMO_SCRIPT_AUDIO_Init",
                                       "QZ_DEMO_SCRIPT_AUDIO_Open 0 0 0 0",       "QZ_DEMO_SCRIPT_VIDEO_Init",
                                       "QZ_DEMO_SCRIPT_VIDEO_Open 0 0 0 0",       "QZ_DEMO_SCRIPT_SYNC_Init",
                                       "QZ_DEMO_SCRIPT_SYNC_Open 0"};
    for (const auto& c : cases) script.push_back(std::string("QZ_DEMO_SCRIPT_SYNC_SetMode ") + c.args);
    const std::string path = dev.dir() + "/sync_borrow.script";
    ASSERT_TRUE(qztest::write_file(path, joined(script)));
    // Each failed step asks Abort/Retry/Ignore: ignore them.
    const auto r = run_console(dev, "runscript " + path + "\nI\nI\n");
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;

    // The handles the opens gave are not traced: the records name one audio and one video
    // handle, the same each time, and neither is the invalid handle.
    std::vector<std::string> sent;
    for (const Call& c : trace_calls(dev))
        if (c.fn == "QZ_SYNC_SetMode") sent.push_back(c.line.substr(c.line.find(", ") + 2));
    std::vector<const char*> want;
    for (const auto& c : cases)
        if (c.pass) want.push_back(c.record);
    ASSERT_EQ(sent.size(), want.size()) << r.out;
    std::string audio, video;
    for (size_t i = 0; i < sent.size(); ++i) {
        std::string pattern;
        for (const char* p = want[i]; *p; ++p) {
            if (*p == 'A' || *p == 'V') pattern += "(0x[0-9a-f]+)";
            else if (std::strchr("{}().", *p)) pattern += std::string("\\") + *p;
            else pattern += *p;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(sent[i], m, std::regex(pattern + R"(\) = 0)"))) << sent[i] << " vs " << want[i];
        size_t group = 1;
        for (const char* p = want[i]; *p; ++p) {
            if (*p != 'A' && *p != 'V') continue;
            std::string& h = *p == 'A' ? audio : video;
            if (h.empty()) h = m[group];
            EXPECT_EQ(h, m[group].str()) << sent[i];
            ++group;
        }
    }
    EXPECT_NE(audio, "0xffffffff");
    EXPECT_NE(video, "0xffffffff");
    EXPECT_NE(audio, video);
    EXPECT_EQ(count(r.out, "<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_SYNC_SetMode["), 3u) << r.out;
    EXPECT_EQ(count(r.out, "QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(u32AudioPath, eAudioHandleType, &hAudio) return FALSE"), 1u)
        << r.out;
    EXPECT_EQ(count(r.out, "QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(u8VideoDecD, eVideoHandleType, &hVideo) return FALSE"), 1u)
        << r.out;
}

}  // namespace
