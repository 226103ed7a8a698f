// The IR model's two key sources and the console commands over them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "board/qz_demo_irrt.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

using namespace std::chrono_literals;

// Feeds IR keys to the receiver from the device's configured timeline and from a fifo the test
// writes to, first through the API and then through the console commands. Receives that must block
// run on threads of their own, so the test thread can meanwhile write the rest of a key or end the
// wait. Sent keys are checked in the state file ir0.sent.
TEST(Irrt, KeysFromTheTimelineThenTheFifoAndExitEndsAWait) {
    qztest::TempDevice dev(nlohmann::json{{"ir", {{"keys", {{{"at_ms", 0}, {"key", 0x46}}, {{"at_ms", 0}, {"key", 0x47}}}}}}});
    ASSERT_EQ(QZ_IRRT_Init(0), QZ_OK);
    QZ_HANDLE a = QZ_INVALID_HANDLE, b = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_IRRT_Open(&a), QZ_OK);
    ASSERT_EQ(QZ_IRRT_Open(&b), QZ_OK);
    EXPECT_NE(a, b) << "a second open gives a second handle";
    QZ_U32 key = 0;
    ASSERT_EQ(QZ_IRRT_ReceiveRequire(a, &key, 100), QZ_OK);
    EXPECT_EQ(key, 0x46u);
    ASSERT_EQ(QZ_IRRT_ReceiveRequire(b, &key, 100), QZ_OK);
    EXPECT_EQ(key, 0x47u);
    // Handle a took 0x46 and b took 0x47, so the timeline has no key left for either and this wait
    // runs out.
    EXPECT_EQ(QZ_IRRT_ReceiveRequire(a, &key, 50), QZ_ERR_TIMEOUT);

    // With O_NONBLOCK, opening a fifo for writing fails at once when nobody has it open for
    // reading, instead of hanging the test.
    int fd = open(dev.state("ir0.fifo").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The line "junk" must yield no key, and "0x1" has no newline yet, so it must not be delivered
    // as key 1.
    ASSERT_EQ(write(fd, "junk\n0x1", 8), 8);
    auto got = std::async(std::launch::async, [a] {
        QZ_U32 k = 0;
        return QZ_IRRT_ReceiveRequire(a, &k, 5000) == QZ_OK ? k : 0;
    });
    // Gives the receiver time to take the unfinished line, so that "5" arrives separately and
    // completes 0x15.
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(write(fd, "5\n", 2), 2);
    EXPECT_EQ(got.get(), 0x15u) << "a line split over two writes";
    close(fd);

    auto waiting = std::async(std::launch::async, [b] {
        QZ_U32 k = 0;
        return QZ_IRRT_ReceiveRequire(b, &k, 10000);
    });
    std::this_thread::sleep_for(50ms);
    // The exit is called on a while the wait is on b: it ends that wait with QZ_ERR_FAILED, long
    // before its ten seconds are over.
    EXPECT_EQ(QZ_IRRT_ReceiveExit(a), QZ_OK);
    EXPECT_EQ(waiting.get(), QZ_ERR_FAILED);
    EXPECT_EQ(QZ_IRRT_TransmitRequire(a, 0x46), QZ_OK);
    EXPECT_EQ(qztest::read_file(dev.state("ir0.sent")), "0x46\n");
    QZ_IRRT_Close(a);
    QZ_IRRT_Close(b);
    QZ_IRRT_DeInit();
}

TEST(IrrtConsole, OpenTwiceKeepsTheSecondAndEmptySlotsFail) {
    qztest::TempDevice dev(nlohmann::json{{"ir", {{"keys", {{{"at_ms", 0}, {"key", 0x2A}}}}}}});
    QZ_DEMO_SCRIPT_IRRT_VariableInit();
    _u8IrrtDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_IRRT_Test(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_Init(0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_Open(), 1u);
    // The second open overwrites slot 0, so the first handle is kept here to be closed directly
    // before the de-init.
    QZ_HANDLE first = _hIRRTOpen[0];
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_Open(), 1u);
    EXPECT_NE(_hIRRTOpen[0], first);
    // Nothing has filled the GET slot, so the command fails even though an opened handle exists.
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_ReceiveExit(E_QZ_DEMO_SCRIPT_HANDLE_GET, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_ReceiveRequire(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_TransmitRequire(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    QZ_IRRT_Close(first);
    EXPECT_EQ(QZ_DEMO_SCRIPT_IRRT_DeInit(), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("]: qz_demo_irrt[QZ DEMO ERR END]"), std::string::npos) << out;
    EXPECT_NE(out.find("IR key: 0x2a\n"), std::string::npos) << out;
    EXPECT_EQ(qztest::read_file(dev.state("ir0.sent")), "0x2a\n");
}

}  // namespace
