// The display console commands against the model's trace (the records they build), the
// picture reports read from a window's picture, and the input connection by input id.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "display/qz_demo_display.h"
#include "display/qz_demo_display_script.h"
#include "inputs/qz_demo_extin_script.h"
#include "qztest.h"
#include "video/qz_demo_video.h"
#include "video/qz_demo_video_moduletest.h"
#include "video/qz_demo_video_script.h"

namespace {

constexpr QZ_DEMO_SCRIPT_HandleType_e kOpen = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
// With kArgs a command builds its record from the arguments. With kDefault it takes its stored
// record, so tests pass non-zero arguments there to show that they leave no trace.
constexpr QZ_DEMO_SCRIPT_ParamFromType_e kArgs = E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG;
constexpr QZ_DEMO_SCRIPT_ParamFromType_e kDefault = E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED;

class DisplayConsole : public ::testing::Test {
protected:
    // The capture started here stays on until TearDown. A test that needs the text of certain
    // commands ends it and starts a new one.
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_DISPLAY_VariableInit();
        _u8DisplayDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
        qztest::capture_stdout();
        ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Init(), 1u);
        ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(0, 0), 1u);
        ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(0, 0, kOpen, 0), 1u);
        // Slots 0 and 1 belong to the displays, so window 0 of display 0 is slot 2. The copy lets
        // tests ask the API directly what a console command changed.
        win_ = _hDISPLAYOpen[2];
    }
    // Closing runs from the window to the display to the module, the reverse of SetUp, and the
    // capture ends last so that it also takes in the messages of these calls.
    void TearDown() override {
        QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(0, 0, kOpen);
        QZ_DEMO_SCRIPT_DISPLAY_Close(0, kOpen);
        QZ_DEMO_SCRIPT_DISPLAY_DeInit();
        qztest::captured_stdout();
    }
    // The argument list of the last call of `fn`, as traced.
    std::string last_args(const std::string& fn) const {
        // Later matches overwrite earlier ones, so the latest call wins; the result is empty if fn
        // was not traced.
        std::string found;
        for (const auto& c : qztest::trace_calls(dev_))
            if (c.fn == fn) {
                // The arguments run from the first opening bracket to the last ") = ", so braces
                // and commas inside them survive. For "F(1, {0, 1}) = 0", a is 1 and b is 11,
                // which gives the 9 characters "1, {0, 1}".
                size_t a = c.line.find('('), b = c.line.rfind(") = ");
                found = c.line.substr(a + 1, b - a - 1);
            }
        return found;
    }
    qztest::TempDevice dev_;
    QZ_HANDLE win_ = QZ_INVALID_HANDLE;
};

TEST_F(DisplayConsole, MuteFlagSelectsOneBitAndFlagsAbove31TakeBitOne) {
    // Up to 31 the bit is 1 shifted left by the flag, so 3 gives 0x8. Both 32 and 40 fall outside
    // the word and give 0x2.
    const struct {
        QZ_U32 flag, bit;
    } cases[] = {{0, 0x1}, {3, 0x8}, {31, 0x80000000u}, {32, 0x2}, {40, 0x2}};
    for (const auto& c : cases) {
        ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_EnableWindowMute(0, 0, kOpen, c.flag, kArgs), 1u);
        QZ_U32 flags = 0;
        QZ_DISPLAY_Color_t color{};
        ASSERT_EQ(QZ_DISPLAY_GetWindowMuteStatus(win_, &flags, &color), QZ_OK);
        EXPECT_EQ(flags, c.bit) << "flag " << c.flag;
        // The flag is cleared again so that the next reading shows one case's bit alone.
        ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_DisableWindowMute(0, 0, kOpen, c.flag, kArgs), 1u);
    }
}

TEST_F(DisplayConsole, TestPatternRecordsByMode) {
    // Apart from mode 0, a record starts with its own length as a 16-bit number, low byte first,
    // and the value follows at byte 2. Mode 0 has no length and turns 7 into 1. Mode 1 also
    // reduces 9 to 1 and adds 55 at byte 4, while mode 2 passes the 9 through.
    const struct {
        QZ_U32 mode;
        QZ_U8 value;
        std::vector<QZ_U8> record;  // empty: no record
    } cases[] = {
        {0, 0, {0, 0, 0, 0}},
        {0, 7, {1, 0, 0, 0}},
        {1, 0, {6, 0, 0, 0, 0, 0}},
        {1, 9, {6, 0, 1, 0, 55, 0}},
        {2, 9, {10, 0, 9, 0, 255, 0, 0, 0, 0, 0}},
        {3, 0, {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, 1, {12, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {4, 5, {4, 0, 5, 0}},
        {5, 1, {4, 0, 1, 0}},
        {6, 1, {10, 0, 1, 0, 255, 0, 0, 0, 0, 0}},
        {7, 0, {10, 0, 0, 0, 255, 0, 0, 0, 0, 0}},
        {8, 1, {}},
    };
    for (const auto& c : cases) {
        // Twelve bytes hold the longest record, that of mode 3. The buffer is not cleared, so only
        // the n bytes reported as written are compared; mode 8 returns 0 and gives an empty
        // vector.
        QZ_U8 rec[12];
        QZ_U32 n = QZ_DEMO_DISPLAY_BuildTestPattern(c.mode, c.value, rec);
        EXPECT_EQ(std::vector<QZ_U8>(rec, rec + n), c.record) << "mode " << c.mode << " value " << int(c.value);
    }
    // The command hands the record over: mode 3 with a value shows the bars, without removes them.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_EnableWindow(0, 0, kOpen), 1u);
    // The command takes the value before the mode, the opposite order to
    // QZ_DEMO_DISPLAY_BuildTestPattern.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern(0, 0, kOpen, 1, static_cast<QZ_DISPLAY_Test_Pattern_Mode_e>(3)), 1u);
    QZ_U32 on = 0, off = 0;
    ASSERT_EQ(QZ_DISPLAY_GetAverageLuma(win_, &on), QZ_OK);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern(0, 0, kOpen, 0, static_cast<QZ_DISPLAY_Test_Pattern_Mode_e>(3)), 1u);
    ASSERT_EQ(QZ_DISPLAY_GetAverageLuma(win_, &off), QZ_OK);
    EXPECT_NE(on, off);
}

TEST_F(DisplayConsole, GammaFromArgumentsOrTheBuiltInCurve) {
    // Unpacking: three bytes give two 12-bit entries.
    const QZ_U8 packed[3] = {0x21, 0x43, 0x65};
    QZ_U16 two[QZ_DISPLAY_GAMMA_ENTRIES] = {};
    QZ_U8 page[386] = {0x21, 0x43, 0x65};
    // The first byte is shared: its low half ends entry 0 and its high half ends entry 1. So 0x43
    // and the 1 of 0x21 give 0x431, and 0x65 and the 2 give 0x652.
    gammaU8toU16(page, two);
    EXPECT_EQ(two[0], 0x431);
    EXPECT_EQ(two[1], 0x652);
    (void)packed;

    QZ_U16 r[QZ_DISPLAY_GAMMA_ENTRIES], g[QZ_DISPLAY_GAMMA_ENTRIES], b[QZ_DISPLAY_GAMMA_ENTRIES];
    QZ_U32 type = 0;
    // PFT 1: the built-in tables whatever the arguments say.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetGAMMA(0, 0, kOpen, 1, 0, static_cast<QZ_DISPLAY_GAMMA_ENTRY_TYPE_e>(1),
                                              static_cast<QZ_DISPLAY_GAMMA_BIT_TYPE_e>(0), 7, 8, 9, kDefault),
              1u);
    // The arguments ask for entry type 1 and bit type 0, but the trace shows 0 and 1 with zero
    // first entries, so the stored record was sent.
    EXPECT_NE(last_args("QZ_DISPLAY_SetGAMMA").find(", 1, {0, 1, r0 0, g0 0, b0 0}"), std::string::npos)
        << last_args("QZ_DISPLAY_SetGAMMA");
    ASSERT_EQ(QZ_DISPLAY_GetGAMMA(win_, &type, r, g, b), QZ_OK);
    EXPECT_EQ(r[0], 0);
    // The curve bends upwards: a straight line to 4080 would pass through 1920 at entry 120.
    EXPECT_EQ(r[120], 2383);
    EXPECT_EQ(r[255], 4080);
    for (int i = 1; i < QZ_DISPLAY_GAMMA_ENTRIES; ++i) ASSERT_GT(r[i], r[i - 1]) << "rising at " << i;
    EXPECT_EQ(std::vector<QZ_U16>(r, r + 256), std::vector<QZ_U16>(b, b + 256));

    // Arguments: blue, green, red at entry 0 of full-size tables, the rest zero.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetGAMMA(0, 0, kOpen, 1, 0, static_cast<QZ_DISPLAY_GAMMA_ENTRY_TYPE_e>(1),
                                              static_cast<QZ_DISPLAY_GAMMA_BIT_TYPE_e>(0), 7, 8, 9, kArgs),
              1u);
    EXPECT_NE(last_args("QZ_DISPLAY_SetGAMMA").find("{1, 0, r0 9, g0 8, b0 7}"), std::string::npos);
    ASSERT_EQ(QZ_DISPLAY_GetGAMMA(win_, &type, r, g, b), QZ_OK);
    EXPECT_EQ(r[0], 9);
    EXPECT_EQ(g[0], 8);
    EXPECT_EQ(b[0], 7);
    // Or-ing the three channels gives zero only if all of them are zero at that entry.
    for (int i = 1; i < QZ_DISPLAY_GAMMA_ENTRIES; ++i) ASSERT_EQ(r[i] | g[i] | b[i], 0) << i;
}

TEST_F(DisplayConsole, DefaultRecordsAreZeroAndReadBack) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowOutputRect(0, 0, kOpen, 10, 20, 30, 40, kDefault), 1u);
    EXPECT_NE(last_args("QZ_DISPLAY_UpdateWindowOutputRect").find("{0, 0, 0, 0}"), std::string::npos)
        << last_args("QZ_DISPLAY_UpdateWindowOutputRect");
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetWindowColorTemperature(0, 0, kOpen, 1, 2, 3, 4, 5, 6, kDefault), 1u);
    // The nines make sure that the zeros checked below were written by the call.
    QZ_DISPLAY_ColorTemperature_t t{{9, 9, 9, 9, 9, 9}};
    ASSERT_EQ(QZ_DISPLAY_GetWindowColorTemperature(win_, &t), QZ_OK);
    for (QZ_U32 v : t.u32Value) EXPECT_EQ(v, 0u);

    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetDemoMode(0, 0, kOpen, 1, 0x5A, 1, 2, 3, 4, kArgs), 1u);
    QZ_U32 mode = 0;
    QZ_DISPLAY_DemoMode_t demo{};
    ASSERT_EQ(QZ_DISPLAY_GetDemoMode(win_, &mode, &demo), QZ_OK);
    EXPECT_EQ(mode, 1u);
    // The size covers 2 bytes for itself, four 16-bit values at bytes 2 to 9, the flag at byte 10
    // and one byte that fills up to 12.
    EXPECT_EQ(demo.u16Size, 12);
    EXPECT_EQ(demo.u16Value[3], 4);
    EXPECT_EQ(demo.u8Flag, 0x5A) << "the flag at byte 10";

    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastCurve(0, 0, kOpen, 77, kArgs), 1u);
    QZ_U32 curve[QZ_DISPLAY_DC_CURVE_POINTS];
    ASSERT_EQ(QZ_DISPLAY_GetDynamicContrastCurve(win_, curve), QZ_OK);
    EXPECT_EQ(curve[0], 77u);
    for (int i = 1; i < QZ_DISPLAY_DC_CURVE_POINTS; ++i) EXPECT_EQ(curve[i], 0u);

    // The status reflects game mode, NR, colour range and dynamic contrast.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_EnableGameMode(0, 0, kOpen), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetNR(0, 0, kOpen, 1, 3, kArgs), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetInputColorRange(0, 0, kOpen, static_cast<QZ_DISPLAY_COLORRANGE_e>(2), kArgs), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastMode(0, 0, kOpen, static_cast<QZ_DISPLAY_DYNAMIC_CONTRAST_TYPE_e>(5),
                                                            kArgs),
              1u);
    // One status reading checks all four commands above. For NR it is only the switch that is
    // checked, not the second argument, 3.
    QZ_DISPLAY_PQStatus_t s{};
    ASSERT_EQ(QZ_DISPLAY_GetPQStatus(win_, &s), QZ_OK);
    EXPECT_EQ(s.bGameModeEnable, 1);
    EXPECT_EQ(s.bNREnable, 1);
    EXPECT_EQ(s.eColorRange, 2u);
    EXPECT_EQ(s.eDCType, 5u);
}

TEST_F(DisplayConsole, CallbackFlagsAccumulateAndTheColorMatrixIsRefused) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_RegisterDisplayCallback(0, kOpen, 1), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_RegisterDisplayCallback(0, kOpen, 4), 1u);
    // Registering adds a bit, 1 | 4 = 5, and unregistering clears just its own, which leaves 4.
    EXPECT_EQ(_gstDspCallbackParams.u32EventFlags, 5u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_UnRegisterDisplayCallback(0, kOpen, 1), 1u);
    EXPECT_EQ(_gstDspCallbackParams.u32EventFlags, 4u);
    // The API is given the flag being removed, not the mask that remains.
    EXPECT_NE(last_args("QZ_DISPLAY_UnRegisterDisplayCallback").find(", 0x1"), std::string::npos);

    // The text gathered since SetUp is dropped here, so the next reading holds only the messages
    // of the two refused calls. A capture is started again after each reading because TearDown
    // ends one.
    std::string text = qztest::captured_stdout();
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetColorMatrix(0, 0, kOpen, 3, kArgs), 0u);
    // Display index 2 is out of range, so this refusal comes with the tag block, unlike the
    // unsupported matrix above.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetOutputTiming(2, kOpen, static_cast<QZ_DISPLAY_OutputTiming_e>(1), kArgs), 0u);
    text = qztest::captured_stdout();
    qztest::capture_stdout();
    EXPECT_NE(text.find("Not Support Now"), std::string::npos) << text;
    EXPECT_NE(text.find("qz_demo_display[QZ DEMO ERR END]"), std::string::npos) << text;
}

// Luma of one colour as BT.601 gives it.
double luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

TEST_F(DisplayConsole, ReportsAreReadFromTheWindowsPicture) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_EnableWindow(0, 0, kOpen), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern(0, 0, kOpen, 1, static_cast<QZ_DISPLAY_Test_Pattern_Mode_e>(3)), 1u);
    // Eight equal bars: white, yellow, cyan, green, magenta, red, blue, black.
    const double bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                               {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    double mean = 0;
    // Each of red, green and blue is at 255 in four of the eight bars and the luma weights add up
    // to 1, so the mean is 127.5. The tolerance of 1 leaves room for the integer result.
    for (const auto& c : bars) mean += luma(c[0], c[1], c[2]) / 8;
    QZ_U32 avg = 0;
    ASSERT_EQ(QZ_DISPLAY_GetAverageLuma(win_, &avg), QZ_OK);
    EXPECT_NEAR(avg, mean, 1.0);

    // The first quarter of the width, ten rows: the white and the yellow bar.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetPixelReportWindow(0, 0, kOpen, 1, 0, E_QZ_DISPLAY_COLOR_STAGE_OUTPUT, 0, 0, 480, 10,
                                                          0, kArgs),
              1u);
    QZ_DISPLAY_PixelReport_t rep{};
    rep.u16Size = sizeof rep;
    ASSERT_EQ(QZ_DISPLAY_GetPixelReport(win_, &rep), QZ_OK);
    EXPECT_EQ(rep.u32RCrMin, 255u);
    EXPECT_EQ(rep.u32GYMin, 255u);
    EXPECT_EQ(rep.u32BCbMin, 0u);
    EXPECT_EQ(rep.u32BCbMax, 255u);
    EXPECT_EQ(rep.u32RCrSum, 480u * 10 * 255);
    EXPECT_EQ(rep.u32GYSum, 480u * 10 * 255);
    // Bars are 1920 / 8 = 240 pixels wide, so 480 columns hold exactly two of them. Red and green
    // are full in both, while blue is full in the white bar only and sums to half as much, 612000.
    EXPECT_EQ(rep.u32BCbSum, 240u * 10 * 255);

    // A muted window shows its mute colour only: one histogram bin holds every pixel.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SetWindowMuteColor(0, 0, kOpen, 0, 0, 255, kArgs), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_EnableWindowMute(0, 0, kOpen, 0, kArgs), 1u);
    QZ_U32 bins[QZ_DISPLAY_LUMA_HISTOGRAM_BINS] = {};
    ASSERT_EQ(QZ_DISPLAY_GetLumaHistogram(win_, 0, bins), QZ_OK);
    int filled = 0;
    for (QZ_U32 b : bins) filled += b != 0;
    EXPECT_EQ(filled, 1);
    // Blue has a luma of 29.07, which rounds to 29, and with bins 8 levels wide that is bin 3. It
    // must hold all 2073600 pixels of the window.
    EXPECT_EQ(bins[static_cast<int>(luma(0, 0, 255) + 0.5) / 8], 1920u * 1080);
    // A still picture has no motion.
    QZ_U32 m = 99;
    ASSERT_EQ(QZ_DISPLAY_GetMotion(win_, &m), QZ_OK);
    // The second reading is the one that counts, because it lies between two looks at the same
    // muted picture; the first follows the change to the mute colour.
    ASSERT_EQ(QZ_DISPLAY_GetMotion(win_, &m), QZ_OK);
    EXPECT_EQ(m, 0u);
}

TEST_F(DisplayConsole, InputIdsGiveSourceCodesAndAFailedConnectKeepsTheOldCode) {
    // Ids 6 to 9 share the low byte 2 and carry the port, counted from 0, in the high byte. Id 7
    // is HDMI port 2 and so gives 0x0102.
    const struct {
        QZ_U32 id;
        QZ_U16 code;
    } codes[] = {{0, 0x0006}, {1, 0x0006}, {2, 0x0006}, {3, 0x0006}, {4, 0x0000}, {5, 0x0001}, {6, 0x0002},
                 {7, 0x0102}, {8, 0x0202}, {9, 0x0302}, {10, 0x0003}, {11, 0x0004}, {12, 0x0005}};
    for (const auto& c : codes)
        EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_SourceCode(static_cast<QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e>(c.id)), c.code)
            << "id " << c.id;

    // HDMI port 2 opened by the external-input console, connected by id 7.
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    QZ_EXTIN_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    ASSERT_EQ(QZ_EXTIN_Init(&init), QZ_OK);
    const QZ_U32 slot = QzExtinTransIdx(2, 1);
    // The slot is about to be used as an index into the console's handle table, so a bad one must
    // stop the test first.
    ASSERT_LT(slot, QZ_DEMO_EXTIN_CONSOLE_SLOTS);
    // The port is opened through the API but its handle is stored in the external-input console's
    // own table, where the connect command looks it up.
    ASSERT_EQ(QZ_EXTIN_Open(2, 1, &_hEXTINOpen[slot]), QZ_OK);
    // No id gives the code 9, so the 0x0102 read after the connect can only come from the connect
    // itself.
    QZ_DEMO_DISPLAY_SetWindowInputSource(0, 0, 9);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput(0, 0, kOpen, E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_HDMI2, kOpen), 1u);
    EXPECT_EQ(QZ_DEMO_DISPLAY_GetWindowInputSource(0, 0), 0x0102);
    // The sub DTV decoder is not open: the invalid handle is tried and refused; the code stays.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput(0, 0, kOpen, E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_SUB_DTV, kOpen), 0u);
    EXPECT_EQ(QZ_DEMO_DISPLAY_GetWindowInputSource(0, 0), 0x0102);
    EXPECT_NE(last_args("QZ_DISPLAY_ConnectWindowInput").find("0xffffffff"), std::string::npos);
    // A window index of 2 is refused before any look-up.
    size_t before = qztest::trace_calls(dev_).size();
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput(0, 2, kOpen, E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_VGA, kOpen), 0u);
    EXPECT_EQ(qztest::trace_calls(dev_).size(), before);
    // The window lets go of the input before the port is closed and its module shut down; the
    // window and display are left to TearDown.
    QZ_DEMO_SCRIPT_DISPLAY_DisconnectWindowInput(0, 0, kOpen);
    QZ_EXTIN_Close(_hEXTINOpen[slot]);
    QZ_EXTIN_DeInit();
}

}  // namespace

namespace {

// The road of a script: the video module test plays a programme on decoder 0 (display 1); the
// display console connects the video console's decoder 0 to its own window of display 0.
TEST(DisplayConsoleRoad, TheConsolesWindowShowsTheProgrammeOfTheVideoConsolesDecoder) {
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_DISPLAY_VariableInit();
    QZ_DEMO_SCRIPT_VIDEO_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_ModuleTest_VIDEO_InstallEnv("DVBC", "786000", "64", "6875", 0, 1, 0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_VIDEO_Start(851, 851, 11), 1u);
    // This fills slot 0 of the video console's get table, which the connect below reads through
    // the get kind. It needs the decoder that the start above set going.
    ASSERT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandle(0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(0, 0, kOpen, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput(0, 0, kOpen, E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_MAIN_DTV,
                                                        E_QZ_DEMO_SCRIPT_HANDLE_GET),
              1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_ApplyWindowRect(0, 0, kOpen, kArgs), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_EnableWindow(0, 0, kOpen), 1u);
    const QZ_HANDLE win = _hDISPLAYOpen[2];
    EXPECT_EQ(QZ_DEMO_DISPLAY_GetWindowInputSource(0, 0), 0x0006);
    // A playing programme: the picture is not black and changes between two readings.
    QZ_U32 motion = 0, luma = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This first reading gives the later ones a picture to compare with; its value is not used.
    QZ_DISPLAY_GetMotion(win, &motion);
    // The wait ends at the first reading with both motion and light, or after ten seconds. On a
    // timeout the last values reach the checks below, which then fail.
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(QZ_DISPLAY_GetMotion(win, &motion), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_GetAverageLuma(win, &luma), QZ_OK);
        if (motion > 0 && luma > 0) break;
    }
    EXPECT_GT(motion, 0u);
    EXPECT_GT(luma, 0u);
    // The window is disconnected and closed while the decoder still exists. Then the console's got
    // handle is given back, before playback stops and the environment is removed.
    QZ_DEMO_SCRIPT_DISPLAY_DisconnectWindowInput(0, 0, kOpen);
    QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(0, 0, kOpen);
    QZ_DEMO_SCRIPT_DISPLAY_Close(0, kOpen);
    QZ_DEMO_SCRIPT_VIDEO_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_GET);
    QZ_DEMO_VIDEO_Stop();
    QZ_ModuleTest_VIDEO_UninstallEnv();
    QZ_DEMO_SCRIPT_DISPLAY_DeInit();
    qztest::captured_stdout();
}

}  // namespace
