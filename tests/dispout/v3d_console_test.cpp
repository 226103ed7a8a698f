// The 3D consoles: the script commands on their one slot, the entries on the module handle,
// and the stand-alone menu on standard input, judged by their blocks and the trace.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "capture.h"
#include "qzsim/qzsim.h"
#include "menu_stdin.h"
#include "qztest.h"
#include "v3d_support.h"

namespace {

using v3dtest::Call;
using v3dtest::calls_since;

// Each call becomes its function name followed by the trace line from its first parenthesis on.
// Whatever stands before the name in the trace is dropped, and one search such as
// "QZ_V3D_Open(size=8) = 0" checks function, arguments and result together.
std::string joined_calls(const std::vector<Call>& calls) {
    std::string s;
    for (const Call& c : calls) s += c.fn + "(" + c.line.substr(c.line.find('(') + 1) + "\n";
    return s;
}

// The rows run in table order against one slot, so a row relies on the state left by the rows
// above it. Moving or removing one can change what later rows should expect.
struct Step {
    const char* what;
    std::function<QZ_U32()> run;
    QZ_U32 result;
    const char* out;    // in the output ("" for nothing to look for)
    const char* calls;  // in the calls it made ("" for none at all)
};

TEST(V3dScript, CommandsOnTheOneSlot) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    // The unit is initialised directly, not through the script's own Init command, with a record
    // that is zero except for its size.
    QZ_V3D_InitParams_t rec{};
    rec.u16SizeofStructure = sizeof rec;
    ASSERT_EQ(QZ_V3D_Init(&rec), QZ_OK);
    const auto GET = E_QZ_DEMO_SCRIPT_HANDLE_GET, OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
    // A value outside the named handle types. The command does not refuse it by itself: the row
    // that uses it expects the unit to be called with handle 0xffffffff and to answer 3.
    const auto bad_type = static_cast<QZ_DEMO_SCRIPT_HandleType_e>(3);
    // Gets are counted. The first get calls the unit, the second only raises the count from 1 to
    // 2, the first close lowers it to 1 without a call, and the second close reaches 0 and closes
    // the handle. Callback flags add up too: registering 1 and then 2 sends 1 | 2 = 0x3, while
    // unregistering 1 sends just 0x1.
    const Step steps[] = {
        {"open index 1", [] { return QZ_DEMO_SCRIPT_V3D_Open(1); }, 0, "qz_demo_v3d[QZ DEMO ERR END]", ""},
        {"close nothing", [&] { return QZ_DEMO_SCRIPT_V3D_Close(0, OPEN); }, 0, "qz_demo_v3d[QZ DEMO ERR END]", ""},
        {"open", [] { return QZ_DEMO_SCRIPT_V3D_Open(0); }, 1, "", "QZ_V3D_Open(size=8) = 0"},
        {"enable index 1", [&] { return QZ_DEMO_SCRIPT_V3D_Enable3d(1, OPEN, E_QZ_V3D_TOP_BOTTOM); }, 0,
         "qz_demo_v3d[QZ DEMO ERR END]", ""},
        {"first get", [] { return QZ_DEMO_SCRIPT_V3D_GetHandle(0); }, 1, "", "QZ_V3D_GetHandle(0) = 0"},
        {"second get only counts", [] { return QZ_DEMO_SCRIPT_V3D_GetHandle(0); }, 1, "", ""},
        {"first close of the got one only counts", [&] { return QZ_DEMO_SCRIPT_V3D_Close(0, GET); }, 1, "", ""},
        {"second close closes it", [&] { return QZ_DEMO_SCRIPT_V3D_Close(0, GET); }, 1, "", "QZ_V3D_Close("},
        {"handle type 3", [&] { return QZ_DEMO_SCRIPT_V3D_Enable3d(0, bad_type, E_QZ_V3D_TOP_BOTTOM); }, 0,
         "[AUTO_TEST][qz_demo_v3d]", "QZ_V3D_Enable3d(0xffffffff, 2) = 3"},
        {"rule", [&] { return QZ_DEMO_SCRIPT_V3D_Set3dConvertRule(0, OPEN, E_QZ_V3D_SIDE_BY_SIDE_HALF, E_QZ_V3D_TOP_BOTTOM,
                                                                  E_QZ_V3D_FRAME_PACKING_1080P, E_QZ_V3D_FRAME_PACKING_720P); },
         1, "", "{size 20, 1, 2, 3, 4}) = 0"},
        {"rule read back, panel first", [&] {
             // This row looks for the printed rule, so the level is raised for the one call and
             // put to 1 before returning, which keeps the extra printing out of the rows below.
             // The formats were set in the order 1, 2, 3, 4 and the text puts the fourth in front:
             // 4 1 2 3.
             _u8V3dDemoDbgLevel = 3;
             QZ_U32 r = QZ_DEMO_SCRIPT_V3D_Get3dConvertRule(0, OPEN);
             _u8V3dDemoDbgLevel = 1;
             return r;
         },
         1, "4 1 2 3\n", "QZ_V3D_Get3dConvertRule("},
        {"register 1", [&] { return QZ_DEMO_SCRIPT_V3D_RegisterCallback(0, OPEN, 1); }, 1, "", "flags 0x1) = 0"},
        {"register 2 sends both", [&] { return QZ_DEMO_SCRIPT_V3D_RegisterCallback(0, OPEN, 2); }, 1, "", "flags 0x3) = 0"},
        {"unregister 1", [&] { return QZ_DEMO_SCRIPT_V3D_UnRegisterCallback(0, OPEN, 1); }, 1, "", ", 0x1) = 0"},
        {"detect parameters send the default record",
         [&] { return QZ_DEMO_SCRIPT_V3D_SetAttr(0, OPEN, E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM, 7); }, 1, "",
         ", 6, 14 00 3d 00 02 00 0f 00 0e 00 0f 00 08 00 08 00 02 00 54 00) = 0"},
        {"the capability is refused", [&] { return QZ_DEMO_SCRIPT_V3D_SetAttr(0, OPEN, E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY, 7); },
         0, "[QZ DEMO ERR END]", ""},
        {"a flag as its byte", [&] { return QZ_DEMO_SCRIPT_V3D_SetAttr(0, OPEN, E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH, 0x101); }, 1,
         "", ", 2, 01) = 0"},
        {"demo level 2", [] { return QZ_DEMO_SCRIPT_V3D_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_WARN); }, 1,
         "[QZ DEMO PASS END]\n", ""},
        {"dup", [&] { return QZ_DEMO_SCRIPT_V3D_DupHandle(0, OPEN, 1); }, 1, "", "QZ_V3D_DupHandle("},
        {"close the open one", [&] { return QZ_DEMO_SCRIPT_V3D_Close(0, OPEN); }, 1, "", "QZ_V3D_Close("},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Taken before the step runs, so that calls_since gives the calls of this step and none of
        // the earlier ones.
        const size_t mark = dev.trace_lines().size();
        qztest::capture_stdout();
        const QZ_U32 r = s.run();
        const std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, s.result) << out;
        const std::string calls = joined_calls(calls_since(dev, mark));
        // The two empty strings mean different things: an empty out skips the check, while an
        // empty calls demands that the step made no call at all.
        if (*s.out) {
            EXPECT_NE(out.find(s.out), std::string::npos) << out;
        }
        if (*s.calls) {
            EXPECT_NE(calls.find(s.calls), std::string::npos) << calls;
        } else {
            EXPECT_EQ(calls, "");
        }
    }
    // The loop only searches the output for a part of it. Here the level is already 2 and the
    // whole text is compared, so one extra line would fail.
    qztest::capture_stdout();
    QZ_DEMO_SCRIPT_V3D_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_WARN);
    EXPECT_EQ(qztest::captured_stdout(), "[QZ DEMO PASS END]\n") << "nothing else at level 2";
    v3dtest::reset();
}

TEST(V3dEntries, ModuleHandleCommands) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    qztest::capture_stdout();
    // Open before Init fails and registers nothing.
    size_t mark = dev.trace_lines().size();
    EXPECT_EQ(DEMO_V3D_Open(), 0u);
    std::string calls = joined_calls(calls_since(dev, mark));
    EXPECT_EQ(calls.find("QZ_V3D_RegisterCallback"), std::string::npos) << calls;
    QZ_PWM_DeInit();
    // The rest of the test needs an initialised unit and an open module handle, so these two are
    // asserted and end the test if they fail.
    ASSERT_EQ(DEMO_V3D_Init(0, 0, 0, 5, 1), 1u);
    mark = dev.trace_lines().size();
    ASSERT_EQ(DEMO_V3D_Open(), 1u);
    calls = joined_calls(calls_since(dev, mark));
    // Open registers its events in two separate calls, one with flag 0x1 and one with 0x2, unlike
    // the script command, which sends the accumulated 0x3.
    EXPECT_NE(calls.find("flags 0x1) = 0"), std::string::npos) << calls;
    EXPECT_NE(calls.find("flags 0x2) = 0"), std::string::npos) << calls;
    struct Case {
        uint8_t sel;
        // The value is sent in the width of its attribute, low byte first. 300 is 0x012c, so
        // selector 3 sends the two bytes 2c 01 and selector 1 sends the single byte 2c. Selector 6
        // ignores the value and sends a record that starts with its size, 14 00, which is 20.
        uint16_t value;
        QZ_U32 result;
        const char* call;  // "" for no call
    } cases[] = {{3, 300, 1, ", 3, 2c 01) = 0"}, {1, 300, 1, ", 1, 2c) = 0"}, {7, 1, 1, ", 7, 01) = 0"},
                 {6, 0, 1, ", 6, 14 00 3d 00"},   {5, 1, 0, ""},               {0, 1, 0, ""},
                 {8, 1, 0, ""}};
    for (const Case& c : cases) {
        mark = dev.trace_lines().size();
        EXPECT_EQ(DEMO_V3D_SetAttr(c.sel, c.value), c.result) << int(c.sel);
        // Only the attribute calls are collected. A command may make other calls around them, and
        // a refused selector passes as long as no attribute call was made.
        std::string set;
        for (const Call& k : calls_since(dev, mark))
            if (k.fn == "QZ_V3D_SetAttr") set += k.line;
        if (*c.call) {
            EXPECT_NE(set.find(c.call), std::string::npos) << int(c.sel) << ": " << set;
        } else {
            EXPECT_EQ(set, "") << int(c.sel);
        }
    }
    // A second duplicate gives the first one back; so does a second get.
    ASSERT_EQ(DEMO_V3D_DupHandle(1), 1u);
    // Copied before the second round, because the second duplicate and the second get replace the
    // handles in these globals, and the old values are needed to find their closing calls.
    const QZ_HANDLE first_dup = _hDuphandle;
    ASSERT_EQ(DEMO_V3D_GetHandle(0), 1u);
    const QZ_HANDLE first_get = _hGethandle;
    mark = dev.trace_lines().size();
    ASSERT_EQ(DEMO_V3D_DupHandle(1), 1u);
    ASSERT_EQ(DEMO_V3D_GetHandle(0), 1u);
    calls = joined_calls(calls_since(dev, mark));
    EXPECT_NE(calls.find(qzsim::fmt("QZ_V3D_Close(0x%08x) = 0", first_dup)), std::string::npos) << calls;
    EXPECT_NE(calls.find(qzsim::fmt("QZ_V3D_Close(0x%08x) = 0", first_get)), std::string::npos) << calls;
    // Close takes every event away first.
    mark = dev.trace_lines().size();
    EXPECT_EQ(DEMO_V3D_Close(), 1u);
    // Calls of other modules are left out, so the first two entries show the order within the unit
    // itself: the events go first, then the handle.
    std::vector<std::string> seq;
    for (const Call& k : calls_since(dev, mark))
        if (k.module == "V3D") seq.push_back(k.fn);
    ASSERT_GE(seq.size(), 2u);
    EXPECT_EQ(seq[0], "QZ_V3D_UnRegisterCallback");
    EXPECT_EQ(seq[1], "QZ_V3D_Close");
    // The capture has run since the start of the test, so this text holds the verdicts of the
    // refused selectors as well as those of the callback registration.
    const std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[DEMO_V3D_SetAttr]auto test fail"), std::string::npos);
    EXPECT_NE(out.find("[QZ_DEMO_RegisterV3DCallback]auto test pass"), std::string::npos);
    v3dtest::reset();
}

// The menu's return value goes to *result, and what it printed is returned. The input file is
// written into the directory of dev, which must therefore exist for the whole run.
std::string run_menu(const qztest::TempDevice& dev, const std::string& input, int* result) {
    return menutest::run(dev, input, DEMO_V3D_main, result);
}

TEST(V3dMenu, LinesFromStandardInput) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    // Starts at a value other than the expected 0, so that a result which was never written cannot
    // pass.
    int r = -1;
    const std::string out = run_menu(dev,
                                     "init 1 0 0 5 1\n"
                                     "\n"
                                     "set gain 5\n"
                                     "dup3dhandle 1\n"
                                     "auto\n"
                                     "get3dhandle\n"
                                     "get3dhandle\n"
                                     "3dto2d tb\n" +
                                         std::string(300, 'x') + "\n" +
                                         "close\n",
                                     &r);
    EXPECT_EQ(r, 0) << "the end of the input ends the menu";
    EXPECT_NE(out.find("<><><><><>\n"), std::string::npos) << "an empty line";
    // The echo shows five words. The init line has six, so its last word, 1, does not appear here.
    EXPECT_NE(out.find("<init><1><0><0><5>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Command: get3dhandle\n"), std::string::npos);
    // The input word has 300 characters. A run of 256 in the output would mean that more than 255
    // were kept.
    EXPECT_EQ(out.find(std::string(256, 'x')), std::string::npos) << "a word keeps 255 characters";
    const std::string calls = joined_calls(qztest::trace_calls(dev));
    EXPECT_NE(calls.find("QZ_DISPOUT_Open(2, 0) = 0"), std::string::npos) << "platform 1 from the second word";
    EXPECT_NE(calls.find(", 3, 05 00) = 0"), std::string::npos) << calls;
    // These are set while walking the trace in order, which lets the last one depend on what came
    // before it.
    bool dup_weak = false, detect_failed = false, none_after = false;
    for (const Call& c : qztest::trace_calls(dev)) {
        if (c.fn == "QZ_V3D_DupHandle") dup_weak = c.line.find(", 0) = 0") != std::string::npos;
        if (c.fn == "QZ_V3D_Detect3dFormat") detect_failed = c.line.find(") = 3") != std::string::npos;
        // Counts only once a failed detection has been seen, so a switch to format 0 earlier in
        // the trace would not satisfy the check.
        if (detect_failed && c.fn == "QZ_V3D_Enable3d" && c.line.find(", 0) = 0") != std::string::npos) none_after = true;
    }
    EXPECT_TRUE(dup_weak) << "the strong flag from the third word: 0";
    EXPECT_TRUE(detect_failed) << "no window 0 is open";
    EXPECT_TRUE(none_after) << "auto switches to format 0 after a failed detection";
    EXPECT_NE(calls.find("QZ_V3D_Enable3dTo2d("), std::string::npos);
    // dup, then two gets: the duplicate and the first got handle are closed as they are replaced.
    EXPECT_EQ(qztest::count(calls, "QZ_V3D_GetHandle("), 2u);
    EXPECT_GE(qztest::count(calls, "QZ_V3D_Close("), 3u) << calls;
    v3dtest::reset();
}

}  // namespace
