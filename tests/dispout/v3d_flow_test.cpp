// The 3D flows over the model: the conversion table each board chooses (against a table of
// rules written out on its own), the display output opened once, the PWM record of a format
// switch and the mute bracket around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "dispout/qz_demo_v3d.h"
#include "dispout/qz_demo_v3d_script.h"
#include "qz_display.h"
#include "qz_dispout.h"
#include "qz_extin.h"
#include "qz_gpio.h"
#include "qz_pwm.h"
#include "qztest.h"
#include "v3d_support.h"

namespace {

using v3dtest::calls_since;
using v3dtest::Call;

// The rules of the tables, as the fixture lists them: table -> the 60 rules' four formats.
using Rules = std::vector<std::array<uint32_t, 4>>;
// Each line of the fixture gives a table letter, a group, a position and four formats. A group
// holds 15 positions, so group 2, position 3 is rule 2 * 15 + 3 = 33. The group must be below 4
// and the position below 15 to stay within the 60 rules.
std::map<char, Rules> fixture_tables() {
    std::map<char, Rules> t;
    std::ifstream in(V3D_FIXTURE_DIR "/v3d_tables.txt");
    EXPECT_TRUE(in) << V3D_FIXTURE_DIR;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        char table;
        unsigned g, p, a, b, c, d;
        s >> table >> g >> p >> a >> b >> c >> d;
        Rules& r = t[table];
        // The first line of a table creates its 60 rules as zeros, so a rule that the fixture does
        // not list is expected to be zero.
        if (r.empty()) r.assign(60, {0, 0, 0, 0});
        r[g * 15 + p] = {a, b, c, d};
    }
    // The key is the character with value 0, not the digit. Leaves without a matching table look
    // up this entry and so expect 60 rules of zeros.
    t[0].assign(60, {0, 0, 0, 0});
    return t;
}

// The 1204 bytes a table's record holds: size 1204, then 60 rules of size 20.
std::vector<uint8_t> record_bytes(const Rules& rules) {
    // The length is a 4-byte head and 60 rules of 20 bytes: 4 + 60 * 20 = 1204.
    std::vector<uint8_t> b(1204, 0);
    // The size is stored low byte first: 1204 is 0x04B4, so the record starts with B4 04. The next
    // two bytes stay zero.
    b[0] = 1204 & 0xFF;
    b[1] = 1204 >> 8;
    for (size_t i = 0; i < 60; ++i) {
        // Rule i starts at 4 + 20 * i. The last one, 59, starts at 1184 and ends at byte 1203, the
        // end of the record.
        uint8_t* r = &b[4 + 20 * i];
        r[0] = 20;
        // The four formats are 4 bytes apart, at offsets 4, 8, 12 and 16 of the rule. Only the low
        // byte is written and the others stay zero, so a format must be below 256.
        for (int f = 0; f < 4; ++f) r[4 + 4 * f] = static_cast<uint8_t>(rules[i][f]);
    }
    return b;
}

// The first five fields are the arguments of Init in its own order. The rest is what Init should
// make of them: the table sent, the output type opened and the two flags set.
struct Leaf {
    uint8_t platform, panel, chip, scaler, soc;
    char table;  // 0: no rule matches
    uint32_t device_type;
    uint8_t frc_chip, active_frc_panel;
};

// The leaves share one device, and each goes through a full Init and DeInit. For example, 0, 1, 6,
// 2, 1 must send table E, open device type 1, and set the chip flag but not the panel flag.
TEST(V3dInit, EveryLeafSendsItsTableAndOpensItsOutput) {
    const Leaf leaves[] = {
        {0, 0, 0, 5, 1, 'A', 0, 0, 0},   {0, 0, 6, 2, 1, 'A', 1, 1, 0},   {0, 1, 6, 2, 1, 'E', 1, 1, 0},
        {0, 1, 6, 2, 0, 'D', 1, 1, 0},   {0, 1, 6, 2, 2, 'D', 1, 1, 0},   {0, 1, 6, 1, 0, 'C', 1, 1, 0},
        {0, 1, 6, 0, 1, 0, 1, 1, 0},     {0, 1, 6, 3, 0, 0, 1, 1, 0},     {0, 1, 9, 0, 1, 'E', 1, 1, 0},
        {0, 1, 9, 7, 0, 'F', 1, 1, 0},   {0, 1, 11, 2, 1, 'E', 0, 0, 0},  {0, 1, 11, 1, 1, 'G', 0, 0, 0},
        {0, 1, 11, 2, 0, 0, 0, 0, 0},    {0, 1, 11, 1, 0, 0, 0, 0, 0},    {0, 1, 11, 3, 1, 0, 0, 0, 0},
        {0, 1, 100, 0, 1, 'I', 1, 1, 0}, {0, 1, 100, 0, 0, 'H', 1, 1, 0}, {0, 1, 20, 0, 0, 'B', 1, 1, 1},
        {0, 1, 0, 0, 0, 'B', 0, 0, 1},   {0, 2, 0, 0, 1, 'J', 0, 0, 0},   {0, 3, 0, 0, 1, 'J', 0, 0, 0},
        {0, 2, 0, 0, 0, 0, 0, 0, 0},     {0, 3, 0, 0, 2, 0, 0, 0, 0},     {0, 4, 0, 0, 1, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 'K', 2, 0, 0},   {1, 5, 6, 1, 1, 'K', 2, 1, 0},   {2, 0, 0, 1, 0, 'L', 0, 0, 0},
        {2, 0, 6, 2, 1, 'N', 0, 1, 0},   {2, 0, 0, 2, 0, 'M', 0, 0, 0},   {2, 0, 0, 3, 1, 0, 0, 0, 0},
        {3, 0, 0, 1, 1, 0, 0, 0, 0},
    };
    const auto tables = fixture_tables();
    // The lookups below use at, which throws on a missing key, so an incomplete fixture has to end
    // the test here.
    ASSERT_EQ(tables.size(), 15u) << "tables A to N and the empty one";
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    for (const Leaf& l : leaves) {
        SCOPED_TRACE(testing::Message() << int(l.platform) << "," << int(l.panel) << "," << int(l.chip) << ","
                                        << int(l.scaler) << "," << int(l.soc));
        const size_t mark = dev.trace_lines().size();
        // Init takes pointers to single bytes, so the values need storage of their own.
        QZ_U8 v[5] = {l.platform, l.panel, l.chip, l.scaler, l.soc};
        qztest::capture_stdout();
        EXPECT_EQ(QZ_DEMO_V3D_Init(&v[0], &v[1], &v[2], &v[3], &v[4]), 1u);
        qztest::captured_stdout();
        const std::vector<uint8_t> got = v3dtest::init_record();
        // The whole record is compared, so the sizes must be right as well. A leaf without a table
        // still sends them, with zero formats.
        EXPECT_EQ(got, record_bytes(tables.at(l.table))) << "table " << (l.table ? l.table : '-');
        EXPECT_EQ(bV3dFrcChip, l.frc_chip);
        EXPECT_EQ(bV3dActiveFrcPanel, l.active_frc_panel);
        EXPECT_EQ(bV3dDispoutOpen, 1);
        // Stays false when no open call was made, so a missing call fails in the same way as a
        // wrong device type.
        bool opened = false;
        for (const Call& c : calls_since(dev, mark))
            if (c.fn == "QZ_DISPOUT_Open")
                opened = c.line.find("QZ_DISPOUT_Open(" + std::to_string(l.device_type) + ", 0) = 0") != std::string::npos;
        EXPECT_TRUE(opened) << "device type " << l.device_type;
        qztest::capture_stdout();
        // Needed between leaves: Init does not open an output that is already open, so without
        // this the next leaf would show no open call.
        EXPECT_EQ(QZ_DEMO_V3D_DeInit(), 1u);
        qztest::captured_stdout();
        EXPECT_EQ(bV3dDispoutOpen, 0);
        EXPECT_EQ(_hDispoutHandle, QZ_INVALID_HANDLE);
    }
}

// A second Init with the same values succeeds again but leaves the open output alone. The console
// form goes further and makes no display calls either.
TEST(V3dInit, TheOutputOpensOnceAndTheConsoleFormLeavesDisplayZeroAlone) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    QZ_U8 v[5] = {0, 0, 0, 5, 1};
    qztest::capture_stdout();
    ASSERT_EQ(QZ_DEMO_V3D_Init(&v[0], &v[1], &v[2], &v[3], &v[4]), 1u);
    size_t mark = dev.trace_lines().size();
    EXPECT_EQ(QZ_DEMO_V3D_Init(&v[0], &v[1], &v[2], &v[3], &v[4]), 1u);
    for (const Call& c : calls_since(dev, mark)) EXPECT_NE(c.module, "DISPOUT") << c.line;
    mark = dev.trace_lines().size();
    EXPECT_EQ(QZ_DEMO_SCRIPT_V3D_Init(0, 0, 0, 5, 1), 1u);
    for (const Call& c : calls_since(dev, mark)) {
        EXPECT_NE(c.module, "DISPOUT") << c.line;
        EXPECT_NE(c.module, "DISPLAY") << c.line;
    }
    qztest::captured_stdout();
    v3dtest::reset();
}

// Opens the unit on a board of `platform` with window 0 of display 0 as the muted window.
QZ_HANDLE open_on(uint8_t platform) {
    // Only the platform varies. With platform 0 these are the values of the first leaf above,
    // which opens device type 0.
    QZ_U8 v[5] = {platform, 0, 0, 5, 1};
    EXPECT_EQ(QZ_DEMO_V3D_Init(&v[0], &v[1], &v[2], &v[3], &v[4]), 1u);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // The checks in this helper are EXPECT and not ASSERT because gtest's ASSERT macros return
    // without a value and cannot be used in a function that returns one.
    EXPECT_EQ(QZ_DEMO_V3D_Open(&h), 1u);
    QZ_DISPLAY_InitParams_t init{sizeof(QZ_DISPLAY_InitParams_t)};
    EXPECT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
    QZ_HANDLE disp = QZ_INVALID_HANDLE, win = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    EXPECT_EQ(QZ_DISPLAY_OpenWindowHandle(0, disp, &win), QZ_OK);
    // Set by hand because the tests that use this helper install no environment. The mute bracket
    // needs the window from here.
    _hV3dMainWinHandle = win;
    _hV3dDisplayHandle = disp;
    return h;
}

// A format the unit does not take is refused late: the window is still muted, the PWM is set and
// the window is unmuted again, and only the unit call is missing. Format 10, for instance, returns
// 0 but leaves the PWM at period 0xffff.
TEST(V3dOperations, FormatSwitchSetsThePwmAndCallsTheUnitOnlyForItsFormats) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    qztest::capture_stdout();
    const QZ_HANDLE h = open_on(0);
    struct Case {
        uint32_t format;
        QZ_U32 result;
        bool unit_called;
        const char* pwm;
    } cases[] = {{0, 1, true, "period 0x0, duty 0x0"},       {1, 1, true, "period 0xffff, duty 0x7fff"},
                 {9, 1, true, "period 0xffff, duty 0x7fff"},  {11, 1, true, "period 0xffff, duty 0x7fff"},
                 {10, 0, false, "period 0xffff, duty 0x7fff"}, {12, 0, false, "period 0xffff, duty 0x7fff"},
                 {13, 0, false, "period 0xffff, duty 0x7fff"}};
    for (const Case& c : cases) {
        const size_t mark = dev.trace_lines().size();
        EXPECT_EQ(QZ_DEMO_V3D_Enable3d(h, c.format), c.result) << c.format;
        std::vector<std::string> seq;
        for (const Call& k : calls_since(dev, mark)) {
            seq.push_back(k.fn);
            if (k.fn == "QZ_PWM_SetAttr") {
                EXPECT_NE(k.line.find("mask 0xF3, {" + std::string(c.pwm)), std::string::npos) << k.line;
                EXPECT_NE(k.line.find(") = 0"), std::string::npos) << k.line;
            }
        }
        // The whole sequence is compared, so an additional call of any module between these would
        // fail too.
        std::vector<std::string> want = {"QZ_DISPLAY_EnableWindowMute", "QZ_PWM_SetAttr"};
        if (c.unit_called) want.push_back("QZ_V3D_Enable3d");
        want.push_back("QZ_DISPLAY_DisableWindowMute");
        EXPECT_EQ(seq, want) << c.format;
    }
    // 3D to 2D: no PWM; 9 and 10 reach no unit call.
    for (uint32_t f : {9u, 10u}) {
        // Both formats return 0. The display calls of the bracket are allowed, while a PWM or unit
        // call would break the check.
        const size_t mark = dev.trace_lines().size();
        EXPECT_EQ(QZ_DEMO_V3D_Enable3dTo2d(h, f), 0u);
        for (const Call& k : calls_since(dev, mark)) EXPECT_EQ(k.module, "DISPLAY") << k.line;
    }
    // The gain switches inside the bracket, the offset without it.
    const size_t mark = dev.trace_lines().size();
    QZ_U16 gain = 7, offset = 9;
    EXPECT_EQ(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_GAIN, &gain), 1u);
    // The trace length between the two attributes, used below to tell which of them a mute belongs
    // to.
    const size_t mid = dev.trace_lines().size();
    EXPECT_EQ(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_OFFSET, &offset), 1u);
    // Its calls are recorded after mid, so a mute made here would be counted with those of the
    // offset.
    EXPECT_EQ(QZ_DEMO_V3D_UninstallEnv(0), 8u);
    qztest::captured_stdout();
    size_t mutes_gain = 0, mutes_offset = 0;
    auto all = calls_since(dev, mark);
    // Index i of the list is line mark + i of the trace. With mark 100 and mid 104, entries 0 to 3
    // belong to the gain and later ones to the offset. This relies on each trace line since mark
    // giving exactly one call.
    for (size_t i = 0; i < all.size(); ++i)
        (mark + i < mid ? mutes_gain : mutes_offset) += all[i].fn == "QZ_DISPLAY_EnableWindowMute";
    EXPECT_EQ(mutes_gain, 1u);
    EXPECT_EQ(mutes_offset, 0u);
    v3dtest::reset();
}

// The two mutes are nested: the output is muted before the window and unmuted after it, at least
// 100 ms later. The second half checks that a closed output is left out of the bracket.
TEST(V3dOperations, OnASetTopBoxTheOutputUnmutesAfterTheWindowAndNeverOnceClosed) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    qztest::capture_stdout();
    const QZ_HANDLE h = open_on(1);
    size_t mark = dev.trace_lines().size();
    EXPECT_EQ(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_TOP_BOTTOM), 1u);
    std::vector<std::string> seq;
    uint64_t window_unmute = 0, output_unmute = 0;
    for (const Call& c : calls_since(dev, mark)) {
        seq.push_back(c.fn);
        if (c.fn == "QZ_DISPLAY_DisableWindowMute") window_unmute = c.ms;
        if (c.fn == "QZ_DISPOUT_DisableMute") output_unmute = c.ms;
    }
    const std::vector<std::string> want = {"QZ_DISPOUT_EnableMute",        "QZ_DISPLAY_EnableWindowMute",
                                           "QZ_PWM_SetAttr",               "QZ_V3D_Enable3d",
                                           "QZ_DISPLAY_DisableWindowMute", "QZ_DISPOUT_DisableMute"};
    EXPECT_EQ(seq, want);
    EXPECT_GE(output_unmute, window_unmute + 100);
    // Closes the handle and then the output. The value in h is used again below on purpose, and
    // the switch must then return 0.
    EXPECT_EQ(QZ_DEMO_V3D_Close(h), 1u);
    EXPECT_EQ(QZ_DEMO_V3D_DeInit(), 1u);
    // The platform stays a set-top box, but the closed output is not muted again.
    mark = dev.trace_lines().size();
    EXPECT_EQ(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_TOP_BOTTOM), 0u);
    qztest::captured_stdout();
    for (const Call& c : calls_since(dev, mark)) EXPECT_NE(c.module, "DISPOUT") << c.line;
    v3dtest::reset();
}

// The attribute first asks for an existing GPIO handle and opens one only if there is none. It
// closes just what it opened, so the two halves differ by the open and close calls.
TEST(V3dOperations, PanelGpioLeavesAHandleItFoundOpen) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    qztest::capture_stdout();
    const QZ_HANDLE h = open_on(0);
    // Nobody holds the GPIO: it is opened, and closed again.
    size_t mark = dev.trace_lines().size();
    QZ_U8 on = 1;
    EXPECT_EQ(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO, &on), 1u);
    std::vector<std::string> seq;
    for (const Call& c : calls_since(dev, mark))
        if (c.module == "GPIO") seq.push_back(c.fn);
    // The get finds nothing here, so the open follows, and the close gives back what was opened.
    EXPECT_EQ(seq, (std::vector<std::string>{"QZ_GPIO_Init", "QZ_GPIO_GetHandle", "QZ_GPIO_Open", "QZ_GPIO_Close",
                                             "QZ_GPIO_DeInit"}));
    // A holder's GPIO is used and left open for it.
    QZ_GPIO_InitParams_t init{sizeof init, 0, 0};
    ASSERT_EQ(QZ_GPIO_Init(&init), QZ_OK);
    QZ_GPIO_OpenParams_t open{sizeof open, 0, 0};
    QZ_HANDLE held = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_GPIO_Open(&open, &held), QZ_OK);
    // Marked after the holder's own Init and Open, which would otherwise appear in the sequence
    // below.
    mark = dev.trace_lines().size();
    EXPECT_EQ(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO, &on), 1u);
    seq.clear();
    for (const Call& c : calls_since(dev, mark))
        if (c.module == "GPIO") seq.push_back(c.fn);
    // Init and DeInit still run as a pair, but with the holder's handle found there is neither an
    // open nor a close.
    EXPECT_EQ(seq, (std::vector<std::string>{"QZ_GPIO_Init", "QZ_GPIO_GetHandle", "QZ_GPIO_DeInit"}));
    QZ_HANDLE again = QZ_INVALID_HANDLE;
    // The attribute has already made its DeInit call, so a successful get shows that this did not
    // take the GPIO from its holder.
    EXPECT_EQ(QZ_GPIO_GetHandle(&again), QZ_OK) << "the holder's GPIO is still open";
    qztest::captured_stdout();
    v3dtest::reset();
}

}  // namespace
