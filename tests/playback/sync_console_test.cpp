// The sync console against the sync model: slot refusals, counted duplicates and closes, the
// mode record each mode sends, and the 64-bit STC made of two words.
#include <gtest/gtest.h>

#include <string>

#include "audio/qz_demo_audio_script.h"
#include "capture.h"
#include "playback/qz_demo_sync_script.h"
#include "console_run.h"
#include "qztest.h"

namespace {

// Counts trace lines that contain the text, from the start of the test, so totals add up across
// its steps. The opening bracket in a search text ends the function name, and a tail such as ") =
// 0" also pins the result.
size_t count_calls(const qztest::TempDevice& dev, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(text) != std::string::npos;
    return n;
}

constexpr auto OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
constexpr auto GET = E_QZ_DEMO_SCRIPT_HANDLE_GET;
constexpr auto DUP = E_QZ_DEMO_SCRIPT_HANDLE_DUP;
constexpr auto ARG = E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG;

// The console keeps its handles and counters in global tables that outlive a test, so they are
// reset on both sides, while the device and its trace are new for each test.
class SyncConsole : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_DMX_VariableInit();  // the path map, as at console start
        QZ_DEMO_SCRIPT_SYNC_VariableInit();
        // At this level a refusal prints its error block, which the tests below search for or
        // count.
        _u8SyncDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
        ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_Init(), 1u);
    }
    void TearDown() override {
        // Closes through the library and not the console, whose Close merely lowers the count
        // while several duplicates are outstanding.
        for (QZ_U32 i = 0; i < QZ_DEMO_SYNC_SLOTS; ++i) {
            if (_hSYNCDup[i] != QZ_INVALID_HANDLE) QZ_SYNC_Close(_hSYNCDup[i]);
            if (_hSYNCOpen[i] != QZ_INVALID_HANDLE) QZ_SYNC_Close(_hSYNCOpen[i]);
        }
        QZ_DEMO_SCRIPT_SYNC_VariableInit();
        // Repeats until the module refuses, so the next test starts uninitialised however many
        // inits this one made.
        while (QZ_SYNC_DeInit() == QZ_OK) {
        }
    }
    qztest::TempDevice dev_;
};

TEST_F(SyncConsole, SlotTwoIsRefusedBeforeAnyCall) {
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Open(2), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(2, OPEN), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_GetHandle(2), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_DupHandle(2, OPEN, 1), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Start(2, OPEN, ARG), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_SetStc(2, OPEN, 1, 2, ARG), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_GetStc(2, OPEN), 0u);
    std::string out = qztest::captured_stdout();
    // One error block for each of the seven refused calls above.
    EXPECT_EQ(qztest::count(out, "qz_demo_sync[QZ DEMO ERR END]"), 7u) << out;
    EXPECT_EQ(count_calls(dev_, "QZ_SYNC_Open("), 0u);
    EXPECT_EQ(count_calls(dev_, "QZ_SYNC_Start("), 0u);
}

TEST_F(SyncConsole, DuplicatesCountAndOnlyTheLastCloseCalls) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_Open(0), 1u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_DupHandle(0, OPEN, 1), 1u);
    EXPECT_EQ(count_calls(dev_, "QZ_SYNC_DupHandle("), 1u);
    EXPECT_EQ(_hSYNCDupCnt[0], 3u);
    // Kept to show that the handle stays the same while the count falls from 3 to 1; the third
    // close brings it to 0, closes the handle and clears the slot.
    const QZ_HANDLE dup = _hSYNCDup[0];
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(0, DUP), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(0, DUP), 1u);
    EXPECT_EQ(count_calls(dev_, "QZ_SYNC_Close("), 0u);
    EXPECT_EQ(_hSYNCDup[0], dup);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(0, DUP), 1u);
    EXPECT_EQ(count_calls(dev_, "QZ_SYNC_Close("), 1u);
    EXPECT_EQ(_hSYNCDup[0], QZ_INVALID_HANDLE);

    // Nothing fills the got table: GetHandle only counts, and a close of it finds no handle.
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_GetHandle(1), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(1, GET), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(1, OPEN), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("Not Support[QZ DEMO ERR END]"), std::string::npos) << out;
    EXPECT_EQ(_hSYNCGetCnt[1], 1u);
    // The opened handle of slot 0 is apart from its duplicate: it outlives the duplicate's last
    // close and needs a close of its own.
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(0, OPEN), 1u);
    EXPECT_EQ(_hSYNCOpen[0], QZ_INVALID_HANDLE);
}

TEST_F(SyncConsole, ModeRecordsAndTheClock) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_Open(0), 1u);
    // Mode 0 sends an all-zero record; mode 1 the path value, no handle and the PID, and asks
    // for no decoder handle.
    ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_SetMode(0, OPEN, E_QZ_SYNC_MODE_FREERUN, E_QZ_DEMO_SCRIPTS_DMX_PATH_0, 0x100, 0, OPEN, 0,
                                          OPEN, ARG),
              1u);
    // The PID 0x100 passed above does not reach the record: free run ignores the path and PID
    // arguments.
    EXPECT_EQ(count_calls(dev_, ", 0, {0x0, 0x0, 0x0, 0x0}) = 0"), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_SetMode(0, OPEN, E_QZ_SYNC_MODE_PCR_MASTER, static_cast<QZ_DEMO_SCRIPTS_DMX_Path_e>(24),
                                          0x336, 0, OPEN, 0, OPEN, ARG),
              1u);
    // Path 24 is 0x18, seen in the low byte of 0x11018. The second field is the invalid handle,
    // since the PCR and not a decoder drives the clock.
    EXPECT_EQ(count_calls(dev_, ", 1, {0x11018, 0xffffffff, 0x336, 0x0}) = 0"), 1u);
    EXPECT_EQ(count_calls(dev_, "QZ_AUDIO_"), 0u);
    EXPECT_EQ(count_calls(dev_, "QZ_VIDEO_"), 0u);

    // Mode 3 needs an audio handle: an empty audio slot fails before SetMode.
    QZ_DEMO_SCRIPT_AUDIO_VariableInit();
    // Captures the error block, which names the failed call as it stands in the source; the text
    // expected below therefore has to follow any change to that call.
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_SetMode(0, OPEN, E_QZ_SYNC_MODE_AUDIO_MASTER, E_QZ_DEMO_SCRIPTS_DMX_PATH_0, 0, 0, OPEN, 0,
                                          OPEN, ARG),
              0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(u32AudioPath, eAudioHandleType, &hAudio) return FALSE"),
              std::string::npos)
        << out;
    // Still the two calls of modes 0 and 1, so the failed mode 3 sent nothing.
    EXPECT_EQ(count_calls(dev_, "QZ_SYNC_SetMode("), 2u);

    ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_Start(0, OPEN, ARG), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_SYNC_SetStc(0, OPEN, 1, 2, ARG), 1u);
    EXPECT_EQ(count_calls(dev_, "QZ_SYNC_SetStc(") , 1u);
    // The high word is shifted by 32 bits: 1 * 4294967296 + 2 = 4294967298. Swapped words would
    // give 8589934593.
    EXPECT_EQ(count_calls(dev_, ", 4294967298) = 0"), 1u) << "high word 1, low word 2";
    // The clock value is looked for in the printed output, so the level is raised from errors to
    // information first.
    _u8SyncDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_GetStc(0, OPEN), 1u);
    out = qztest::captured_stdout();
    // The STC was set to 0x100000002. Matching just its leading digits leaves room for the started
    // clock to have moved on.
    EXPECT_NE(out.find("u64Stc:0x1000"), std::string::npos) << out;
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Stop(0, OPEN, ARG), 1u);
}

TEST_F(SyncConsole, LevelZeroSilencesEveryBlockAndDemoLevelAlwaysEnds) {
    _u8SyncDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_NONE;
    qztest::capture_stdout();
    // Slot 3 is out of range and slot 0 was never opened, so both calls fail; at this level the
    // return value is the one sign of it.
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Open(3), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_Close(0, OPEN), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(out, "");
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYNC_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_NONE), 1u);
    out = qztest::captured_stdout();
    // The closing line appears even though the level being set is the silent one.
    EXPECT_EQ(out, "[QZ DEMO PASS END]\n");
}

}  // namespace
