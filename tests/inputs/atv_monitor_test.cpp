// The front-end console's signal monitor over a signal that comes and goes, and the module's
// two entries with the operator's answers on standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture.h"
#include "display/qz_demo_display_script.h"
#include "dtv/qz_demo_tuner.h"
#include "inputs/qz_demo_afe.h"
#include "console_run.h"
#include "qztest.h"

namespace {

using nlohmann::json;

// Describes one analog channel whose signal follows `timeline`. The carrier, 136250, is the same
// number the tests below tune to or type in, so they must change together.
json board(const json& timeline) {
    return json{{"atv",
                 {{"vif_lock_ms", 40},
                  {"vd_lock_ms", 40},
                  {"detect_ms", 60},
                  {"audio_detect_ms", 20},
                  {"channels", json::array({{{"carrier_khz", 136250}, {"video", 2}, {"audio", 0}, {"timeline", timeline}}})}}}};
}

TEST(AfeMonitor, FollowsTheSignalNoneLockedNoneAndRefusesASecondThread) {
    // The signal is absent until 700 ms, present for 1100 ms, then absent again. The present span
    // has to stay well above the lock and detection times of 20 to 60 ms plus the monitor's
    // polling, or the lock could be missed.
    qztest::TempDevice dev(board(json::array({{{"at_ms", 0}, {"signal", false}},
                                              {{"at_ms", 700}, {"signal", true}},
                                              {{"at_ms", 1800}, {"signal", false}}})));
    ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
    QZ_DEMO_SCRIPT_AFE_VariableInit();
    QZ_DEMO_SCRIPT_DISPLAY_VariableInit();
    _hAFEOpen[0] = _hAtvAfeHandle;  // the monitor's detection runs on the opened table
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetDisplayHandle(0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle(0, 0, E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_INFO);
    QZ_TUNER_TuneParams_t p{};
    p.stAtv.u32Frequency = 136250;
    p.stAtv.eAtvTunerMode = E_QZ_TUNER_MODE_PAL;
    std::string out;
    {
        // The text has to be read while the monitor thread is still running and printing, hence a
        // pipe that can be waited on.
        qztest::StdoutPipe pipe;
        ASSERT_EQ(QZ_TUNER_Tune(_hAtvTunerHandle, &p, 0), QZ_OK);
        EXPECT_EQ(
            QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, 0, E_QZ_DEMO_SCRIPT_HANDLE_GET),
            1u);
        // Repeats the arguments of the call that has just succeeded, so the thread already running
        // is what turns the result from 1 to 0.
        EXPECT_EQ(
            QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, 0, E_QZ_DEMO_SCRIPT_HANDLE_GET),
            0u)
            << "one record, one thread";
        // Until the monitor has seen the loss at 1.8 s, however late its polls ran.
        EXPECT_TRUE(pipe.wait_count("eLastAFESignalStatus = 0, eCurrentAFESignalStatus = 2 rovalk", 1)) << pipe.text();
        EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread(), 1u);
        EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread(), 1u);
        // Both deletes return 1, so this text is what tells the second from the first. Waiting for
        // it also makes sure the output before it has arrived when the text is copied.
        EXPECT_TRUE(pipe.wait_count("Signel Moniter Thread Not Found", 1));
        out = pipe.text();
    }
    QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_ERR);
    size_t locked = out.find("eCurrentAFESignalStatus = 0 rovalk");
    ASSERT_NE(locked, std::string::npos) << out;
    // Starting at `locked` makes the order count: an unmute printed before the lock does not
    // satisfy the check.
    size_t shown = out.find("QZ_DEMO_DISPLAY_DisableMute", locked);
    EXPECT_NE(shown, std::string::npos) << "the window is shown once locked";
    size_t lost = out.find("eLastAFESignalStatus = 0, eCurrentAFESignalStatus = 2 rovalk", locked);
    EXPECT_NE(lost, std::string::npos) << out;
    // When the loss was not found, `lost` is npos and a search from there finds nothing, so this
    // check fails as well instead of matching an earlier unlock.
    EXPECT_NE(out.find("unlock rovalk", lost), std::string::npos);
    EXPECT_NE(out.find("Signel Moniter Thread Already Running"), std::string::npos);
    EXPECT_NE(out.find("Delete Signel Moniter Thread Done"), std::string::npos);
    EXPECT_NE(out.find("Signel Moniter Thread Not Found"), std::string::npos) << "the second delete";
    // Takes back the handle lent to the script's table above, before the environment that owns it
    // goes down.
    _hAFEOpen[0] = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
}

TEST(AtvEntries, AutoTestAndTheDemoWithItsAnswers) {
    qztest::TempDevice dev(board(json::array()));
    qztest::capture_stdout();
    EXPECT_EQ(Auto_Test_Afe_main(), 1);
    {
        qztest::StdinText a("136250\n8\n11\n-1\n");  // the frequency, then menu items
        EXPECT_EQ(DEMO_AFE_main(), 0);
    }
    std::string out = qztest::captured_stdout();
    // The capture spans both entries, so their pass lines are counted together.
    EXPECT_EQ(qztest::count(out, "[QZ_ModuleTest_ATV_UninstallEnv]auto test pass"), 2u) << out;
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_NE(out.find("The signal status is: "), std::string::npos) << "item 8";
    EXPECT_EQ(qztest::count(out, "which item do you want test:"), 3u) << "item 11 shows the menu again";
    // The menu ends with 0 at the end of input rather than redrawing for ever.
    ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
    // The menu is called directly here, without the entry that asks for the frequency, so the test
    // installs the environment and tunes the channel itself.
    ASSERT_EQ(QZ_DEMO_ATV_BaseFlow(136250), 1u);
    qztest::capture_stdout();
    {
        qztest::StdinText a("2\n");
        // The single line answers the first prompt with item 2. The next prompt meets the end of
        // input, which prints "no answer" and ends the menu.
        EXPECT_EQ(QZ_DEMO_ATV_AutoTest(), 0u);
    }
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("Get video standard is: 2"), std::string::npos) << out;
    EXPECT_NE(out.find("no answer"), std::string::npos);
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
}

}  // namespace

namespace {

// What a command printed, with its result.
template <class F> std::string printed(F&& f, QZ_U32* result) {
    // Runs `f` with stdout captured. The text is the return value, so the command's own result
    // goes out through `result`, which must not be null.
    qztest::capture_stdout();
    *result = f();
    return qztest::captured_stdout();
}

TEST(AfeSearch, TuneLockOffsetAndRetuneFindExactlyTheCarriers) {
    // The carriers sit 250 kHz above a step of the search below, so tuning to a step locks with an
    // offset to correct. From the next step up the distance is 4750, beyond the 4000 of
    // `capture_khz`, so a carrier is not found twice.
    const uint32_t carriers[] = {200250, 210250, 220250};
    json channels = json::array();
    for (uint32_t c : carriers) channels.push_back({{"carrier_khz", c}, {"video", 2}, {"audio", 0}});
    qztest::TempDevice dev(json{{"atv",
                                 {{"vif_lock_ms", 20},
                                  {"vd_lock_ms", 20},
                                  {"detect_ms", 30},
                                  {"capture_khz", 4000},
                                  {"channels", channels}}}});
    QZ_DEMO_SCRIPT_AFE_VariableInit();
    QZ_DEMO_SCRIPT_TUNER_VariableInit();
    ASSERT_EQ(QZ_DEMO_SCRIPT_TUNER_Init(), 1);
    ASSERT_EQ(QZ_DEMO_SCRIPT_TUNER_Open(0, "PAL", 0), 1);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_AFE_Open(), 1u);
    QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_INFO);
    const auto HT0 = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
    std::vector<uint32_t> found;
    // Seven steps, of which 200000, 210000 and 220000 should lock. The other four are expected to
    // fall through at the lock check.
    for (uint32_t f = 195000; f <= 225000; f += 5000) {
        QZ_U32 r = 0;
        printed([&] { return QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd(0, HT0, 0, f, 1); }, &r);
        ASSERT_EQ(r, 1u) << f;
        std::string lock = printed([&] { return QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC(HT0); }, &r);
        // The lock is read from the printed text, and a step without one is an ordinary part of
        // the search, not a failure.
        if (lock.find("vif and vd are all locked") == std::string::npos) continue;
        std::string off = printed([&] { return QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset(HT0); }, &r);
        size_t at = off.find("afc offset = ");
        ASSERT_NE(at, std::string::npos) << off;
        // 13 is the length of "afc offset = ", so atof starts at the number. At 200000 an offset
        // of 250 gives 200250. A negative offset would also come out right, because the unsigned
        // addition wraps back.
        uint32_t carrier = f + static_cast<uint32_t>(std::lround(std::atof(off.c_str() + at + 13)));
        printed([&] { return QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd(0, HT0, 0, carrier, 1); }, &r);
        // The lock is checked again after the retune, before the offset is read, as in the first
        // pass.
        printed([&] { return QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC(HT0); }, &r);
        off = printed([&] { return QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset(HT0); }, &r);
        EXPECT_NE(off.find("afc offset = 0.000000"), std::string::npos) << "retuned onto the carrier: " << off;
        EXPECT_EQ(off.find("The frequency deviation is too large"), std::string::npos);
        found.push_back(carrier);
    }
    // Comparing whole vectors also fails on a missing carrier, a duplicate or a wrong order.
    EXPECT_EQ(found, std::vector<uint32_t>(std::begin(carriers), std::end(carriers)));
    QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_ERR);
    // The demodulator side is closed before the tuner, the reverse of the order in which they were
    // brought up.
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_Close(HT0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_AFE_DeInit(), 1u);
    QZ_DEMO_SCRIPT_TUNER_Close(0, HT0);
    QZ_DEMO_SCRIPT_TUNER_DeInit();
}

}  // namespace
