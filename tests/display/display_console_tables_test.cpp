// The display console's handle tables: which sequences of open, get, dup and close reach the
// API, what the counters say, and what the accessors hand out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "display/qz_demo_display_script.h"
#include "qztest.h"

namespace {

using K = QZ_DEMO_SCRIPT_HandleType_e;
// The kind chooses one of three tables, and the slot within it comes from the indices: displays 0
// and 1 take slots 0 and 1, and windows follow at 2 + 2 * display + window. Window 1 of display 0
// is slot 3, and window 0 of display 1 is slot 4.
constexpr K kOpen = E_QZ_DEMO_SCRIPT_HANDLE_OPEN, kGet = E_QZ_DEMO_SCRIPT_HANDLE_GET, kDup = E_QZ_DEMO_SCRIPT_HANDLE_DUP;

class DisplayConsoleTables : public ::testing::Test {
protected:
    // The handle tables are globals shared by all tests in the binary, so they are reset here
    // before the module comes up. The error level keeps the handle dumps out of the captured text.
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_DISPLAY_VariableInit();
        _u8DisplayDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
        QZ_DISPLAY_InitParams_t init = {2};
        ASSERT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
    }
    // Tests may leave handles open. The module goes down here while dev_ still exists, because
    // fixture members are destroyed after TearDown, and the next SetUp resets the tables.
    void TearDown() override { QZ_DISPLAY_DeInit(); }
    // How many calls of `fn` the trace holds since the last mark.
    size_t api(const std::string& fn) {
        size_t n = 0, i = 0;
        // The index must advance on every record, so its test stands first in the condition. With
        // mark_ at 5, records 0 to 4 are passed over and counting starts at the sixth.
        for (const auto& c : qztest::trace_calls(dev_))
            if (i++ >= mark_ && c.fn == fn) ++n;
        return n;
    }
    void mark() { mark_ = qztest::trace_calls(dev_).size(); }
    qztest::TempDevice dev_;
    size_t mark_ = 0;
};

// One row of a sequence. A row works on the handles and counters that the rows before it left, so
// rows cannot be reordered or dropped on their own.
struct Step {
    const char* what;
    std::function<QZ_U32()> run;
    QZ_U32 result;
    const char* api_fn;  // the API call it must make, or null for none
};

TEST_F(DisplayConsoleTables, SequencesReachTheApiOnlyOnTheFirstOpenAndTheLastClose) {
    // Display 0 is opened twice, so its first close only lowers the counter from 2 to 1 and the
    // second reaches the API. The got window follows the same pattern, and a third close finds its
    // counter at 0 and is refused.
    const std::vector<Step> steps = {
        {"open display 0", [] { return QZ_DEMO_SCRIPT_DISPLAY_Open(0, 0); }, 1, "QZ_DISPLAY_Open"},
        {"open it again", [] { return QZ_DEMO_SCRIPT_DISPLAY_Open(0, 0); }, 1, nullptr},
        {"open main window", [] { return QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(0, 0, kOpen, 0); }, 1,
         "QZ_DISPLAY_OpenWindowHandle"},
        {"get main window", [] { return QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle(0, 0, kOpen); }, 1,
         "QZ_DISPLAY_GetWindowHandle"},
        {"get it again", [] { return QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle(0, 0, kOpen); }, 1, nullptr},
        {"dup display 0 into slot 3", [] { return QZ_DEMO_SCRIPT_DISPLAY_Dup(0, 1, kOpen, 1); }, 1, "QZ_DISPLAY_Dup"},
        {"dup again", [] { return QZ_DEMO_SCRIPT_DISPLAY_Dup(0, 1, kOpen, 1); }, 1, nullptr},
        {"first close of display 0", [] { return QZ_DEMO_SCRIPT_DISPLAY_Close(0, kOpen); }, 1, nullptr},
        {"second close of display 0", [] { return QZ_DEMO_SCRIPT_DISPLAY_Close(0, kOpen); }, 1, "QZ_DISPLAY_Close"},
        {"close of a never-opened display slot", [] { return QZ_DEMO_SCRIPT_DISPLAY_Close(1, kOpen); }, 0, nullptr},
        {"close of the got window, twice got", [] { return QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(0, 0, kGet); }, 1,
         nullptr},
        {"and again", [] { return QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(0, 0, kGet); }, 1,
         "QZ_DISPLAY_CloseWindowHandle"},
        {"once more on the emptied slot", [] { return QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(0, 0, kGet); }, 0,
         nullptr},
        {"display index 2", [] { return QZ_DEMO_SCRIPT_DISPLAY_Open(2, 0); }, 0, nullptr},
        {"window index 2", [] { return QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(0, 2, kOpen, 0); }, 0, nullptr},
    };
    // Rows are checked against the whole list, so a stray call fails as surely as a missing one.
    // No row names QZ_DISPLAY_GetDisplayHandle, which means a plain open must not use the
    // fallback.
    const char* all[] = {"QZ_DISPLAY_Open", "QZ_DISPLAY_OpenWindowHandle", "QZ_DISPLAY_GetWindowHandle",
                         "QZ_DISPLAY_GetDisplayHandle", "QZ_DISPLAY_Dup", "QZ_DISPLAY_Close",
                         "QZ_DISPLAY_CloseWindowHandle"};
    for (const Step& s : steps) {
        mark();
        // The capture only keeps the commands' messages out of the test output; its text is
        // dropped.
        qztest::capture_stdout();
        QZ_U32 r = s.run();
        qztest::captured_stdout();
        EXPECT_EQ(r, s.result) << s.what;
        // The null test has to come first, since comparing a std::string with a null pointer is
        // undefined.
        for (const char* fn : all) EXPECT_EQ(api(fn), s.api_fn && std::string(fn) == s.api_fn ? 1u : 0u) << s.what << ": " << fn;
    }
    // What is left: the opened main window (1), the duplicate in slot 3 (2); counters never wrap.
    EXPECT_EQ(_hDISPLAYOpenCnt[0], 0u);
    EXPECT_EQ(_hDISPLAYOpen[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(_hDISPLAYOpenCnt[1], 0u);
    EXPECT_EQ(_hDISPLAYOpenCnt[2], 1u);
    EXPECT_EQ(_hDISPLAYGetCnt[2], 0u);
    EXPECT_EQ(_hDISPLAYGet[2], QZ_INVALID_HANDLE);
    // Two dups and no close leave 2, although the API made a single duplicate.
    EXPECT_EQ(_hDISPLAYDupCnt[3], 2u);
}

TEST_F(DisplayConsoleTables, AccessorsHandOutOnlyValidHandlesOfTheRightSlot) {
    qztest::capture_stdout();
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(1, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(1, 0, kOpen, 0), 1u);
    // Display 0 has to be open before the next line, which duplicates its handle into the slot of
    // window 1.
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Dup(0, 1, kOpen, 1), 1u);

    QZ_HANDLE out = 0x1234;
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(0, 1, kDup, &out), 1u);
    EXPECT_EQ(out, _hDISPLAYDup[3]);
    EXPECT_NE(out, _hDISPLAYOpen[0]) << "a handle of its own";
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(1, 0, kOpen, &out), 1u);
    EXPECT_EQ(out, _hDISPLAYOpen[4]) << "display 1, window 0 is slot 4";
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetDispHandleEx(1, kOpen, &out), 1u);
    EXPECT_EQ(out, _hDISPLAYOpen[1]);

    // The calls above overwrote the marker, so it is set again. The four refused calls below share
    // it, and one comparison at the end covers them all.
    out = 0x1234;
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetDispHandleEx(0, kDup, &out), 0u) << "no command fills a display dup slot";
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(2, 0, kOpen, &out), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(0, 0, kGet, &out), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(0, 0, static_cast<K>(3), &out), 0u);
    std::string text = qztest::captured_stdout();
    EXPECT_EQ(out, 0x1234u) << "nothing written on failure";
    // Four calls fail but this message is expected three times, so not every refusal prints it.
    EXPECT_EQ(qztest::count(text, "handle is NULL"), 3u) << text;
    EXPECT_EQ(qztest::count(text, "[AUTO_TEST][qz_demo_display]"), 1u) << "the bad kind's fail verdict";
    EXPECT_NE(text.find("qz_demo_display[QZ DEMO ERR END]"), std::string::npos) << "the index's tag block";
}

TEST_F(DisplayConsoleTables, OpenFallsBackToADuplicateOfTheDisplayHeldElsewhere) {
    QZ_HANDLE elsewhere = QZ_INVALID_HANDLE;
    // This open goes straight to the API, so the console's tables know nothing of it and slot 0
    // stays empty.
    ASSERT_EQ(QZ_DISPLAY_Open(0, &elsewhere), QZ_OK);
    qztest::capture_stdout();
    // The last argument is the fallback switch. With 0 a failed open is final; with 1, as below,
    // the command asks for the existing display handle and duplicates it.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(0, 0), 0u);
    std::string text = qztest::captured_stdout();
    EXPECT_NE(text.find("Open Handle Fail"), std::string::npos);
    EXPECT_EQ(_hDISPLAYOpenCnt[0], 0u);

    mark();
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(0, 1), 1u);
    EXPECT_EQ(api("QZ_DISPLAY_GetDisplayHandle"), 1u);
    EXPECT_EQ(api("QZ_DISPLAY_Dup"), 1u);
    QZ_HANDLE mine = _hDISPLAYOpen[0];
    ASSERT_NE(mine, QZ_INVALID_HANDLE);
    EXPECT_NE(mine, elsewhere);
    // A strong reference: it outlives the other holder's close.
    ASSERT_EQ(QZ_DISPLAY_Close(elsewhere), QZ_OK);
    // Reading the colour is only a probe that the duplicate still works after the first holder has
    // closed.
    QZ_DISPLAY_Color_t c{};
    EXPECT_EQ(QZ_DISPLAY_GetDisplayColor(mine, &c), QZ_OK);
    // The fallback open counted as one open, so this single close is also the last one and
    // releases the duplicate.
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Close(0, kOpen), 1u);
    // The console held the last reference: the display is closed for good.
    QZ_HANDLE dummy = QZ_INVALID_HANDLE;
    EXPECT_NE(QZ_DISPLAY_GetDisplayHandle(0, &dummy), QZ_OK) << "every reference is gone";
}

TEST_F(DisplayConsoleTables, AFallbackWhoseGetFailsFailsTheOpen) {
    // The display is not open anywhere, yet the open fails: the module is down.
    QZ_DISPLAY_DeInit();
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_DISPLAY_Open(0, 1), 0u);
    std::string text = qztest::captured_stdout();
    // The expected text holds the failing call with its parameter names, so renaming them in the
    // command's message breaks this match.
    EXPECT_NE(text.find("QZ_DISPLAY_GetDisplayHandle(u32DspIdx, &_hDISPLAYOpen[u32DspIdx]) return FALSE"),
              std::string::npos)
        << text;
    EXPECT_EQ(_hDISPLAYOpenCnt[0], 0u);
    EXPECT_EQ(_hDISPLAYOpen[0], QZ_INVALID_HANDLE);
    // The module is brought up again so that the DeInit in TearDown has something to shut down.
    QZ_DISPLAY_InitParams_t init = {2};
    ASSERT_EQ(QZ_DISPLAY_Init(&init), QZ_OK);
}

TEST_F(DisplayConsoleTables, HandleDumpsAtLevelFive) {
    _u8DisplayDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_HANDLE_DUMP;
    qztest::capture_stdout();
    QZ_HANDLE out;
    QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(1, 1, kGet, &out);
    std::string text = qztest::captured_stdout();
    // Index 5 is 2 + 2 * 1 + 1 for window 1 of display 1, and type 1 is the get table. Nothing was
    // got, so the slot still shows the invalid handle.
    EXPECT_NE(text.find("===> index:5, hType:1, hRet:0xffffffff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("===>dispIdx:1, winIdx:1, hType:1, saveIdx:5, hRet:0xffffffff\n"), std::string::npos) << text;
}

}  // namespace
