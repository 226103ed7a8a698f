// Analog TV over the model: the base flow over a table of test channels, the AFC limits, the
// environment's install and uninstall, the menu's guard, the factory records and the console
// commands that poll the front end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture.h"
#include "display/qz_demo_display_script.h"
#include "dtv/qz_demo_tuner.h"
#include "inputs/qz_demo_afe.h"
#include "qz_display.h"
#include "console_run.h"
#include "qztest.h"

namespace {

using nlohmann::json;

// Fast lock and detection, one channel (or none) in the plan.
json board(const json& channels, double step_khz = 62.5) {
    // Builds the analog part of a board description. The delays of 20 to 60 ms keep the flows
    // quick, and step_khz sets the tuner step that the AFC cases vary.
    return json{{"atv",
                 {{"vif_lock_ms", 40},
                  {"vd_lock_ms", 40},
                  {"detect_ms", 60},
                  {"audio_detect_ms", 20},
                  {"step_khz", step_khz},
                  {"channels", channels}}}};
}

// One channel of the plan. The video and audio numbers are the standards to be detected, while
// china_ntsc separates two NTSC channels that share video standard 0.
json channel(uint32_t carrier, uint32_t video, uint32_t audio, bool china = false) {
    return json{{"carrier_khz", carrier}, {"video", video}, {"audio", audio}, {"china_ntsc", china}};
}

// One run of the base flow with the standards it must end in. The channel's own audio number can
// differ from what is set: NTSC M has 11 in the plan, but the tuner gets 10 and the front end 12.
struct FlowCase {
    const char* name;
    json channels;
    uint32_t tune_khz;
    double step_khz;
    QZ_U32 result;
    uint32_t retune_mode, tuner_audio;  // of the last tune record
    // The text is the end of a traced call with its comma and closing bracket, so that ", 1)" does
    // not match a call ending in 11 or 12.
    const char* sif;                    // the SIF standard the front end receives, "" for none
    bool deviation;
};

size_t count(const std::string& s, const std::string& needle) { return qztest::count(s, needle); }

TEST(AtvBaseFlow, TunesDetectsAndRetunesInTheDetectedStandards) {
    // The detuning is the carrier minus the tuned frequency. The detuned case has 600550 - 600250
    // = 300 kHz. The type 9 case is off by 160 kHz, inside its limit of 175, and the type 3 case
    // by 40 kHz, inside 46.875. The saturated case at 50 kHz is off by 300 kHz. A large deviation
    // prints a message but does not fail the flow, so the result stays 1.
    const FlowCase cases[] = {
        {"PAL B/G", json::array({channel(200250, 2, 1)}), 200250, 62.5, 1, 32, 0, ", 1)", false},
        {"SECAM L", json::array({channel(300250, 6, 9)}), 300250, 62.5, 1, 64, 9, ", 9)", false},
        {"NTSC M", json::array({channel(400250, 0, 11)}), 400250, 62.5, 1, 128, 10, ", 12)", false},
        {"China NTSC", json::array({channel(500250, 0, 4, true)}), 500250, 62.5, 1, 128, 10, ", 11)", false},
        // 300 kHz off: 10 units of 31.25, saturated at 7, whose limit is 218.75.
        {"detuned", json::array({channel(600550, 2, 0)}), 600250, 62.5, 1, 32, 0, ", 0)", true},
        // The AFC limits where the two precisions differ: type 9 at 50 kHz (175), type 3 at
        // 31.25 kHz (46.875); offsets clear of them pass, a saturated one does not.
        {"type 9 at 50 kHz", json::array({channel(800000, 2, 0)}), 800160, 50.0, 1, 32, 0, ", 0)", false},
        {"saturated at 50 kHz", json::array({channel(800000, 2, 0)}), 800300, 50.0, 1, 32, 0, ", 0)", true},
        {"type 3 at 31.25 kHz", json::array({channel(900040, 2, 0)}), 900000, 31.25, 1, 32, 0, ", 0)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, because the channel plan and step differ and the trace must
        // hold the calls of this case alone.
        qztest::TempDevice dev(board(c.channels, c.step_khz));
        dev.enable_trace();
        ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
        qztest::capture_stdout();
        QZ_U32 r = QZ_DEMO_ATV_BaseFlow(c.tune_khz);
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, c.result) << out;
        QZ_TUNER_TuneParams_t tps{};
        // The model returns the last record it was tuned with, so this shows the retune in the
        // detected standard and not the first tune.
        ASSERT_EQ(QZ_TUNER_GetTpsInfo(_hAtvTunerHandle, &tps), QZ_OK);
        EXPECT_EQ(tps.stAtv.eAtvTunerMode, c.retune_mode);
        EXPECT_EQ(tps.stAtv.eAtvAudioStandard, c.tuner_audio);
        EXPECT_EQ(count(out, "The frequency deviation is too large") > 0, c.deviation) << out;
        std::string trace = qztest::read_file(dev.trace_file());
        EXPECT_NE(trace.find("QZ_AFE_SetVIF_SoundSystem("), std::string::npos);
        // The flow may set the sound system more than once, so the last call is the one that
        // carries the final standard. The text is cut at the end of that line to keep later calls
        // out of the search.
        size_t at = trace.rfind("QZ_AFE_SetVIF_SoundSystem(");
        EXPECT_NE(trace.substr(at, trace.find('\n', at) - at).find(c.sif), std::string::npos)
            << trace.substr(at, trace.find('\n', at) - at);
        EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
    }
}

TEST(AtvBaseFlow, WithoutAChannelWaitsFiftyPollsThenFails) {
    qztest::TempDevice dev(board(json::array({channel(200250, 2, 0)})));
    ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
    qztest::capture_stdout();
    // The plan has a channel at 200250 alone, so nothing can lock at 700250.
    QZ_U32 r = QZ_DEMO_ATV_BaseFlow(700250);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(count(out, "vif not locked! "), 50u);
    EXPECT_NE(out.find("Signal Can't Lock!!!"), std::string::npos);
    EXPECT_NE(out.find("[QZ_DEMO_ATV_BaseFlow]auto test fail"), std::string::npos);
    // A failed flow leaves the environment installed, and the uninstall must still succeed.
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
}

TEST(AtvEnvironment, TimingSecondInstallAndRecoveryFromAFailedOne) {
    qztest::TempDevice dev(board(json::array({channel(200250, 2, 0)})));
    // The output size picks the display timing: 3840x2160 gives 15 and 1920x1080 gives 12. The
    // uninstall at the end of each round lets the second size be installed from scratch.
    for (auto [w, h, timing] : {std::tuple{3840u, 2160u, 15u}, std::tuple{1920u, 1080u, 12u}}) {
        ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(100, 50, w, h), 1u);
        QZ_DISPLAY_OutputTiming_t t{};
        // The size field is filled in before the call, as with the other sized records of this
        // interface.
        t.u8Size = sizeof t;
        ASSERT_EQ(QZ_DISPLAY_GetOutputTiming(_hAtvDispHandle, &t), QZ_OK);
        EXPECT_EQ(t.eTiming, timing) << w << "x" << h;
        qztest::capture_stdout();
        // An install over a live one stops at its tuner step. The successful uninstall below shows
        // that the failure cleaned up nothing belonging to the first install.
        EXPECT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, w, h), 0u);
        std::string out = qztest::captured_stdout();
        EXPECT_NE(out.find("[QZ_DEMO_ATV_Tuner_Init]auto test fail"), std::string::npos) << out;
        EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u) << "the refused second install left the first alone";
    }
    // A front end held elsewhere fails the install at the window step; what it set up goes.
    QZ_AFE_InitParams_t init{sizeof(QZ_AFE_InitParams_t)};
    ASSERT_EQ(QZ_AFE_Init(&init), QZ_OK);
    QZ_HANDLE held = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_AFE_Open(&held), QZ_OK);
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 0u);
    // The text is not needed; the call ends the capture.
    qztest::captured_stdout();
    // The tuner, GPIO and IIC handles belong to steps that come before the window step, so finding
    // them invalid shows that the failed install undid its earlier work.
    EXPECT_EQ(_hAtvTunerHandle, QZ_INVALID_HANDLE);
    EXPECT_EQ(_hAtvGpioHandle, QZ_INVALID_HANDLE);
    EXPECT_EQ(_hAtvIicHandle, QZ_INVALID_HANDLE);
    // The front end has to be free again before the next install, otherwise that one would fail in
    // the same way.
    ASSERT_EQ(QZ_AFE_Close(held), QZ_OK);
    ASSERT_EQ(QZ_AFE_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u) << "a new install after the failed one";
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 0u) << "nothing installed: fails at the audio step";
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[QZ_DEMO_ATV_Audio_DeInit]auto test fail"), std::string::npos) << out;
}

TEST(AtvMenu, RefusedBeforeABaseFlow) {
    // A base flow run earlier in this process may have set the global, so it is cleared here
    // rather than assumed to be 0.
    bIsATVBuild = 0;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_ATV_AutoTest(), 0u);
    // No output at all means the guard returned before the menu was printed.
    EXPECT_EQ(qztest::captured_stdout(), "");
}

// ---------------------------------------------------------------- factory records

// The factory set the commands write; padding bytes (1, 21, 29) hold 0xA5 as the board below
// leaves them, so a kept padding shows.
const uint8_t kVif[30] = {5,    0xA5, 0x00, 0x70, 0x00, 0x6A, 0xD4, 7,    4,    5,    5,    7,    5, 8, 32,
                          0,    0x00, 0x05, 1,    0,    0,    0xA5, 0x50, 0x07, 0xF0, 0x05, 0x30, 0x60, 1, 0xA5};
// Unlike the record above, this one has no marked padding, so the same bytes serve both for a
// fresh device and for what the command writes.
const uint8_t kVd[18] = {0x90, 0, 0, 0, 0x31, 0x0E, 0, 16, 32, 0, 0, 0, 8, 1, 0x3B, 0, 4, 0};

// The explicit length keeps zero bytes, at which a plain C string would end. Comparing the strings
// then compares the record sizes too.
std::string bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(AfeFactory, AFreshDeviceReadsTheFactoryValuesAndABoardsOwnBytes) {
    std::string vif_default = bytes(kVif, 30);
    // A fresh device has 0 in the padding, not the 0xA5 that the table above carries for the write
    // test.
    vif_default[1] = vif_default[21] = vif_default[29] = 0;
    struct Case {
        nlohmann::json board;
        std::string vif, vd;
    };
    // A null board leaves the factory values in force. An array that is present replaces them
    // completely, even when empty: the three given bytes are followed by 27 zeros, and the empty
    // one reads as 18 zeros.
    const Case cases[] = {
        {nlohmann::json(), vif_default, bytes(kVd, 18)},
        // A short array: the rest reads 0.
        {nlohmann::json{{"atv", {{"vif_factory", {1, 2, 3}}, {"vd_factory", nlohmann::json::array()}}}},
         std::string("\x01\x02\x03", 3) + std::string(27, '\0'), std::string(18, '\0')},
    };
    for (const auto& c : cases) {
        qztest::TempDevice dev(c.board);
        ASSERT_EQ(QZ_AFE_Init(nullptr), QZ_OK);
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        ASSERT_EQ(QZ_AFE_Open(&h), QZ_OK);
        QZ_AFE_VifFactoryParams_t vif{};
        QZ_AFE_VdFactoryParams_t vd{};
        EXPECT_EQ(QZ_AFE_GetAttr(h, E_QZ_AFE_GET_VIF_FACTORYPARAMS, &vif), QZ_OK);
        EXPECT_EQ(QZ_AFE_GetAttr(h, E_QZ_AFE_GET_VD_FACTORYPARAMS, &vd), QZ_OK);
        // Both sides are raw bytes, so this also fails if the record is not exactly 30 bytes long.
        EXPECT_EQ(bytes(&vif, sizeof vif), c.vif) << c.board.dump();
        EXPECT_EQ(bytes(&vd, sizeof vd), c.vd) << c.board.dump();
        EXPECT_EQ(QZ_AFE_Close(h), QZ_OK);
        EXPECT_EQ(QZ_AFE_DeInit(), QZ_OK);
    }
}

TEST(AfeFactory, WritesTheExactRecordsKeepingThePadding) {
    nlohmann::json vif_board = nlohmann::json::array();
    // Puts the marker 0xA5 on the three padding bytes and 0 on the real fields. After the write,
    // the fields must hold factory values and the markers must survive, which works only if the
    // command reads the record first and changes just its fields.
    for (size_t i = 0; i < 30; ++i) vif_board.push_back(i == 1 || i == 21 || i == 29 ? 0xA5 : 0);
    qztest::TempDevice dev(nlohmann::json{{"atv", {{"vif_factory", vif_board}}}});
    QZ_DEMO_SCRIPT_AFE_VariableInit();
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_Init(), 1u);
    // A read that fails (an empty slot) writes nothing.
    qztest::capture_stdout();
    // The duplicate slot is empty after VariableInit, so the command's read fails, and it must
    // stop there instead of writing a record it could not read.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_SetVifFactory(E_QZ_DEMO_SCRIPT_HANDLE_DUP), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("QZ_AFE_GetAttr(hAfe, E_QZ_AFE_GET_VIF_FACTORYPARAMS, (void *)&stVifFactoryParams) return FALSE"),
              std::string::npos);
    // Checked before the successful write below, which would hide anything stored by the failed
    // one.
    EXPECT_EQ(qztest::read_file(dev.state("afe/vif_factory.bin")), "");
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_Open(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_SetVifFactory(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_SetVdFactory(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    // Compares the stored record in full, so both the factory values and the three 0xA5 bytes are
    // covered.
    EXPECT_EQ(qztest::read_file(dev.state("afe/vif_factory.bin")), std::string(reinterpret_cast<const char*>(kVif), 30));
    EXPECT_EQ(qztest::read_file(dev.state("afe/vd_factory.bin")), std::string(reinterpret_cast<const char*>(kVd), 18));
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_DeInit(), 1u);
}

// ---------------------------------------------------------------- console commands

size_t trace_count(const qztest::TempDevice& dev, const std::string& call) {
    // Reads the trace afresh on each call, so the number covers everything since tracing began.
    // Callers pass the name with its opening bracket, which keeps longer function names that begin
    // alike from being counted.
    return count(qztest::read_file(dev.trace_file()), call);
}

TEST(AfeConsole, GetTwiceCloseTwiceAndTheStoredStandard) {
    qztest::TempDevice dev;
    dev.enable_trace();
    QZ_DEMO_SCRIPT_AFE_VariableInit();
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_Open(), 1u);
    // From 1 right after start: the stored 10, not the argument (the model refuses 10).
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_SetVideoStandard(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, E_QZ_AFE_VIDEOSTANDARD_PAL_BGHI,
                                                  E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED),
              0u);
    // One traced call shows that the command passed the value on, so the refusal came from the
    // model and not from a check in the command.
    EXPECT_EQ(trace_count(dev, "QZ_AFE_SetVideoStandard(") , 1u);
    // The traced call ends with the value 10 and the result 4. With the argument in place of the
    // stored value, another number would stand before the bracket.
    EXPECT_NE(qztest::read_file(dev.trace_file()).find(", 10) = 4"), std::string::npos);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_GetHandle(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_GetHandle(), 1u);
    EXPECT_EQ(trace_count(dev, "QZ_AFE_GetHandle("), 1u) << "the second get only counts";
    // After two gets the first close just lowers the count, so the model sees no close and the
    // slot keeps its handle.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    EXPECT_EQ(trace_count(dev, "QZ_AFE_Close("), 0u);
    EXPECT_NE(_hAFEGet[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    EXPECT_EQ(trace_count(dev, "QZ_AFE_Close("), 1u);
    EXPECT_EQ(_hAFEGet[0], QZ_INVALID_HANDLE);
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET), 0u) << "an empty slot";
    // The count is unsigned, so lowering it for an empty slot would wrap around to a huge value
    // and later closes would not release the handle.
    EXPECT_EQ(_u32AFEGetCnt, 0u);
    qztest::captured_stdout();
    // An omitted event mask arrives as 0 and is refused.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_UnRegisterCallback(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, static_cast<QZ_AFE_CallbackEvent_e>(0)),
              0u);
    // The open slot has its own handle, untouched by the closes on the get slot.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_DeInit(), 1u);
}

TEST(AfeConsole, DetectionGivesUpAfter102Polls) {
    qztest::TempDevice dev(board(json::array({channel(200250, 8, 0)})));  // no standard to find
    dev.enable_trace();
    ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
    QZ_DEMO_SCRIPT_AFE_VariableInit();
    // Gets a reference to the front end that the install has open, so it works on the same signal.
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_GetHandle(), 1u);
    QZ_TUNER_TuneParams_t p{};
    p.stAtv.u32Frequency = 200250;
    p.stAtv.eAtvTunerMode = E_QZ_TUNER_MODE_PAL;
    // Tunes through the model instead of the base flow, which would run a detection of its own
    // before the one under test.
    ASSERT_EQ(QZ_TUNER_Tune(_hAtvTunerHandle, &p, 0), QZ_OK);
    // The trace may already hold status polls, so they are counted first and subtracted below.
    size_t before = trace_count(dev, "QZ_AFE_GetVDDetectStatus(");
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection(E_QZ_DEMO_SCRIPT_HANDLE_GET), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("detect video standard timeout!"), std::string::npos);
    EXPECT_EQ(trace_count(dev, "QZ_AFE_GetVDDetectStatus(") - before, 102u);
    // The reference taken from the environment is given back before the environment itself goes
    // down.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
}

TEST(AfeConsole, LockCommandNamesTheTunerStandard) {
    qztest::TempDevice dev(board(json::array({channel(200250, 2, 0)})));
    QZ_DEMO_SCRIPT_AFE_VariableInit();
    QZ_DEMO_SCRIPT_TUNER_VariableInit();
    ASSERT_EQ(QZ_DEMO_SCRIPT_TUNER_Init(), 1);
    // Opened once as PAL and kept that way, since the loop checks the printed name and not whether
    // the tune succeeds.
    ASSERT_EQ(QZ_DEMO_SCRIPT_TUNER_Open(0, "PAL", 0), 1);
    // Raised from ERR so that the line with the tuner mode is printed.
    QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_INFO);
    // Several video standards share a tuner mode: 7 and 10 both give PAL, 0 and 1 both give NTSC,
    // and 6 gives SEC.
    const std::pair<QZ_U32, const char*> cases[] = {{6, "SEC"}, {7, "PAL"}, {10, "PAL"}, {0, "NTSC"}, {1, "NTSC"}};
    // The variable named std does not get in the way of std::string below, because a name in front
    // of :: is looked up among namespaces and types and skips variables.
    for (auto [std, name] : cases) {
        // Set directly because the command takes the video standard from this global and not from
        // an argument.
        _eVideoStandard = std;
        qztest::capture_stdout();
        QZ_U32 r = QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, 200250, 1);
        std::string out = qztest::captured_stdout();
        EXPECT_NE(out.find(std::string("Current Tuner Mode:") + name + "\n"), std::string::npos) << std << ": " << out;
        (void)r;  // the tuner's mode decides whether the tune is taken
    }
    QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_ERR);
    QZ_DEMO_SCRIPT_TUNER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN);
    QZ_DEMO_SCRIPT_TUNER_DeInit();
    // The loop leaves 1, its last case, in this global. The start value 10 is put back, as the
    // test of the stored standard expects to find it.
    _eVideoStandard = 10;
}

}  // namespace
