// The GPIO console commands over their three handle tables, the flows' pin report and the
// interrupt road from a board timeline to the callback.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board/qz_demo_gpio.h"
#include "capture.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

size_t count_calls(const qztest::TempDevice& dev, const std::string& fn) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(" GPIO " + fn + "(") != std::string::npos;
    return n;
}

class GpioDemo : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_GPIO_VariableInit();
        _u8GpioDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
        ASSERT_EQ(QZ_DEMO_SCRIPT_GPIO_Init(), 1u);
    }
    void TearDown() override {
        while (QZ_GPIO_DeInit() == QZ_OK) {
        }
    }
    qztest::TempDevice dev_;
};

TEST_F(GpioDemo, ConsoleCommandsOverTheHandleTables) {
    // One row per command: what it answers, and how many calls of the API function it makes.
    struct Step {
        const char* what;
        QZ_U32 (*run)();
        QZ_U32 result;
        const char* api;
        size_t calls;  // calls of `api` so far
    };
    const Step steps[] = {
        {"open", [] { return QZ_DEMO_SCRIPT_GPIO_Open(0); }, 1, "QZ_GPIO_Open", 1},
        {"open again: no call", [] { return QZ_DEMO_SCRIPT_GPIO_Open(0); }, 1, "QZ_GPIO_Open", 1},
        {"close of an empty got slot", [] { return QZ_DEMO_SCRIPT_GPIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_GET); }, 0,
         "QZ_GPIO_Close", 0},
        {"first close only counts down", [] { return QZ_DEMO_SCRIPT_GPIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN); }, 1,
         "QZ_GPIO_Close", 0},
        {"second close closes", [] { return QZ_DEMO_SCRIPT_GPIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN); }, 1,
         "QZ_GPIO_Close", 1},
        {"close of the emptied slot", [] { return QZ_DEMO_SCRIPT_GPIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN); }, 0,
         "QZ_GPIO_Close", 1},
        {"get with nothing open", [] { return QZ_DEMO_SCRIPT_GPIO_GetHandle(); }, 0, "QZ_GPIO_GetHandle", 1},
        {"open for get and dup", [] { return QZ_DEMO_SCRIPT_GPIO_Open(0); }, 1, "QZ_GPIO_Open", 2},
        {"get", [] { return QZ_DEMO_SCRIPT_GPIO_GetHandle(); }, 1, "QZ_GPIO_GetHandle", 2},
        {"get into a full slot: no call", [] { return QZ_DEMO_SCRIPT_GPIO_GetHandle(); }, 1, "QZ_GPIO_GetHandle", 2},
        {"dup", [] { return QZ_DEMO_SCRIPT_GPIO_DupHandle(1); }, 1, "QZ_GPIO_DupHandle", 1},
        {"set output on the dup", [] {
             return QZ_DEMO_SCRIPT_GPIO_SetOutput(E_QZ_DEMO_SCRIPT_HANDLE_DUP, 16, E_QZ_GPIO_LEVEL_HIGH,
                                                  E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG);
         }, 1, "QZ_GPIO_SetOutput", 1},
        {"dup closes at once", [] { return QZ_DEMO_SCRIPT_GPIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_DUP); }, 1,
         "QZ_GPIO_Close", 2},
        {"set output on the emptied dup slot calls with the invalid handle", [] {
             return QZ_DEMO_SCRIPT_GPIO_SetOutput(E_QZ_DEMO_SCRIPT_HANDLE_DUP, 16, E_QZ_GPIO_LEVEL_HIGH,
                                                  E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG);
         }, 0, "QZ_GPIO_SetOutput", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.run(), s.result);
        EXPECT_EQ(count_calls(dev_, s.api), s.calls);
    }
    EXPECT_EQ(_hGPIODup[0], QZ_INVALID_HANDLE);
    EXPECT_NE(_hGPIOGet[0], QZ_INVALID_HANDLE);
}

// A counter that is already 0 must not wrap and must not close a handle the console still shows.
TEST_F(GpioDemo, CloseWithAZeroCounterIsRefused) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_GPIO_Open(0), 1u);
    _u32GPIOOpenCnt[0] = 0;
    qztest::capture_stdout();
    _u8GpioDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_WARN;
    EXPECT_EQ(QZ_DEMO_SCRIPT_GPIO_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[QZ DEMO WRN END]"), std::string::npos) << out;
    EXPECT_EQ(_u32GPIOOpenCnt[0], 0u);
    EXPECT_EQ(count_calls(dev_, "QZ_GPIO_Close"), 0u);
}

// The pin report names the logical level and the pad level it means, for both invert settings.
TEST_F(GpioDemo, PinReportFollowsInversion) {
    ASSERT_EQ(QZ_DEMO_GPIO_Open(), 1u);
    struct Case {
        QZ_U8 invert, level;  // the flow's level argument: 0 drives the API level 1
        const char* text;
    } cases[] = {
        {0, 0, "==>Level: On(level high)\n==>Invert: FALSE"},
        {0, 1, "==>Level: Off(level low)\n==>Invert: FALSE"},
        {1, 0, "==>Level: On(level low)\n==>Invert: TRUE"},
        {1, 1, "==>Level: Off(level high)\n==>Invert: TRUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(QZ_DEMO_GPIO_Set(16, 1, c.invert, c.level), 1u);
        qztest::capture_stdout();
        EXPECT_EQ(QZ_DEMO_GPIO_Get(16), 1u);
        std::string out = qztest::captured_stdout();
        EXPECT_NE(out.find("==>Direction: Output"), std::string::npos) << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
}

// The auto test passes on a sound board, with one pass line and no fail line.
TEST_F(GpioDemo, AutoTestPassesOnASoundBoard) {
    qztest::capture_stdout();
    EXPECT_EQ(Auto_Test_Gpio_main(), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[qz_demo_gpio]"), std::string::npos);
    EXPECT_NE(out.find("[QZ_DEMO_AUTO_GPIO_Start]auto test pass"), std::string::npos) << out;
    EXPECT_EQ(out.find("auto test fail"), std::string::npos) << out;
}

struct Seen {
    std::atomic<int> calls{0};
    std::atomic<int> level{-1};
    std::atomic<bool> on_caller{false};
} seen;
std::atomic<std::thread::id> test_thread;

void on_edge(QZ_HANDLE, QZ_U32 event, void* data) {
    if (event != QZ_GPIO_EVENT_INTERRUPT || !data) return;
    seen.level = static_cast<QZ_GPIO_InterruptData_t*>(data)->u8Level;
    seen.on_caller = std::this_thread::get_id() == test_thread.load();
    ++seen.calls;
}

TEST(GpioInterrupt, BoardTimelineEdgeReachesTheCallback) {
    // Pin 11 rises 100 ms after its interrupt is enabled, falls at 600 ms and rises again at
    // 1100 ms. Only rising edges interrupt: the second call, in order after the falling edge,
    // shows that the falling edge called nothing.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"gpio": {"inputs": [{"pin": 11, "level": 0, "from": "interrupt",
        "timeline": [{"at_ms": 100, "level": 1}, {"at_ms": 600, "level": 0}, {"at_ms": 1100, "level": 1}]}]}})"));
    test_thread = std::this_thread::get_id();
    seen.calls = 0;
    ASSERT_EQ(QZ_DEMO_GPIO_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_GPIO_Open(), 1u);
    QZ_GPIO_CallbackParams_t cb = {0, on_edge, 0};
    ASSERT_EQ(QZ_GPIO_RegisterCallback(_hGPIOFlowHandle, &cb), QZ_OK);
    QZ_GPIO_Interrupt_t intr{sizeof(QZ_GPIO_Interrupt_t), 11, QZ_GPIO_INTERRUPT_RISING};
    ASSERT_EQ(QZ_GPIO_EnableInterrupt(_hGPIOFlowHandle, intr), QZ_OK);
    ASSERT_TRUE(qztest::wait_until([] { return seen.calls >= 1; }));
    EXPECT_EQ(seen.level, 1);
    ASSERT_TRUE(qztest::wait_until([] { return seen.calls >= 2; }));
    EXPECT_EQ(seen.level, 1) << "the falling edge called";
    EXPECT_FALSE(seen.on_caller);

    // The demo's own callback prints its line, at the rise after the interrupt is enabled again.
    ASSERT_EQ(QZ_DEMO_GPIO_UnRegisterCallback(), 1u);
    {
        qztest::StdoutPipe out;
        ASSERT_EQ(QZ_DEMO_GPIO_RegisterCallback(), 1u);
        ASSERT_EQ(QZ_GPIO_DisableInterrupt(_hGPIOFlowHandle), QZ_OK);
        intr.u8Setting = 0;  // both edges
        ASSERT_EQ(QZ_GPIO_EnableInterrupt(_hGPIOFlowHandle, intr), QZ_OK);
        EXPECT_TRUE(out.wait_count("Reveive GPIO interrupt!!!!!!!!", 1)) << out.text();
        ASSERT_EQ(QZ_DEMO_GPIO_UnRegisterCallback(), 1u);
    }
    EXPECT_EQ(QZ_DEMO_GPIO_Close(), 1u);
    EXPECT_EQ(QZ_DEMO_GPIO_DeInit(), 1u);
}

// The pad's timeline starts at the Init by default and at the pin's interrupt enabling with
// "from": "interrupt"; the board cannot name another start.
TEST(GpioInterrupt, TimelineStartsAtTheCallTheBoardNames) {
    struct Case {
        const char* from;
        int before_enable;  // the pad's level once the first step is due after Init
    } cases[] = {{"init", 1}, {"interrupt", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        nlohmann::json pin = {{"pin", 11}, {"level", 0}, {"from", c.from}};
        pin["timeline"] = nlohmann::json::array({{{"at_ms", 50}, {"level", 1}}});
        qztest::TempDevice dev(nlohmann::json{{"gpio", {{"inputs", nlohmann::json::array({pin})}}}});
        ASSERT_EQ(QZ_DEMO_GPIO_Init(), 1u);
        ASSERT_EQ(QZ_DEMO_GPIO_Open(), 1u);
        auto level = [] {
            QZ_U32 on_off = 9;  // 0 for a high pin
            QZ_U8 invert = 0;
            EXPECT_EQ(QZ_GPIO_GetOnOff(_hGPIOFlowHandle, 11, &on_off, &invert), QZ_OK);
            return on_off == 0 ? 1 : 0;
        };
        qzsim::sleep_ms(100);  // the step is due on the Init's clock
        EXPECT_EQ(level(), c.before_enable);
        QZ_GPIO_Interrupt_t intr{sizeof(QZ_GPIO_Interrupt_t), 11, 0};
        ASSERT_EQ(QZ_GPIO_EnableInterrupt(_hGPIOFlowHandle, intr), QZ_OK);
        EXPECT_TRUE(qztest::wait_until([&] { return level() == 1; }));
        EXPECT_EQ(QZ_DEMO_GPIO_Close(), 1u);
        EXPECT_EQ(QZ_DEMO_GPIO_DeInit(), 1u);
    }
    // Another start is refused with the device, naming the key.
    qztest::TempDevice bad(nlohmann::json::parse(R"({"gpio": {"inputs": [{"pin": 11, "from": "open"}]}})"));
    std::string err;
    EXPECT_FALSE(qzsim::board_load(&err));
    EXPECT_NE(err.find(R"("/gpio/inputs/0/from": "open" is not)"), std::string::npos) << err;
}

TEST(GpioEntry, MenuDispatchesOnTheFirstCharacter) {
    qztest::TempDevice dev;
    struct Case {
        std::vector<const char*> args;
        std::vector<const char*> present, absent;
    } cases[] = {
        {{"demo_gpio"}, {"Usage:./demo_gpio num", "          3(gpio handle test)"}, {"gpio test start"}},
        {{"demo_gpio", "7"}, {"gpio test start ......", "gpio test end ......"}, {"TEST:"}},
        {{"demo_gpio", "2"}, {"eGpioDevFunCtl=59,u8GpioNum=45;", "TESET:Get Gpio PAD number success!"}, {"fail"}},
        {{"demo_gpio", "1x"}, {"TEST: QZ_DEMO_GPIO_Set OUT success!", "TEST: QZ_DEMO_GPIO_DeInit success!"}, {"fail!"}},
        {{"demo_gpio", "3"}, {"gpio test end"}, {"QZ_GPIO_Init fail", "QZ_GPIO_GetHandle fail -------1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
        qztest::capture_stdout();
        EXPECT_EQ(DEMO_GPIO_main(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data())), 0);
        std::string out = qztest::captured_stdout();
        for (const char* p : c.present) EXPECT_NE(out.find(p), std::string::npos) << p << "\n" << out;
        for (const char* a : c.absent) EXPECT_EQ(out.find(a), std::string::npos) << a << "\n" << out;
    }
}

}  // namespace
