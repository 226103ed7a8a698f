// The tuner console commands over their handle tables, the tune record they build, and the
// stand-alone entry's argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture.h"
#include "dtv/qz_demo_tuner.h"
#include "qztest.h"

namespace {

// Runs the console commands against a freshly initialised tuner module with empty handle tables.
// gtest builds the members before SetUp and destroys them after TearDown, so the board settings in
// dev_ are in place from QZ_DEMO_SCRIPT_TUNER_Init until QZ_TUNER_DeInit.
class TunerConsole : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_DEMO_SCRIPT_TUNER_VariableInit();
        _u8TunerDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
        ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Init());
    }
    void TearDown() override {
        // Closes leftovers of a test that stopped at a failed ASSERT. It calls the model directly
        // because the console close only counts down while a slot has been opened more than once.
        // It must come before VariableInit, which resets the tables and would lose the handles.
        for (QZ_HANDLE* t : {_hTUNEROpen, _hTUNERGet, _hTUNERDup})
            for (int i = 0; i < 2; ++i)
                if (t[i] != QZ_INVALID_HANDLE) QZ_TUNER_Close(t[i]);
        QZ_DEMO_SCRIPT_TUNER_VariableInit();
        QZ_TUNER_DeInit();
    }
    qztest::TempDevice dev_{nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 50}})")};
};

TEST_F(TunerConsole, OpensAreCountedAndOnlyTheLastCloseCloses) {
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Open(0, "DVBC", 0));
    // Kept apart from the table, since the last close sets the slot to QZ_INVALID_HANDLE and the
    // old handle is needed to ask the model about it.
    QZ_HANDLE h = _hTUNEROpen[0];
    ASSERT_NE(QZ_INVALID_HANDLE, h);
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Open(0, "DVBC", 0));
    EXPECT_EQ(h, _hTUNEROpen[0]);  // the second open only counts
    EXPECT_EQ(2u, _hTUNEROpenCnt[0]);

    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
    EXPECT_EQ(h, _hTUNEROpen[0]);
    QZ_U32 mode = 0;
    // The query serves as a probe: it succeeds while the model still has the tuner open. The count
    // went 1, 2 and is now back to 1, so the handle must still work.
    EXPECT_EQ(QZ_OK, QZ_TUNER_GetFrontendType(h, &mode));
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hTUNEROpen[0]);
    // With the count at 0 the model itself was closed, so the same handle is refused now.
    EXPECT_NE(QZ_OK, QZ_TUNER_GetFrontendType(h, &mode));
    // Nothing left to release.
    EXPECT_EQ(0, QZ_DEMO_SCRIPT_TUNER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
}

TEST_F(TunerConsole, DuplicatesAndGetsCountOnTheirOwnTables) {
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Open(1, "DVBC", 0));
    // Two duplicates of slot 1 leave one handle in the table and a count of 2, so it takes two
    // closes to empty the slot. The single get needs one.
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_DupHandle(1, 1));
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_DupHandle(1, 1));
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_GetHandle(1, E_QZ_TUNER_MODE_DVBC));
    EXPECT_EQ(2u, _hTUNERDupCnt[1]);
    EXPECT_EQ(1u, _hTUNERGetCnt[1]);
    EXPECT_NE(_hTUNEROpen[1], _hTUNERDup[1]);

    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Close(1, E_QZ_DEMO_SCRIPT_HANDLE_DUP));
    EXPECT_NE(QZ_INVALID_HANDLE, _hTUNERDup[1]);
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Close(1, E_QZ_DEMO_SCRIPT_HANDLE_DUP));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hTUNERDup[1]);
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Close(1, E_QZ_DEMO_SCRIPT_HANDLE_GET));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hTUNERGet[1]);
    // The opened tuner is still held through its own entry.
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_SetPower(1, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG));

    // Slots past the table and a standard outside the list are refused before any call.
    EXPECT_EQ(0, QZ_DEMO_SCRIPT_TUNER_Open(2, "DVBC", 0));
    // Slot 0 is valid and free here, so this refusal can come from the standard alone.
    EXPECT_EQ(0, QZ_DEMO_SCRIPT_TUNER_Open(0, "QPSK", 0));
    EXPECT_EQ(0, QZ_DEMO_SCRIPT_TUNER_DupHandle(7, 1));
    EXPECT_EQ(0, QZ_DEMO_SCRIPT_TUNER_Close(2, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
}

TEST_F(TunerConsole, AnOpenThatFindsNoFreeTunerFallsBackToGettingOne) {
    // Four direct opens use up the model's tuners, which is what makes the console open below
    // fail.
    QZ_HANDLE held[4];
    QZ_TUNER_OpenParams_t op{sizeof(QZ_TUNER_OpenParams_t), 0xFF, 0, E_QZ_TUNER_MODE_DVBC};
    for (auto& h : held) ASSERT_EQ(QZ_OK, QZ_TUNER_Open(&op, &h));
    EXPECT_EQ(0, QZ_DEMO_SCRIPT_TUNER_Open(0, "DVBC", 0));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hTUNEROpen[0]);
    // The last argument 1 allows the fallback: the handle is got from a tuner that is already
    // open, yet it is stored in the open table and closed through it.
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Open(0, "DVBC", 1));
    EXPECT_NE(QZ_INVALID_HANDLE, _hTUNEROpen[0]);
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
    // The held handles still close cleanly, so closing the fallback handle gave back its own
    // reference and not one of these four.
    for (auto h : held) EXPECT_EQ(QZ_OK, QZ_TUNER_Close(h));
}

TEST_F(TunerConsole, TuneFillsTheRecordByStandard) {
    // One standard with its arguments and the record bytes they must produce. Arguments left out
    // of p are 0. The pair lists do not own their elements; these live as long as the cases array
    // because it is initialised in place, so copying the cases into a longer-lived container would
    // leave the lists dangling.
    struct Case {
        const char* standard;
        QZ_U32 p[11];
        std::initializer_list<std::pair<int, QZ_U32>> fields;  // offset, 32-bit value
        std::initializer_list<std::pair<int, QZ_U16>> halves;  // offset, 16-bit value
    };
    // For DVBC, 786000 goes to offset 0, the QAM index for 64 to offset 4 and the symbol rate 6875
    // to offset 8 as 16 bits. The empty lists of DVBT2 mean that its tune succeeds but leaves the
    // record all zero.
    const Case cases[] = {
        {"DVBC", {786000, 64, 6875}, {{0, 786000}, {4, E_QZ_TUNER_QAM_64}}, {{8, 6875}}},
        {"DVBT", {594000, 8, 3, 9}, {{0, 594000}, {8, E_QZ_TUNER_BW_8M}, {36, 9}}, {}},
        {"DTMB", {482000, 8}, {{0, 482000}, {8, E_QZ_TUNER_BW_8M}}, {}},
        {"DVBS", {1200000, 27500, 1, 4, 5, 6, 7, 8, 5150, 5750, 2},
         {{0, 1200000}, {104, 4}, {88, 5}, {72, 6}, {76, 7}, {80, 8}, {84, 2}},
         {{20, 27500}, {58, 5150}, {60, 5750}}},
        {"PAL", {100050, 3, 1}, {{0, 100050}, {8, 32}, {12, 3}}, {}},
        {"NTSC", {100050, 3, 1}, {{0, 100050}, {8, 128}, {12, 3}}, {}},
        {"DVBT2", {594000, 8, 3, 9}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard);
        QZ_DEMO_SCRIPT_TUNER_VariableInit();
        ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Open(0, c.standard, 0));
        const QZ_U32* p = c.p;
        ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Tune(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, c.standard, 0, p[0], p[1], p[2], p[3],
                                               p[4], p[5], p[6], p[7], p[8], p[9], p[10]));
        QZ_TUNER_TuneParams_t back;
        ASSERT_EQ(QZ_OK, QZ_TUNER_GetTpsInfo(_hTUNEROpen[0], &back));
        // Starts at zero and is compared over its full 116 bytes, so a value written to a wrong
        // offset fails as well as a missing one.
        QZ_U8 expect[116] = {};
        for (auto [off, v] : c.fields) std::memcpy(expect + off, &v, 4);
        for (auto [off, v] : c.halves) std::memcpy(expect + off, &v, 2);
        // These standards have a one-byte field at offset 4, filled from the third argument: 3 for
        // DVBT, 1 for PAL and NTSC. The two pair lists hold 4-byte and 2-byte values, so it is set
        // here.
        if (std::strcmp(c.standard, "DVBT") == 0 || std::strcmp(c.standard, "PAL") == 0 ||
            std::strcmp(c.standard, "NTSC") == 0)
            expect[4] = static_cast<QZ_U8>(p[2]);
        // The third DVBS argument is also a single byte, just behind the 16-bit symbol rate at
        // offset 20.
        if (std::strcmp(c.standard, "DVBS") == 0) expect[22] = 1;
        EXPECT_EQ(0, std::memcmp(expect, back.au8Raw, sizeof expect));
        // Without this close the VariableInit of the next round would drop a live handle, and the
        // tuner would stay open in the previous standard.
        ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
    }
}

TEST_F(TunerConsole, ChecksLockAndReadsTheBoardsIfFrequency) {
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Open(0, "DVBC", 0));
    ASSERT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Tune(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, "DVBC", 0, 786000, 64, 6875, 0, 0, 0, 0,
                                           0, 0, 0, 0));
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_Dtv_CheckLockStatus(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
    QZ_U32 if_khz = 0;
    EXPECT_EQ(1, QZ_DEMO_SCRIPT_TUNER_GetCurrentIfFreq(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, &if_khz));
    EXPECT_EQ(38900u, if_khz);
    // An empty entry reaches the model as the invalid handle and fails there.
    EXPECT_EQ(0, QZ_DEMO_SCRIPT_TUNER_GetCurrentIfFreq(1, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, &if_khz));
}

TEST_F(TunerConsole, DemoLevelZeroLeavesOnlyTheEndLine) {
    // Capturing starts before the level changes, so output from the level command itself would
    // show up too.
    qztest::capture_stdout();
    QZ_DEMO_SCRIPT_TUNER_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_NONE);
    QZ_DEMO_SCRIPT_TUNER_Open(5, "DVBC", 0);
    // This test opens nothing, so slot 0 is empty, and slot 5 above is past the table. The return
    // values are ignored because the text is what counts: two commands, one end line. The next
    // SetUp puts the level back to ERR.
    QZ_DEMO_SCRIPT_TUNER_SetPower(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG);
    EXPECT_EQ("[QZ DEMO PASS END]\n", qztest::captured_stdout());
}

// Uses no fixture, because its SetUp would initialise the tuner and put TUNER calls into the trace
// that must stay free of them.
TEST(TunerEntry, RefusesMissingArgumentsWithoutTouchingTheTuner) {
    qztest::TempDevice dev;
    dev.enable_trace();
    char a0[] = "demo_tuner", a1[] = "0", a2[] = "DVBC", a3[] = "786000";
    char* one[] = {a0, nullptr};
    // Stops after the frequency, so the QAM order and symbol rate of a DVB-C tune are absent. As
    // for a real main, argc leaves out the closing null pointer.
    char* cut[] = {a0, a1, a2, a3, nullptr};
    // Both arrays decay to char** inside std::pair, which gives the two entries the same type
    // although the arrays differ in length.
    for (auto [argc, argv] : {std::pair{1, one}, std::pair{4, cut}}) {
        qztest::capture_stdout();
        EXPECT_EQ(0, DEMO_TUNER_main(argc, argv));
        std::string out = qztest::captured_stdout();
        EXPECT_NE(std::string::npos, out.find("please re-run this test demo!")) << out;
    }
    for (const auto& l : dev.trace_lines()) EXPECT_EQ(std::string::npos, l.find("TUNER")) << l;
}

}  // namespace
