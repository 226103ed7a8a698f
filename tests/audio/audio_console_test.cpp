// The audio and audio-output consoles: the handle tables and their counting, the input
// sources, the records the settings send (read back from the output), audio description,
// the debug flows and the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/qz_demo_audio.h"
#include "audio/qz_demo_audio_script.h"
#include "capture.h"
#include "inputs/qz_demo_afe.h"
#include "inputs/qz_demo_extin_script.h"
#include "console_run.h"
#include "qztest.h"

namespace {

// What the tests expect in a slot that holds no handle, and what the lookups hand out for such a
// slot.
constexpr QZ_HANDLE kNone = QZ_INVALID_HANDLE;
using qztest::capture_stdout;
using qztest::captured_stdout;

// Trace lines of one function, in order.
std::vector<std::string> calls(const qztest::TempDevice& dev, const std::string& fn) {
    // A line counts when a space stands before the name and a bracket right after it, so a longer
    // name that begins or ends with `fn` does not match. Each kept line is cut to start at the
    // name, with the arguments following.
    std::vector<std::string> out;
    for (const std::string& l : dev.trace_lines())
        if (l.find(" " + fn + "(") != std::string::npos) out.push_back(l.substr(l.find(fn)));
    // Empty when the function was never called. `.back()` on the result is valid only after a step
    // that surely made the call, so the tests assert that step first.
    return out;
}

// The consoles keep their handle tables and counters in globals that outlive a test. The fixture
// resets them before each one and starts both modules, so that a test can compare counts and slots
// with exact numbers.
class AudioConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the first console call, since `calls()` can find only what was traced.
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_AUDIO_VariableInit();
        QZ_DEMO_SCRIPT_AOUT_VariableInit();
        // Some tests end with a slot still filled and counted. A count carried over would break
        // checks such as "2 after two opens" or "0 after the last close".
        for (auto& c : _hAudioOpenCnt) c = 0;
        for (auto& c : _hAoutOpenCnt) c = 0;
        ASSERT_EQ(QZ_DEMO_SCRIPT_AUDIO_Init(), 1u);
        ASSERT_EQ(QZ_DEMO_SCRIPT_AOUT_Init(), 1u);
    }
    void TearDown() override {
        // Runs even when an assertion in SetUp failed, and goes in the reverse order of the two
        // starts.
        QZ_DEMO_SCRIPT_AOUT_DeInit();
        QZ_DEMO_SCRIPT_AUDIO_DeInit();
        _u8AudDemoDbgLevel = 1;
    }
    // Built anew for each test, before SetUp, and destroyed after TearDown, so the two
    // de-initialisations still run with the device in place.
    qztest::TempDevice dev_;
};

// A slot is counted per console call while the library is called only at the edges: two gets give
// one QZ_AUDIO_GetHandle and a count of 2; the closes take it to 1, where the handle stays, and to
// 0, where the library closes it and the slot is emptied.
TEST_F(AudioConsole, GetTwiceCountsOneCallAndTheSecondCloseEndsIt) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(0, E_QZ_DEMO_AUDIO_INPUT_DTV, 0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AUDIO_GetHandle(0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AUDIO_GetHandle(0, 0), 1u);
    EXPECT_EQ(calls(dev_, "QZ_AUDIO_GetHandle").size(), 1u);
    EXPECT_EQ(_hAudioGetCnt[0], 2u);
    QZ_HANDLE got = _hAudioGet[0];
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET, 0), 1u);
    EXPECT_EQ(_hAudioGet[0], got);  // only counted down
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET, 0), 1u);
    EXPECT_EQ(_hAudioGet[0], kNone);
    EXPECT_EQ(calls(dev_, "QZ_AUDIO_Close").size(), 1u);
    // A close with nothing counted is refused and leaves the counter at 0 (no wrap).
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET, 0), 0u);
    EXPECT_EQ(_hAudioGetCnt[0], 0u);
    // The opened handle has a table and a counter of its own. The closes of the got handle did not
    // touch it, so the first close here still succeeds and the second finds nothing counted.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 0u);
    EXPECT_EQ(_hAudioOpenCnt[0], 0u);
}

// The last argument of the console's open is the fallback flag: with 1, a refused open may fill
// the slot with a got handle instead.
TEST_F(AudioConsole, OpenFailsWithoutTheGetFallbackAndAFilledSlotOnlyCounts) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(0, E_QZ_DEMO_AUDIO_INPUT_DTV, 0, 0), 1u);
    QZ_HANDLE first = _hAudioOpen[0];
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(0, E_QZ_DEMO_AUDIO_INPUT_DTV, 0, 0), 1u);  // no second open
    EXPECT_EQ(_hAudioOpen[0], first);
    EXPECT_EQ(_hAudioOpenCnt[0], 2u);
    EXPECT_EQ(calls(dev_, "QZ_AUDIO_Open").size(), 1u);
    // The library refuses a second open of the same decoder: without the flag that fails,
    // with it the got handle fills the slot.
    QZ_DEMO_SCRIPT_AUDIO_VariableInit();
    // The reset emptied the console's table, but the decoder opened above is still open in the
    // library. The console therefore sees an empty slot, really tries to open, and is refused.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(0, E_QZ_DEMO_AUDIO_INPUT_DTV, 0, 0), 0u);
    EXPECT_EQ(_hAudioOpen[0], kNone);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(0, E_QZ_DEMO_AUDIO_INPUT_DTV, 0, 1), 1u);
    EXPECT_NE(_hAudioOpen[0], kNone);
}

// The range check has to come from the console itself: an index past a table must neither read the
// slot nor reach the library.
TEST_F(AudioConsole, SlotsBeyondTheTablesFailWithoutACall) {
    struct Case {
        const char* what;
        QZ_U32 result;
    };
    // The calls run in this order while the array is built; the loop below only compares the
    // results. Decoder slot 2 is opened with the fallback flag at 1, so the refusal does not
    // depend on that flag.
    const Case cases[] = {
        {"decoder open 2", QZ_DEMO_SCRIPT_AUDIO_Open(2, 0, 0, 1)},
        {"decoder get 2", QZ_DEMO_SCRIPT_AUDIO_GetHandle(2, 0)},
        {"decoder start 2", QZ_DEMO_SCRIPT_AUDIO_Start(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 2, 2)},
        {"decoder close 7", QZ_DEMO_SCRIPT_AUDIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 7)},
        {"output open 11", QZ_DEMO_SCRIPT_AOUT_Open(11, 0, 1)},
        {"output dup 11", QZ_DEMO_SCRIPT_AOUT_DupHandle(11, 1)},
        {"output volume 11", QZ_DEMO_SCRIPT_AOUT_SetVolume(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 11, 11, 5)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 0u) << c.what;
    // A result of 0 alone could also be a refusal by the library. The empty trace shows that the
    // call was never made.
    EXPECT_TRUE(calls(dev_, "QZ_AUDIO_Open").empty());
    EXPECT_TRUE(calls(dev_, "QZ_AOUT_Open").empty());
    EXPECT_TRUE(calls(dev_, "QZ_AOUT_SetVolume").empty());
    QZ_HANDLE h = 0;
    // An index outside the table fails, yet the out parameter is still set to the invalid handle.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(2, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, &h), 0u);
    EXPECT_EQ(h, kNone);
}

// An empty slot inside the table is not a failure: the accessor prints an error but answers 1. A
// caller has to look at the handle, not just at the result.
TEST_F(AudioConsole, AccessorOnAnEmptySlotHandsOutTheInvalidHandle) {
    QZ_HANDLE h = 0;
    capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(1, E_QZ_DEMO_SCRIPT_HANDLE_DUP, &h), 1u);
    std::string out = captured_stdout();
    EXPECT_EQ(h, kNone);
    EXPECT_NE(out.find("[QZ DEMO ERR ]: QZ_DEMO_SCRIPT_AUDIO_GetHandleEx"), std::string::npos) << out;
    EXPECT_NE(out.find("qz_demo_audio[QZ DEMO ERR END]"), std::string::npos) << out;
    // The open fills slot 1 of the table of opened handles. The lookup above asked for slot 1 of
    // the duplicates, which is a different table.
    ASSERT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(1, E_QZ_DEMO_AUDIO_INPUT_DTV, 0, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(1, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, &h), 1u);
    EXPECT_EQ(h, _hAudioOpen[1]);
}

TEST_F(AudioConsole, InputSourcesChooseThePlayerKindAndInput) {
    struct Case {
        QZ_U32 source;
        const char* record;
    };
    // The expected text is the parameter record as the trace prints it. Source 8, for example,
    // must reach the library as player 3 with input 4.
    const Case cases[] = {{8, "{path 0, player 3, input 4}"}, {9, "{path 0, player 0, input 3}"},
                          {3, "{path 0, player 5, input 0}"}};
    for (const Case& c : cases) {
        // A slot still filled from the round before would only be counted, and no new record would
        // be traced.
        QZ_DEMO_SCRIPT_AUDIO_VariableInit();
        ASSERT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(0, c.source, 0, 0), 1u) << c.source;
        EXPECT_NE(calls(dev_, "QZ_AUDIO_Open").back().find(c.record), std::string::npos) << c.source;
        // Takes the count from 1 to 0 and so frees the decoder in the library. Otherwise the next
        // round's open, made without the fallback, would be refused.
        QZ_DEMO_SCRIPT_AUDIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0);
    }
    EXPECT_EQ(QZ_DEMO_SCRIPT_AUDIO_Open(0, 10, 0, 0), 0u);

    // HDMI at index 1 resolves to the external input of HDMI port 1; digital TV to none.
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    QZ_U32 slot = QzExtinTransIdx(2, 1);
    ASSERT_NE(slot, QZ_DEMO_EXTIN_NO_SLOT);
    // A made-up number written straight into the table: the lookup hands out what the slot holds,
    // so no real input has to be opened.
    _hEXTINOpen[slot] = 0x1234;
    QZ_U32 type = E_QZ_DEMO_AUDIO_INPUT_HDMI, index = 1;
    QZ_HANDLE in = 0;
    EXPECT_EQ(_QZ_DEMO_SCRIPT_AUDIO_GetExinHandle(&type, &index, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, &in), 1u);
    EXPECT_EQ(in, 0x1234u);
    type = E_QZ_DEMO_AUDIO_INPUT_DTV;
    // Having no external input is a valid answer for digital TV: the result is 1 and the handle is
    // overwritten with the invalid one.
    EXPECT_EQ(_QZ_DEMO_SCRIPT_AUDIO_GetExinHandle(&type, &index, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, &in), 1u);
    EXPECT_EQ(in, kNone);
    type = E_QZ_DEMO_AUDIO_INPUT_ATV;
    QZ_DEMO_SCRIPT_AFE_VariableInit();
    _hAFEGet[0] = 0x4321;
    // Analogue TV is looked up in the front end's table, and the handle kind picks the table of
    // got handles. The handle found is that of slot 0, though `index` was set to 1 above.
    EXPECT_EQ(_QZ_DEMO_SCRIPT_AUDIO_GetExinHandle(&type, &index, E_QZ_DEMO_SCRIPT_HANDLE_GET, &in), 1u);
    EXPECT_EQ(in, 0x4321u);
    type = 10;
    in = 7;
    // An unknown source fails and leaves the out parameter alone, so the 7 survives. Compare
    // digital TV, which succeeds and writes the invalid handle.
    EXPECT_EQ(_QZ_DEMO_SCRIPT_AUDIO_GetExinHandle(&type, &index, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, &in), 0u);
    EXPECT_EQ(in, 7u);
    // Removes the made-up numbers, which no library call gave out, before other code can take them
    // for real handles.
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    QZ_DEMO_SCRIPT_AFE_VariableInit();
}

TEST_F(AudioConsole, OutputOpenOnPath3AndTheArcRecord) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_AOUT_Open(3, 0, 1), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AOUT_SetHdmiArcCapability(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3, 2, 1, 2, 3, 4), 1u);
    QZ_AOUT_HdmiArcCapability_t arc{};
    arc.u32CodecType = 2;  // the capability is read per codec
    ASSERT_EQ(QZ_AOUT_GetAttr(_hAoutOpen[3], E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY, &arc), QZ_OK);
    // Compared as raw bytes, so the layout is fixed as well as the values: the codec, 2, lies at
    // bytes 4 to 7 with its low byte first, and the four last arguments at bytes 8 to 11.
    const QZ_U8 want[12] = {3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(&arc, want, sizeof want), 0);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AOUT_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3), 1u);
}

// ---------------------------------------------------------------- output settings

class AoutSettings : public ::testing::Test {
protected:
    // One output is reached in two ways: the demo flows use `_hAoutEnv`, the console functions use
    // slot 0. What one way sets can thus be read back through the other.
    void SetUp() override {
        QZ_U16 path = QZ_AOUT_PATH_ENV;
        ASSERT_EQ(QZ_DEMO_AOUT_InstallEnv(&path, 0, 0), 1u);
        QZ_DEMO_SCRIPT_AOUT_VariableInit();
        _hAoutOpen[0] = _hAoutEnv;  // the console reaches the installed output in slot 0
    }
    void TearDown() override {
        // The slot only borrowed the handle. It is emptied before the output goes, so that the
        // table does not keep a handle to an uninstalled output.
        _hAoutOpen[0] = kNone;
        QZ_DEMO_AOUT_UninstallEnv();
    }
    QZ_AOUT_BSEParam_t effects(QZ_U32 attr) {
        QZ_AOUT_BSEParam_t r;
        // The fill makes a byte that the library leaves unwritten visible: it stays 0xAA and turns
        // up in `nonzero_bytes()`, where a zeroed record would hide it.
        std::memset(&r, 0xAA, sizeof r);
        EXPECT_EQ(QZ_AOUT_GetAttr(_hAoutEnv, attr, &r), QZ_OK);
        return r;
    }
    qztest::TempDevice dev_;
};

std::vector<int> nonzero_bytes(const QZ_AOUT_BSEParam_t& r) {
    // Collects the offsets, from 0 to 107, of the bytes that are not zero. Comparing the whole
    // list also catches a value written to a place where none belongs.
    std::vector<int> out;
    auto p = reinterpret_cast<const QZ_U8*>(&r);
    for (int i = 0; i < 108; ++i)
        if (p[i]) out.push_back(i);
    return out;
}

TEST_F(AoutSettings, EffectRecordsAsSentAndReadBack) {
    ASSERT_EQ(QZ_DEMO_AOUT_SetGEQ(1, 2, 3, 4, 5), 1u);
    auto geq = effects(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_EQ);
    // Byte 28 is the number of bands, 5. The 16-bit gains start at 30, and values this small fill
    // only the low byte, hence the even offsets up to 38, where the fifth gain lies.
    EXPECT_EQ(nonzero_bytes(geq), (std::vector<int>{1, 28, 30, 32, 34, 36, 38}));
    EXPECT_EQ(geq.u8GeqBands, 5);
    EXPECT_EQ(geq.u16Geq[4], 5);

    QZ_U16 bands[24];
    // Eight bands of three values. Each value tells its own index, so a shifted or swapped one is
    // noticed: band 2 must hold 106 to 108, starting at byte 52.
    for (int i = 0; i < 24; ++i) bands[i] = static_cast<QZ_U16>(100 + i);
    EXPECT_EQ(QZ_DEMO_AOUT_SetPEQ(nullptr), 0u);
    ASSERT_EQ(QZ_DEMO_AOUT_SetPEQ(bands), 1u);
    auto peq = effects(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PEQ);
    auto raw = reinterpret_cast<const QZ_U8*>(&peq);
    EXPECT_EQ(raw[2], 1);
    EXPECT_EQ(raw[29], 8);
    for (int i = 0; i < 8; ++i) {  // centre frequency, gain, Q at 40 + 6i
        QZ_U16 v[3];
        std::memcpy(v, raw + 40 + 6 * i, 6);
        EXPECT_EQ(v[0], 100 + 3 * i);
        EXPECT_EQ(v[2], 102 + 3 * i);
    }
    EXPECT_EQ(effects(17).u16Geq[0], 1);  // the equaliser kept its own values

    // The high-pass filter's byte 10 switches the filter, not the echo.
    ASSERT_EQ(QZ_DEMO_AOUT_EnableHPF(1), 1u);
    EXPECT_EQ(effects(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_HPF).u8Enable[10], 1);
    EXPECT_EQ(effects(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_ECHO).u8Enable[10], 0);
    ASSERT_EQ(QZ_DEMO_AOUT_SetEcho(9), 1u);
    EXPECT_EQ(effects(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_ECHO).u16Echo, 9);

    // The console variant sends its enable argument: 0 with the value set.
    ASSERT_EQ(QZ_DEMO_SCRIPT_AOUT_SetPrescale(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, 77, 0), 1u);
    auto pre = effects(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE);
    EXPECT_EQ(pre.u8Enable[0], 0);
    EXPECT_EQ(pre.u16Prescale, 77);
    // The console reads the record into its global `_pGBSEParam`. The record also carries the
    // third equaliser gain, 3, set at the top of this test, so a read for one effect returns
    // values of others.
    ASSERT_EQ(QZ_DEMO_SCRIPT_AOUT_GetAttr(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, 16), 1u);
    EXPECT_EQ(_pGBSEParam->u16Prescale, 77);
    EXPECT_EQ(_pGBSEParam->u16Geq[2], 3);
}

TEST_F(AoutSettings, RangesAreCheckedBeforeTheCall) {
    // The single number is the left share and the right gets the rest of 100: 30 gives 30 and 70.
    // That is why 101 is refused below.
    ASSERT_EQ(QZ_DEMO_AOUT_SetBalance(30), 1u);
    QZ_U8 l = 0, r = 0;
    ASSERT_EQ(QZ_AOUT_GetBalance(_hAoutEnv, &l, &r), QZ_OK);
    EXPECT_EQ(l, 30);
    EXPECT_EQ(r, 70);
    struct Case {
        const char* what;
        QZ_U32 got, want;
    };
    // The order matters, since the calls run as the array is built: the accepted delay of 250
    // comes before the refused 251, and digital path 11 before the refused path and mode.
    const Case cases[] = {
        {"balance 101", QZ_DEMO_AOUT_SetBalance(101), 0},
        {"speaker delay 250", QZ_DEMO_AOUT_SetSpeakerDelay(250), 1},
        {"speaker delay 251", QZ_DEMO_AOUT_SetSpeakerDelay(251), 0},
        {"S/PDIF delay 251", QZ_DEMO_AOUT_SetSPDIFDelay(251), 0},
        {"digital path 11", QZ_DEMO_AOUT_DIGITAL_SetMode(11, 1), 1},
        {"digital path 12", QZ_DEMO_AOUT_DIGITAL_SetMode(12, 1), 0},
        {"digital mode 2", QZ_DEMO_AOUT_DIGITAL_SetMode(3, 2), 0},
        {"karaoke path 3", QZ_DEMO_AOUT_SetKTVMute(3, 1), 0},
        {"capture 3", QZ_DEMO_AOUT_SetCaptureVolume(3, 1), 0},
        {"amplifier 0", QZ_DEMO_AOUT_SetAMPMute(0, 1), 0},
        {"mute path 13", QZ_DEMO_AOUT_Mute(0, 13, 1), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    QZ_U32 ms = 0;
    // Still 250, so the refused 251 did not replace the stored delay.
    ASSERT_EQ(QZ_AOUT_GetDelay(_hAoutEnv, E_QZ_AOUT_DELAY_SPEAKER, &ms), QZ_OK);
    EXPECT_EQ(ms, 250u);
    QZ_U32 mode = 0;
    ASSERT_EQ(QZ_AOUT_GetDigitalMode(_hAoutEnv, 11, &mode), QZ_OK);
    EXPECT_EQ(mode, 1u);
}

TEST_F(AoutSettings, KaraokePathsNameTheirAttributes) {
    // Mute: PCM, microphone, MP3 are 9, 7, 8; volume 12, 10, 11.
    const QZ_U32 mute_attr[3] = {9, 7, 8}, vol_attr[3] = {12, 10, 11};
    // The volumes differ by path (40, 41, 42), so a value that lands in another path's attribute
    // does not pass for the right one.
    for (QZ_U8 p = 0; p < 3; ++p) {
        ASSERT_EQ(QZ_DEMO_AOUT_SetKTVMute(p, 1), 1u);
        ASSERT_EQ(QZ_DEMO_AOUT_SetKTVVolume(p, static_cast<QZ_U8>(40 + p)), 1u);
        QZ_U32 m = 0, v = 0;
        ASSERT_EQ(QZ_AOUT_GetAttr(_hAoutEnv, mute_attr[p], &m), QZ_OK);
        ASSERT_EQ(QZ_AOUT_GetAttr(_hAoutEnv, vol_attr[p], &v), QZ_OK);
        EXPECT_EQ(m, 1u) << int(p);
        EXPECT_EQ(v, 40u + p) << int(p);
    }
    // Read back through the console into its variables, 32 bits each.
    _u8AudDemoDbgLevel = 3;
    capture_stdout();
    // Attribute 10 is the microphone volume, which the loop set to 41 in its round for path 1.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AOUT_GetAttr(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, 10), 1u);
    std::string out = captured_stdout();
    _u8AudDemoDbgLevel = 1;
    EXPECT_EQ(_u32KTVMICINVolume, 41u);
    EXPECT_NE(out.find("KTVMICINVolume   :41"), std::string::npos) << out;
}

TEST_F(AoutSettings, WithoutAnInstalledOutputEveryFlowRefuses) {
    QZ_HANDLE saved = _hAoutEnv;
    _hAoutEnv = kNone;
    capture_stdout();
    EXPECT_EQ(QZ_DEMO_AOUT_SetBalance(30), 0u);
    EXPECT_EQ(QZ_DEMO_AOUT_HDMI_GetMode(), 0u);
    std::string out = captured_stdout();
    // Put back before the check, because TearDown uninstalls the output through this handle.
    _hAoutEnv = saved;
    EXPECT_EQ(qztest::count(out, "Install Aout first"), 2u);
}

// ---------------------------------------------------------------- AD and debug

class AudioAd : public ::testing::Test {
protected:
    // Installs a whole environment, output included, for the audio description (AD) to join. The
    // trace is on first, so the calls of the installation are recorded too.
    void SetUp() override {
        dev_.enable_trace();
        ASSERT_EQ(QZ_ModuleTest_AUDIO_InstallEnv("DTV", "DVBC", "786000", "64", "6875"), 1u);
    }
    void TearDown() override { QZ_ModuleTest_AUDIO_UninstallEnv("DTV"); }
    qztest::TempDevice dev_;
};

TEST_F(AudioAd, StreamType2StartsCodec50AndTheAdDecoderCountsFrames) {
    ASSERT_EQ(QZ_DEMO_AUDIO_AD_Start(822, 2), 1u);
    EXPECT_NE(calls(dev_, "QZ_AUDIO_Start").back().find(", 50)"), std::string::npos);
    QZ_U32 frames = 0;
    // The count grows while the decoder runs, so it is polled. `frames` keeps the last value read,
    // which the check after the wait then reports if it stayed below 3.
    qztest::wait_until([&] {
        return QZ_AUDIO_GetAttr(_hAudAd, E_QZ_AUDIO_ATTR_FRAME_COUNT, &frames) == QZ_OK && frames >= 3;
    });
    EXPECT_GE(frames, 3u);
    QZ_U32 codec = 0;
    ASSERT_EQ(QZ_AUDIO_GetAttr(_hAudAd, E_QZ_AUDIO_ATTR_CODEC_TYPE, &codec), QZ_OK);
    EXPECT_EQ(codec, 50u);
    // The output installed by the environment is not the AD's to close.
    QZ_HANDLE out = _hAoutEnv;
    ASSERT_EQ(QZ_DEMO_AUDIO_AD_Stop(), 1u);
    EXPECT_EQ(_hAoutEnv, out);
    EXPECT_TRUE(calls(dev_, "QZ_AOUT_Close").empty());
    EXPECT_EQ(QZ_DEMO_AUDIO_AD_Stop(), 0u);  // no AD decoder any more
}

// The counterpart of the test above: the stop closes the output only if the AD start opened it.
TEST_F(AudioAd, AnOutputTheAdStartOpenedGoesWithItsStop) {
    // Empties `_hAoutEnv`, so the AD start finds no output to share and has to open one.
    ASSERT_EQ(QZ_DEMO_AOUT_UninstallEnv(), 1u);
    QZ_AOUT_InitParams_t init{8, {0, 0, 0}};
    ASSERT_EQ(QZ_AOUT_Init(&init), QZ_OK);
    ASSERT_EQ(QZ_DEMO_AUDIO_AD_Start(822, 3), 1u);  // codec 0
    EXPECT_NE(calls(dev_, "QZ_AUDIO_Start").back().find(", 0)"), std::string::npos);
    ASSERT_NE(_hAoutEnv, kNone);
    QZ_U32 adv = 0;
    ASSERT_EQ(QZ_AOUT_GetAttr(_hAoutEnv, E_QZ_AOUT_ATTR_AD_VOLUME, &adv), QZ_OK);
    EXPECT_EQ(adv, 50u);
    QZ_U16 path = 11;
    EXPECT_EQ(QZ_DEMO_AOUT_InstallEnv(&path, 0, 0), 0u);  // taken by the AD
    ASSERT_EQ(QZ_DEMO_AUDIO_AD_Stop(), 1u);
    EXPECT_EQ(_hAoutEnv, kNone);
    // The same call that was refused while the AD ran now succeeds, which shows that the stop gave
    // up the output itself and did not just clear the variable.
    EXPECT_EQ(QZ_DEMO_AOUT_InstallEnv(&path, 0, 0), 1u);
    QZ_AOUT_DeInit();
}

TEST_F(AudioAd, DumpSelectorsAndDebugModules) {
    const QZ_U32 given[] = {1, 2, 3, 4, 7};
    for (QZ_U32 g : given) ASSERT_EQ(QZ_DEMO_AUDIO_DumpAudioInfo(g), 1u);
    std::vector<std::string> sent;
    for (const std::string& c : calls(dev_, "QZ_AUDIO_SetDebug")) sent.push_back(c.substr(0, c.find(')') + 1));
    // The selector is translated, not passed on: 1 and 2 stay as they are, 3 becomes 4, 4 becomes
    // 7, and 7 becomes 0.
    EXPECT_EQ(sent, (std::vector<std::string>{"QZ_AUDIO_SetDebug(1, 1)", "QZ_AUDIO_SetDebug(1, 2)",
                                              "QZ_AUDIO_SetDebug(1, 4)", "QZ_AUDIO_SetDebug(1, 7)",
                                              "QZ_AUDIO_SetDebug(1, 0)"}));
    // Answers 1 although nothing was done. The trace therefore has to prove it, with the count
    // still at the five calls made above.
    EXPECT_EQ(QZ_DEMO_AUDIO_SetDebugLevel(2, 3), 1u);  // no such module: nothing called
    EXPECT_EQ(calls(dev_, "QZ_AUDIO_SetDebug").size(), 5u);
    EXPECT_TRUE(calls(dev_, "QZ_AOUT_SetDebug").empty());
}

TEST(AudioAutoTest, RegistersAndUnregistersEachEventFlag) {
    qztest::TempDevice dev;
    dev.enable_trace();
    EXPECT_EQ(Auto_Test_Audio_main(), 0);
    std::vector<std::string> reg, unreg;
    for (const std::string& l : dev.trace_lines()) {
        // Skips the comma and the space and takes three characters, "0x1" for example, which is
        // enough for flags of one hexadecimal digit.
        if (l.find("QZ_AUDIO_RegisterCallback(") != std::string::npos) reg.push_back(l.substr(l.find(", 0x") + 2, 3));
        if (l.find("QZ_AUDIO_UnRegisterCallback(") != std::string::npos) unreg.push_back(l.substr(l.find(", 0x") + 2, 3));
    }
    EXPECT_EQ(reg, (std::vector<std::string>{"0x1", "0x2", "0x4"}));
    EXPECT_EQ(unreg, (std::vector<std::string>{"0x1", "0x2", "0x4"}));
}

// ---------------------------------------------------------------- menu

// Runs the menu with `input` on its standard input; returns what it printed.
std::string run_menu(const std::string& input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // The whole input is written before anyone reads it, so it has to fit into the pipe's buffer;
    // a longer one would block here for good.
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the write end closed, the menu meets the end of input after the last line. Left open,
    // it would make the menu wait for more.
    close(fds[1]);
    // Keeps the real standard input, which is put back once the menu has returned; later tests
    // would otherwise read from the used-up pipe.
    int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    capture_stdout();
    DEMO_AUDIO_main(0, nullptr);
    std::string out = captured_stdout();
    dup2(saved, 0);
    close(saved);
    return out;
}

TEST(AudioMenu, RunsItsWordsAndEndsWithItsInput) {
    qztest::TempDevice dev;
    dev.enable_trace();
    std::string out = run_menu(
        "AudioInstallEnv DTV DVBC 786000 64 6875\nAudioStart 0 852 2\nAudioStop 0\n"
        "a b c d e f g h i j k l\nAudioUninstallEnv DTV\n");
    // Twelve words were given and ten are echoed: a line is split into ten words at most, and k
    // and l are dropped.
    EXPECT_NE(out.find("<a><b><c><d><e><f><g><h><i><j>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[QZ_DEMO_AUDIO_Start]auto test pass"), std::string::npos) << out;
    // The environment vector keeps its own copy of the words.
    EXPECT_STREQ(_asEnv[0], "DTV");
    // Checked after further lines have been read, so a vector that merely pointed into the line
    // buffer would show other text by now.
    EXPECT_STREQ(_asEnv[2], "786000");
    EXPECT_NE(out.find("[QZ_ModuleTest_AUDIO_UninstallEnv]auto test pass"), std::string::npos) << out;
}

TEST(AudioMenu, BadAnswersAndLongLinesGiveALineAndNoHang) {
    qztest::TempDevice dev;
    std::string long_line(300, 'x');
    // "abc" answers the path question of TestDtv, and the x's are a menu line of their own. TestAd
    // comes last, so that nothing is left to answer its question.
    std::string out = run_menu("TestDtv\nabc\n" + long_line + "\nTestAd\n");
    EXPECT_NE(out.find("please enter audio path "), std::string::npos);
    EXPECT_NE(out.find("not a number: abc"), std::string::npos) << out;
    // An answer that is not a number ends the command before the test starts; it is not taken as
    // path 0.
    EXPECT_EQ(out.find("audio test dtv begin"), std::string::npos);
    // A line over 255 bytes is read as two lines; the AD test then meets the end of input.
    EXPECT_NE(out.find("<" + std::string(255, 'x') + ">"), std::string::npos);
    EXPECT_NE(out.find("no answer"), std::string::npos) << out;
}

}  // namespace
