// The external-input console's handle tables: the slot map, the accessor other modules use.
#include <gtest/gtest.h>

#include <functional>

#include "capture.h"
#include "display/qz_demo_display_script.h"
#include "inputs/qz_demo_extin_offline.h"
#include "inputs/qz_demo_extin_script.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// Tests the console layer that keeps external-input handles in three tables (opened, got and
// duplicated), all indexed by a slot worked out from type and port. The first tests check the slot
// map and the accessor with made-up handles and no device. The fixture tests run console commands
// on a simulated device and compare the tables and counters with the API calls in its trace. The
// last test adds a window and a monitor thread and follows a signal that is lost and comes back.
// The tables and the debug level are globals shared by all tests, so VariableInit has to run
// before each use.
constexpr QZ_HANDLE kNone = QZ_INVALID_HANDLE;

struct SlotCase {
    QZ_U32 type, index, slot;
};

TEST(ExtinSlotMap, EveryInputHasItsOwnSlotAndOthersNone) {
    // HDMI port n lands in slot 2 + n for n from 0 to 2, and a port beyond that gets no slot
    // rather than running on into 5. This keeps a bad port number from reaching another input's
    // entry.
    const SlotCase cases[] = {
        {E_QZ_EXTIN_INPUTSOURCE_YPBPR, 0, 0}, {E_QZ_EXTIN_INPUTSOURCE_VGA, 0, 1},
        {E_QZ_EXTIN_INPUTSOURCE_HDMI, 0, 2},  {E_QZ_EXTIN_INPUTSOURCE_HDMI, 1, 3},
        {E_QZ_EXTIN_INPUTSOURCE_HDMI, 2, 4},  {E_QZ_EXTIN_INPUTSOURCE_CVBS, 0, 7},
        {E_QZ_EXTIN_INPUTSOURCE_SVIDEO, 0, 8}, {E_QZ_EXTIN_INPUTSOURCE_SCART, 0, 9},
        // No slot: a fourth HDMI port, another type's second port, a type past the list.
        {E_QZ_EXTIN_INPUTSOURCE_HDMI, 3, QZ_DEMO_EXTIN_NO_SLOT}, {E_QZ_EXTIN_INPUTSOURCE_VGA, 1, QZ_DEMO_EXTIN_NO_SLOT},
        {E_QZ_EXTIN_INPUTSOURCE_SCART, 7, QZ_DEMO_EXTIN_NO_SLOT}, {6, 0, QZ_DEMO_EXTIN_NO_SLOT},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(QzExtinTransIdx(c.type, c.index), c.slot) << "type " << c.type << " index " << c.index;
}

TEST(ExtinGetHandleEx, TakesTheChosenTableAndWritesEvenAnEmptySlot) {
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    // Made-up values: the accessor only copies them out, and they never reach the API.
    _hEXTINOpen[3] = 0x1234;  // HDMI port 1
    _hEXTINDup[9] = 0x5678;   // SCART
    // Zero differs from both the stored handles and kNone, so the checks can tell a written result
    // from an untouched one.
    QZ_HANDLE h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_HDMI, 1, 0, &h), 1u);
    EXPECT_EQ(h, 0x1234u);
    h = 0;
    // The result says only that the slot exists. A caller must still compare the handle with
    // QZ_INVALID_HANDLE before using it.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_HDMI, 2, 0, &h), 1u) << "an empty slot";
    EXPECT_EQ(h, kNone) << "port 2 never sees port 1's handle";
    h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_SCART, 0, 2, &h), 1u);
    EXPECT_EQ(h, 0x5678u);
    h = 0;
    qztest::capture_stdout();
    // A bad handle type is reported in the output, yet the result stays 1 and the caller receives
    // the invalid handle. Only a missing slot or a null pointer gives 0.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_SCART, 0, 3, &h), 1u) << "a type past 2";
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(h, kNone);
    EXPECT_NE(out.find("]auto test fail"), std::string::npos) << out;
    EXPECT_NE(out.find("hExtin == NULL, peHandleType = 3"), std::string::npos) << out;
    // No slot: nothing written, result 0.
    h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_VGA, 1, 0, &h), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(7, 0, 0, &h), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_VGA, 0, 0, nullptr), 0u);
    EXPECT_EQ(h, 0u);
    // Clears the made-up handles so that a later test does not try to close them.
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
}

}  // namespace

namespace {

// Searches the raw trace lines. The space before the name and the bracket after it make the match
// exact, so a longer name that merely contains fn is not counted.
size_t count_calls(const qztest::TempDevice& dev, const std::string& fn, const std::string& args_part = "") {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines())
        if (l.find(" " + fn + "(") != std::string::npos && l.find(args_part) != std::string::npos) ++n;
    return n;
}

class ExtinConsole : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_EXTIN_VariableInit();
        // Comes after the reset, so the tables are already empty when the device side starts.
        ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_Init(), 1u);
    }
    void TearDown() override {
        // Ends the device side before the tables are wiped for the next test.
        QZ_DEMO_SCRIPT_EXTIN_DeInit();
        QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    }
    qztest::TempDevice dev_;
};

constexpr auto HDMI = E_QZ_EXTIN_INPUTSOURCE_HDMI;
constexpr auto VGA = E_QZ_EXTIN_INPUTSOURCE_VGA;
// These three choose the table a command works on, so the same input can hold up to three separate
// handles.
constexpr auto OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
constexpr auto GET = E_QZ_DEMO_SCRIPT_HANDLE_GET;
constexpr auto DUP = E_QZ_DEMO_SCRIPT_HANDLE_DUP;
// ARG makes a command use the value passed to it; STORED makes it ignore that value and use what
// earlier reads left in the globals.
constexpr auto ARG = E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG;
constexpr auto STORED = E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED;

// One command of a session and what the tables hold after it: slot 3 (HDMI port 1) for the
// counters, and how many times the API closed an input so far.
struct Step {
    const char* what;
    std::function<QZ_U32()> run;
    QZ_U32 result;
    // The expected counters after the step. They belong to slot 3 even when the step names another
    // input, which shows that such a step left the slot alone.
    QZ_U32 open_cnt, get_cnt, dup_cnt;
    bool open_filled;
    // A running total since the test began, not the closes of this step alone.
    size_t closes;
};

TEST_F(ExtinConsole, HandleTablesCountAndCloseOnTheLastReference) {
    // The steps build on each other and cannot be reordered. Two opens give a count of 2 from a
    // single API call; the first close only lowers it to 1, and the second reaches 0 and calls the
    // API. The got and duplicated handles are references of their own, each closed separately,
    // hence 3 closes at the end. Closing the empty slot fails and leaves its counter at 0 instead
    // of wrapping below it.
    const Step steps[] = {
        {"open", [] { return QZ_DEMO_SCRIPT_EXTIN_Open(HDMI, 1, 0); }, 1, 1, 0, 0, true, 0},
        {"open again: no call", [] { return QZ_DEMO_SCRIPT_EXTIN_Open(HDMI, 1, 0); }, 1, 2, 0, 0, true, 0},
        {"get", [] { return QZ_DEMO_SCRIPT_EXTIN_GetHandle(HDMI, 1); }, 1, 2, 1, 0, true, 0},
        {"dup of the got handle", [] { return QZ_DEMO_SCRIPT_EXTIN_DupHandle(HDMI, 1, GET, 1); }, 1, 2, 1, 1, true, 0},
        {"close: counter 2 to 1", [] { return QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 1, OPEN); }, 1, 1, 1, 1, true, 0},
        {"close: the last one", [] { return QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 1, OPEN); }, 1, 0, 1, 1, false, 1},
        {"close of an empty slot", [] { return QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 1, OPEN); }, 0, 0, 1, 1, false, 1},
        {"the duplicate outlives the open", [] { return QZ_DEMO_SCRIPT_EXTIN_GetSignalStatus(HDMI, 1, DUP, E_QZ_EXTIN_SIGNAL_STABLE, 1, ARG); },
         1, 0, 1, 1, false, 1},
        {"close got", [] { return QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 1, GET); }, 1, 0, 0, 1, false, 2},
        {"close dup", [] { return QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 1, DUP); }, 1, 0, 0, 0, false, 3},
        {"a port with no slot: no call", [] { return QZ_DEMO_SCRIPT_EXTIN_Open(VGA, 1, 1); }, 0, 0, 0, 0, false, 3},
        {"a handle type past 2 fails on the invalid handle",
         [] { return QZ_DEMO_SCRIPT_EXTIN_GetADCClock(VGA, 0, static_cast<QZ_DEMO_SCRIPT_HandleType_e>(3)); }, 0, 0, 0, 0,
         false, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        qztest::capture_stdout();
        EXPECT_EQ(s.run(), s.result);
        qztest::captured_stdout();
        EXPECT_EQ(_u32EXTINOpenCnt[3], s.open_cnt);
        EXPECT_EQ(_u32EXTINGetCnt[3], s.get_cnt);
        EXPECT_EQ(_u32EXTINDupCnt[3], s.dup_cnt);
        // A count of 0 and an invalid handle have to go together, so the handle is checked next to
        // the counters.
        EXPECT_EQ(_hEXTINOpen[3] != QZ_INVALID_HANDLE, s.open_filled);
        EXPECT_EQ(count_calls(dev_, "QZ_EXTIN_Close"), s.closes);
    }
    EXPECT_EQ(count_calls(dev_, "QZ_EXTIN_Open"), 1u) << "one open for two open commands";
    EXPECT_EQ(count_calls(dev_, "QZ_EXTIN_Open", "1, 1)"), 0u) << "VGA port 1 never reached the API";
    EXPECT_EQ(_hEXTINOpen[2], QZ_INVALID_HANDLE) << "port 1 did not touch port 0's slot";
}

TEST_F(ExtinConsole, OpenOfAnInputOpenElsewhereNeedsTheFallback) {
    QZ_HANDLE elsewhere = QZ_INVALID_HANDLE;
    // Opened straight through the API, so the console's tables know nothing of this owner.
    ASSERT_EQ(QZ_EXTIN_Open(HDMI, 0, &elsewhere), QZ_OK);
    _u8ExtinDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_Open(HDMI, 0, 0), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("Open Handle Fail"), std::string::npos) << out;
    EXPECT_EQ(_hEXTINOpen[2], QZ_INVALID_HANDLE);
    // The last argument allows the fallback: when the input is already open, the console takes a
    // further reference to it instead of failing.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_Open(HDMI, 0, 1), 1u) << "the fallback gets a reference";
    EXPECT_NE(_hEXTINOpen[2], QZ_INVALID_HANDLE);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 0, OPEN), 1u);
    QZ_U32 st = 9;
    // The console's close above gave back only its own reference. Had it closed the input itself,
    // this read would fail.
    EXPECT_EQ(QZ_EXTIN_GetSignalStatus(elsewhere, &st), QZ_OK) << "the other owner's reference stays";
    EXPECT_EQ(QZ_EXTIN_Close(elsewhere), QZ_OK);
}

TEST_F(ExtinConsole, ClockFromStoredIsTheMiddleOfTheAttributesRead) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_Open(VGA, 0, 0), 1u);
    // With both limits at 0 the middle is (0 + 0) / 2 = 0, so the first stored set sends clock 0,
    // and the 999 passed with it is ignored.
    _u16ExtinPcMinClock = _u16ExtinPcMaxClock = 0;
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_SetADCClock(VGA, 0, OPEN, 999, STORED), 1u);
    EXPECT_EQ(count_calls(dev_, "QZ_EXTIN_SetADCClock", ", 0)"), 1u) << "no attribute read yet: clock 0";
    // Reading the attributes is what fills the two globals; SetADCClock with STORED does not fetch
    // them itself.
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetAttr(VGA, 0, OPEN, E_QZ_EXTIN_GETATTR_PC_MIN_CLOCK, ARG), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetAttr(VGA, 0, OPEN, E_QZ_EXTIN_GETATTR_PC_MAX_CLOCK, ARG), 1u);
    // Makes sure that two real limits were read, so the middle checked below is not again the 0 of
    // the first set.
    ASSERT_GT(_u16ExtinPcMaxClock, _u16ExtinPcMinClock);
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_SetADCClock(VGA, 0, OPEN, 999, STORED), 1u);
    QZ_U32 clock = 0;
    ASSERT_EQ(QZ_EXTIN_GetADCClock(_hEXTINOpen[1], &clock), QZ_OK);
    // The sum is taken in 32 bits, since two 16-bit clocks can add up to more than 65535.
    EXPECT_EQ(clock, (static_cast<QZ_U32>(_u16ExtinPcMinClock) + _u16ExtinPcMaxClock) / 2);
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_SetADCClock(VGA, 0, OPEN, 999, ARG), 1u);
    ASSERT_EQ(QZ_EXTIN_GetADCClock(_hEXTINOpen[1], &clock), QZ_OK);
    EXPECT_EQ(clock, 999u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_Close(VGA, 0, OPEN), 1u);
}

TEST_F(ExtinConsole, ResultFiveCountsAsPassAndOtherFailuresShowTheCall) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_Open(HDMI, 0, 0), 1u);
    _u8ExtinDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    // The ADC calls are not HDMI's: the model answers 5, which the console passes.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_SetADCPhase(HDMI, 0, OPEN, 1, 2, 3, ARG), 1u);
    qztest::capture_stdout();
    // Port 1 was never opened, so the API gets the invalid handle and answers 3. Unlike 5, that
    // counts as a failure, and the text of the call is printed with it.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetADCClock(HDMI, 1, OPEN), 0u) << "an empty slot";
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("QZ_EXTIN_GetADCClock(hExtin, &u32AdcClock) return FALSE,return = 3!!"), std::string::npos) << out;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 0, OPEN), 1u);
}

TEST_F(ExtinConsole, MonitorRefusesBadIndexesAndAMissingWindow) {
    _u8ExtinDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    qztest::capture_stdout();
    // Display index 2 is out of range and is refused before any window is looked up. The next call
    // has valid indexes but fails at the lookup, since nothing has opened a window.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread(HDMI, 0, OPEN, 2, 0, OPEN), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread(HDMI, 0, OPEN, 0, 0, OPEN), 0u) << "no window opened";
    // Deleting a monitor that does not exist only prints a note and still returns 1, so a caller
    // may stop one without knowing whether it runs.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_DeleteSignelMoniterThread(HDMI, 0), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("pu32WinIdx:0, pu32DspIdx:2"), std::string::npos) << out;
    EXPECT_NE(out.find("Get hWin Err"), std::string::npos) << out;
    EXPECT_NE(out.find("Extin Signel Moniter Thread Not Found..."), std::string::npos) << out;
    // bExit is 1 while a slot is idle, so both refused calls have to leave it that way.
    EXPECT_EQ(_stExtinWatchSignal[2].bExit, 1) << "no thread left behind";
    _u8ExtinDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
}

// A console-opened window over an HDMI port whose signal drops at 800 ms and returns at 1400 ms.
TEST(ExtinConsoleMonitor, MutesOnLossShowsWhenStableAndStopsOnDelete) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "width": 1920, "height": 1080,
         "timeline": [{"at_ms": 0, "status": 0}, {"at_ms": 800, "status": 1}, {"at_ms": 1400, "status": 0}]}]}})"));
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    QZ_DEMO_SCRIPT_DISPLAY_VariableInit();
    _u8ExtinDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    QZ_DISPLAY_InitParams_t init = {2};
    ASSERT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
    // The display and its window are opened before the monitor is created, because the monitor
    // looks the window up in the console's display tables by these indexes.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(0, 0, OPEN, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_Open(HDMI, 0, 0), 1u);
    // Only sets what the monitor will do: the detection task is started along with the monitor
    // thread and stopped by its deletion, as the _offlineCreate checks below show.
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_EnableOfflineDetect(1), 1u);
    // The checkpoints count from here. They are 600, 1200 and 1800 ms, each at least 200 ms away
    // from the signal changes at 800 and 1400, which leaves the monitor time to react.
    const uint64_t t0 = qzsim::now_ms();
    qztest::capture_stdout();  // the offline task's lines
    ASSERT_EQ(QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread(HDMI, 0, OPEN, 0, 0, OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread(HDMI, 0, OPEN, 0, 0, OPEN), 0u)
        << "a second monitor on a running slot is refused";
    QZ_HANDLE w = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(0, 0, OPEN, &w), 1u);
    // Waits until ms after t0, then returns whether the window is muted and writes its z-order to
    // z. The calls must go forward in time, since a moment already past is sampled at once.
    auto state_at = [&](uint64_t ms, QZ_U32* z) {
        while (qzsim::now_ms() < t0 + ms) qzsim::sleep_ms(5);
        QZ_U32 flags = 0;
        QZ_DISPLAY_Color_t colour{};
        EXPECT_EQ(QZ_DISPLAY_GetWindowMuteStatus(w, &flags, &colour), QZ_OK);
        EXPECT_EQ(QZ_DISPLAY_GetWindowZOrder(w, z), QZ_OK);
        // Bit 0 of the flags is the one that tells muted from shown; the other bits are ignored.
        return (flags & 1u) != 0;
    };
    QZ_U32 z = 9;
    EXPECT_FALSE(state_at(600, &z)) << "shown while stable";
    EXPECT_EQ(z, 0u);
    EXPECT_TRUE(state_at(1200, &z)) << "muted after the loss";
    // Losing the signal also moves the window from z-order 0 to 1, besides muting it.
    EXPECT_EQ(z, 1u);
    EXPECT_FALSE(state_at(1800, &z)) << "shown again";
    EXPECT_EQ(_offlineCreate, 1) << "offline detection runs beside the monitor";
    // Has to come before the input and the window are closed below, because the running thread
    // uses both handles.
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_DeleteSignelMoniterThread(HDMI, 0), 1u);
    EXPECT_EQ(_offlineCreate, 0) << "and stops with it";
    QZ_DEMO_SCRIPT_EXTIN_EnableOfflineDetect(0);
    EXPECT_EQ(_stExtinWatchSignal[2].bExit, 1);
    // The thread's slot no longer holds a handle, so closing the input below cannot pull it from
    // under a running monitor.
    EXPECT_EQ(_stExtinWatchSignal[2].hExtin, QZ_INVALID_HANDLE) << "the thread ended";
    const std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[OFFLINE DETECT]      HDMI  is CONNECTED"), std::string::npos) << out;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_Close(HDMI, 0, OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_DeInit(), 1u);
    // Taken down in the reverse order of opening: first the input, then the window, then the
    // display it belongs to.
    QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(0, 0, OPEN);
    QZ_DEMO_SCRIPT_DISPLAY_Close(0, OPEN);
    QZ_DISPLAY_DeInit();
}

}  // namespace
