// Offline detection over boards of its own: which ports the task probes, what it reports for
// each, a cable pulled and put back, and a task that ends on a failed open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture.h"
#include "console_run.h"
#include "display/qz_demo_display.h"
#include "inputs/qz_demo_extin_offline.h"
#include "inputs/qz_demo_extin_script.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// Where port 1 is seen connected, then pulled, then back (npos for a step not seen yet).
struct CableSeen {
    size_t in, out, back;
};
CableSeen cable_seen(const std::string& out) {
    const size_t in = out.find("[OFFLINE DETECT]      HDMI2 is CONNECTED");
    const size_t pulled = in == std::string::npos ? in : out.find("[OFFLINE DETECT]      HDMI2 is DISCONNECTED", in);
    const size_t back = pulled == std::string::npos ? pulled : out.find("[OFFLINE DETECT]      HDMI2 is CONNECTED", pulled);
    return {in, pulled, back};
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// HDMI ports 0 and 1 (port 1 pulled at 4 s and back at 6 s: the task's first pass must come
// before the pull, late as a busy emulator may start it) and a VGA port whose status
// changes on every read; no other type has a port.
nlohmann::json offline_board() {
    return nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "timeline": [{"at_ms": 0, "status": 0}]},
        {"type": "hdmi", "index": 1, "timeline": [{"at_ms": 0, "status": 0}],
         "cable": [{"at_ms": 0, "plugged": true}, {"at_ms": 4000, "plugged": false}, {"at_ms": 6000, "plugged": true}]},
        {"type": "vga", "index": 0, "timeline": [{"at_ms": 0, "status": 0}], "read_cycle": [0, 1]}]}})");
}

class ExtinOffline : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_EXTIN_VariableInit();
        ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
        QZ_DEMO_DISPLAY_SetWindowInputSource(0, 0, 9);
        QZ_DEMO_DISPLAY_SetWindowInputSource(0, 1, 9);
    }
    void TearDown() override {
        QZ_DEMO_DISPLAY_SetWindowInputSource(0, 1, 9);
        QZ_EXTIN_DeInit();
    }
    qztest::TempDevice dev_{offline_board()};
};

TEST_F(ExtinOffline, ProbesUnshownPortsAndSeesACablePulledAndPutBack) {
    // The sub window shows HDMI port 0: it is skipped.
    QZ_DEMO_DISPLAY_SetWindowInputSource(0, 1, static_cast<QZ_U16>(E_QZ_EXTIN_INPUTSOURCE_HDMI));
    qztest::StdoutPipe pipe;
    ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenOffLineDetect(), 1u);
    ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenOffLineDetect(), 1u) << "a second start does nothing";
    // Until the task has seen port 1 pulled and back (at 6 s on the board's clock; later when
    // the machine is busy and the task's passes fall behind). Every pass prints every port.
    EXPECT_TRUE(qztest::wait_until([&] { return cable_seen(pipe.text()).back != std::string::npos; }, 60000));
    ASSERT_EQ(QZ_ModuleTest_EXTIN_CloseOfflineDetect(), 1u);
    EXPECT_EQ(_offlineCreate, 0);
    ASSERT_EQ(QZ_ModuleTest_EXTIN_GetOffLineDetectStatus(), 1u);
    EXPECT_TRUE(pipe.wait_count("\r   Vga  is Disconnected \n", 1)) << "the status printer's last line";
    std::string out = pipe.text();

    EXPECT_NE(out.find("stInputCap[2].u32InputSourceCount = 2"), std::string::npos) << out;
    EXPECT_NE(out.find("stInputCap[4].u32InputSourceCount = 0"), std::string::npos) << out;
    EXPECT_NE(out.find("skip online source=9 index=0 SourceType=2"), std::string::npos) << "names the main window";
    EXPECT_EQ(count(out, "HDMI  is"), 0u) << "the shown port is never probed";
    EXPECT_NE(out.find("[OFFLINE DETECT]       VGA  is DISCONNECTED"), std::string::npos)
        << "a status that changes on every read never settles";
    // Port 1: connected, pulled, then back.
    const CableSeen port1 = cable_seen(out);
    EXPECT_NE(port1.in, std::string::npos) << out;
    EXPECT_NE(port1.out, std::string::npos) << out;
    EXPECT_NE(port1.back, std::string::npos) << out;
    EXPECT_NE(out.find("\r  Hdmi1 is Connected \n"), std::string::npos) << "the status printer counts from 0";
    EXPECT_NE(out.find("\r   Vga  is Disconnected \n"), std::string::npos);
    // Types without ports are never opened.
    for (const auto& call : qztest::trace_calls(dev_)) {
        if (call.fn == "QZ_EXTIN_GetHandle" || call.fn == "QZ_EXTIN_Open") {
            EXPECT_TRUE(call.line.find("(2, 1)") != std::string::npos || call.line.find("(1, 0)") != std::string::npos)
                << call.line;
        }
    }
}

TEST_F(ExtinOffline, AFailedOpenEndsTheTaskAndTheStopReturns) {
    dev_.patch_board(nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "cvbs", "index": 0, "timeline": [{"at_ms": 0, "status": 0}], "open_error": 1}]}})"));
    QZ_EXTIN_DeInit();
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    qztest::capture_stdout();
    ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenOffLineDetect(), 1u);
    qztest::wait_until([&] { return _offlineCreate == 0; });
    EXPECT_EQ(_offlineCreate, 0) << "the task cleared it as it ended";
    const uint64_t t0 = qzsim::now_ms();
    EXPECT_EQ(QZ_ModuleTest_EXTIN_CloseOfflineDetect(), 1u);
    EXPECT_LT(qzsim::now_ms() - t0, 500u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[OFFLINE DETECT]["), std::string::npos) << out;
    EXPECT_NE(out.find("][_QZ_Offline_Task]auto test fail"), std::string::npos) << out;
    // And it starts again afterwards.
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_EXTIN_OpenOffLineDetect(), 1u);
    EXPECT_EQ(QZ_ModuleTest_EXTIN_CloseOfflineDetect(), 1u);
    qztest::captured_stdout();
}

TEST(ExtinOfflineStatus, NothingBeforeAnyStartAndAStopWithoutAStartReturns) {
    std::memset(stInputCap, 0, sizeof stInputCap);  // no port known, as at the program's start
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_EXTIN_CloseOfflineDetect(), 1u);
    EXPECT_EQ(QZ_ModuleTest_EXTIN_GetOffLineDetectStatus(), 1u);
    EXPECT_EQ(qztest::captured_stdout(), "");
    QZ_U32 status = 7;
    EXPECT_EQ(QZ_DEMO_EXTIN_DetectSignalStatus(QZ_INVALID_HANDLE, nullptr), 0u);
    EXPECT_EQ(status, 7u);
}

}  // namespace
