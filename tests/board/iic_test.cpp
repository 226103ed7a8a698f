// The IIC tests and console commands against the register-map slaves of the board model.
#include <gtest/gtest.h>

#include <string>

#include "board/qz_demo_iic.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

// Runs the IIC demo tests and console commands in-process, each on a temporary device of its own,
// and judges them by return value, by printed text and, where tracing is enabled, by how many API
// calls the trace holds. The IIC module's state belongs to the process rather than to the device
// object, so the tests finish with deinit_all, which repeats the de-init until it stops returning
// QZ_OK.
size_t count_calls(const qztest::TempDevice& dev, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(text) != std::string::npos;
    return n;
}

void deinit_all() {
    while (QZ_IIC_DeInit() == QZ_OK) {
    }
}

// The expectations on return values sit inside fn, so one run gives both the result check and the
// printed text.
std::string captured(const std::function<void()>& fn) {
    qztest::capture_stdout();
    fn();
    return qztest::captured_stdout();
}

TEST(IicTest, WritesAndReadsBackTheByteOnTheDefaultSlave) {
    qztest::TempDevice dev;
    std::string out = captured([] { EXPECT_EQ(Auto_Test_Iic_main(), 0u); });
    EXPECT_NE(out.find("===> Read data :128\n"), std::string::npos) << out;
    EXPECT_EQ(qztest::verdicts(out), std::vector<std::string>{"qz_demo_iic QZ_DEMO_IIC_Start pass"});

    // The byte belongs to the slave: it is still there after the module went down and up.
    QZ_IIC_InitParams_t init{8, 0, 1};
    QZ_IIC_OpenParams_t open{12, 0, 0, 0};
    QZ_HANDLE h;
    ASSERT_EQ(QZ_IIC_Init(&init), QZ_OK);
    ASSERT_EQ(QZ_IIC_Open(&open, &h), QZ_OK);
    // Three address bytes select the register and two data bytes are read: the first must be the
    // 128 (0x80) the demo wrote, the second comes from the register after it.
    uint8_t addr[3] = {0x21, 0x23, 0x25}, in[2] = {0, 0};
    QZ_IIC_Request_t rd{0xC0, 3, 0, addr, 2, 0, in};
    ASSERT_EQ(QZ_IIC_Read(h, &rd), QZ_OK);
    EXPECT_EQ(in[0], 0x80);
    EXPECT_EQ(in[1], 0xFF) << "the next register reads the fill";
    // The highest three-byte address: a two-byte read starting here would need one register more
    // than exists, so the whole request is refused.
    uint8_t last[3] = {0xFF, 0xFF, 0xFF};
    QZ_IIC_Request_t past{0xC0, 3, 0, last, 2, 0, in};
    EXPECT_EQ(QZ_IIC_Read(h, &past), QZ_ERR_INVALID_PARAMETER) << "never past the last register";
    deinit_all();
}

TEST(IicTest, AnAbsentSlaveGivesOneFailLine) {
    // An empty device list leaves no slave to answer; the failing test then returns 255 and prints
    // a single verdict.
    qztest::TempDevice dev(nlohmann::json{{"iic", {{"devices", nlohmann::json::array()}}}});
    std::string out = captured([] { EXPECT_EQ(Auto_Test_Iic_main(), 255u); });
    EXPECT_EQ(qztest::verdicts(out), std::vector<std::string>{"qz_demo_iic QZ_DEMO_IIC_Start fail"}) << out;
    deinit_all();
}

TEST(IicTest, SoftwareTestPassesOnlyWhenNothingFailedAndCloses) {
    {
        qztest::TempDevice dev;
        dev.enable_trace();
        std::string out = captured([] { EXPECT_EQ(QZ_DEMO_SWIIC_Start(), 0u); });
        EXPECT_EQ(qztest::verdicts(out), std::vector<std::string>{"qz_demo_iic QZ_DEMO_SWIIC_Start pass"}) << out;
        EXPECT_EQ(count_calls(dev, "QZ_IIC_Close("), 1u);
        deinit_all();
    }
    // The slave is present but read-only, so this run differs from the passing one in the slave
    // alone. The block above has already ended the first device's life.
    qztest::TempDevice dev(nlohmann::json{{"iic", {{"devices", {{{"read_only", true}}}}}}});
    std::string out = captured([] { EXPECT_EQ(QZ_DEMO_SWIIC_Start(), 255u); });
    EXPECT_EQ(qztest::verdicts(out), std::vector<std::string>{"qz_demo_iic QZ_DEMO_SWIIC_Start fail"}) << out;
    deinit_all();
}

TEST(IicConsole, GroupIdsSpeedsAndInitResults) {
    qztest::TempDevice dev;
    dev.enable_trace();
    QZ_DEMO_SCRIPT_IIC_VariableInit();
    // The info level matters further down, where the pass block must be missing from the output of
    // a successful open.
    _u8IicDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    ASSERT_EQ(QZ_DEMO_SCRIPT_IIC_Init(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IIC_Init(), 1u) << "already up passes";

    struct Refused {
        const char* what;
        QZ_U32 (*run)();
    } refused[] = {
        {"open 143", [] { return QZ_DEMO_SCRIPT_IIC_Open(143, 1); }},
        {"get 143", [] { return QZ_DEMO_SCRIPT_IIC_GetHandle(143); }},
        {"dup 200", [] { return QZ_DEMO_SCRIPT_IIC_DupHandle(200, 1); }},
        {"close 143", [] { return QZ_DEMO_SCRIPT_IIC_Close(143, E_QZ_DEMO_SCRIPT_HANDLE_OPEN); }},
        {"debug 143", [] { return QZ_DEMO_SCRIPT_IIC_SetDebugLevel(143, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, QZ_DBG_LEVEL_ALL); }},
        {"speed 6", [] { return QZ_DEMO_SCRIPT_IIC_SetSpeed(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 6, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG); }},
    };
    // Group 143 is the first one refused, as 142 is accepted below; likewise speed 6 is refused
    // and speed 5 accepted. Each refusal must return 0 and print the error block.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        std::string out = captured([&] { EXPECT_EQ(r.run(), 0u); });
        EXPECT_NE(out.find("qz_demo_iic[QZ DEMO ERR END]"), std::string::npos) << out;
    }
    // The four counts are summed, so a single refused command that got through to one of these
    // calls would make the total non-zero.
    EXPECT_EQ(count_calls(dev, "QZ_IIC_Open(") + count_calls(dev, "QZ_IIC_GetHandle(") +
                  count_calls(dev, "QZ_IIC_SetSpeed(") + count_calls(dev, "QZ_IIC_SetDebug("),
              0u);

    std::string out = captured([] { EXPECT_EQ(QZ_DEMO_SCRIPT_IIC_Open(142, 0), 1u); });
    EXPECT_NE(out.find("QZ_IIC_Open gID = 142 success!\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("QZ DEMO PASS"), std::string::npos) << "the pass block only from level 4";
    EXPECT_EQ(QZ_DEMO_SCRIPT_IIC_SetSpeed(142, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 5, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG), 1u);
    // Exactly one call: speed 5 got through, and the refused speed 6 left nothing in the trace.
    EXPECT_EQ(count_calls(dev, "QZ_IIC_SetSpeed(") , 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IIC_Close(142, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(_hIICOpen[142], QZ_INVALID_HANDLE);
    // The first close put the slot back to QZ_INVALID_HANDLE, so a second close finds no handle,
    // warns and returns 0.
    out = captured([] { EXPECT_EQ(QZ_DEMO_SCRIPT_IIC_Close(142, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u); });
    EXPECT_NE(out.find("[Warning] Handle is Null"), std::string::npos) << out;
    deinit_all();
}

}  // namespace
