// The serial port through its pseudo-terminal, the watchdog's bites, and the OS layer's tasks,
// semaphores and mutexes, with the demos over them.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "board/qz_demo_os.h"
#include "board/qz_demo_uart.h"
#include "board/qz_demo_wdt.h"
#include "capture.h"
#include "console_run.h"
#include "qz_os.h"
#include "qztest.h"

namespace {

using namespace std::chrono_literals;

// Returns the first line without its newline. A file that does not exist yet gives an empty
// string, which lets the caller poll for it.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

// Opens the port's far end once the model has published it.
int open_far_end(const qztest::TempDevice& dev) {
    const std::string file = dev.dir() + "/state/uart0.pty";
    // Tries for about 5 s, 500 turns of 10 ms. A name that cannot be opened yet is tried again
    // like a missing one, and -1 comes back when time runs out.
    for (int i = 0; i < 500; ++i) {
        std::string name = slurp(file);
        if (!name.empty()) {
            // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the
            // test process.
            int fd = open(name.c_str(), O_RDWR | O_NOCTTY);
            if (fd >= 0) {
                termios t{};
                tcgetattr(fd, &t);
                // Raw mode turns off echo, line buffering and the translation of \r and \n.
                // Without it the bytes compared below would be changed on the way or come back
                // twice.
                cfmakeraw(&t);
                tcsetattr(fd, TCSANOW, &t);
                return fd;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

// Returns as soon as n bytes are there, or with what it has after 10 s. A timeout is not reported,
// so callers compare the text or its length.
std::string read_n(int fd, size_t n) {
    std::string s;
    auto end = std::chrono::steady_clock::now() + 10s;
    while (s.size() < n && std::chrono::steady_clock::now() < end) {
        char buf[64];
        // The set and the timeout are built anew in each turn because select may change both.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 100000};
        if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
        // Asks for no more than is still missing, so bytes beyond n stay in the terminal for a
        // later read.
        ssize_t r = read(fd, buf, std::min(sizeof buf, n - s.size()));
        if (r > 0) s.append(buf, static_cast<size_t>(r));
    }
    return s;
}

// A board whose far end types nothing: the test is the typist.
const nlohmann::json kNobodyTypes{{"uart", {{"peer", nlohmann::json::array()}}}};

TEST(Uart, EchoesNineBytesNulsIncludedAndClosesWithExit) {
    qztest::TempDevice dev(kNobodyTypes);
    qztest::capture_stdout();
    // The demo blocks until its nine characters arrive, so it needs a thread of its own while this
    // one types them.
    auto run = std::async(std::launch::async, [] { return QZ_DEMO_UART_RWTest(); });
    int fd = open_far_end(dev);
    ASSERT_GE(fd, 0);
    // The length is given because the text holds a NUL, at which a plain literal would end. The
    // nine bytes include \r and \n to show that none is translated.
    const std::string typed("ab\0cd\r\nEF", 9);
    ASSERT_EQ(write(fd, typed.data(), typed.size()), 9);
    // The prompt is 14 characters and a NUL, the echo 9 bytes, and the closing text 8 characters
    // and a NUL: 33 bytes in all.
    std::string got = read_n(fd, 15 + 9 + 9);
    // Waits for the demo's thread before the capture ends and the far end is closed, so its last
    // output is caught and its writes still have a reader.
    EXPECT_EQ(run.get(), 1u);
    std::string out = qztest::captured_stdout();
    close(fd);
    EXPECT_EQ(got, std::string("Input 9 Chars:\0", 15) + typed + std::string("\r\nExit\r\n\0", 9));
    EXPECT_EQ(qztest::verdicts(out), std::vector<std::string>{"qz_demo_uart QZ_DEMO_UART_RWTest pass"}) << out;
}

TEST(Uart, ATimedOutReadFailsAndLeavesThePortClosedForTheNextRun) {
    qztest::TempDevice dev(nlohmann::json{{"uart", {{"read_timeout_ms", 200}, {"peer", nlohmann::json::array()}}}});
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_UART_RWTest(), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(qztest::count(out, "auto test fail"), 1u) << out;
    EXPECT_EQ(QZ_UART_DeInit(), QZ_ERR_NOT_INITED) << "the failed run took the module down";
    qztest::capture_stdout();
    // Runs after the failure on purpose: it can open the port just because the failed run gave it
    // back.
    EXPECT_EQ(QZ_DEMO_UART_DEBUGSTART_Test(), 1u);
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("TEST: QZ_UART_HostioDebug success!\n"), std::string::npos);
}

TEST(Uart, CallbackTestEchoesUntilTheLetterA) {
    qztest::TempDevice dev(kNobodyTypes);
    qztest::capture_stdout();
    auto run = std::async(std::launch::async, [] { return QZ_DEMO_UART_Test(); });
    int fd = open_far_end(dev);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "xA", 2), 2);
    // Reads the echo before the "a" is typed, so the two characters are known to be back before
    // the test ends. The capital A is echoed like any other character; the lower-case letter stops
    // it.
    std::string echoed = read_n(fd, 2);
    ASSERT_EQ(write(fd, "a", 1), 1);
    EXPECT_EQ(run.get(), 1u);
    qztest::captured_stdout();
    close(fd);
    EXPECT_EQ(echoed, "xA");
}

// The board's far end types its steps after each open, at their moments on the model's clock:
// the default one the nine characters a second after the open; a late one holds the read.
TEST(Uart, TheBoardsFarEndTypesItsStepsAfterTheOpen) {
    struct Case {
        nlohmann::json peer;
        std::string typed;
        uint64_t read_done_after_ms;  // the Read returns no sooner than this after the open
    };
    // The second case lists its steps out of order: "wxyz" at 2500 must come before "abcd" at
    // 2600, and "!" at 3000 is the ninth character. The read cannot be complete before that one,
    // hence the 3000.
    const Case cases[] = {
        {nullptr, "123456789", 2000},  // the default device (the test waits 2 s before it reads)
        {nlohmann::json::array({{{"at_ms", 2600}, {"text", "abcd"}}, {{"at_ms", 2500}, {"text", "wxyz"}},
                                {{"at_ms", 3000}, {"text", "!"}}}),
         "wxyzabcd!", 3000},
    };
    for (const auto& c : cases) {
        // A null peer stands for no configuration at all, so the device's own default applies; it
        // is not passed on as a setting.
        qztest::TempDevice dev(c.peer.is_null() ? nlohmann::json() : nlohmann::json{{"uart", {{"peer", c.peer}}}});
        dev.enable_trace();
        qztest::capture_stdout();
        auto run = std::async(std::launch::async, [] { return QZ_DEMO_UART_RWTest(); });
        int fd = open_far_end(dev);
        std::string got = fd >= 0 ? read_n(fd, 15 + 9 + 9) : "";
        // The result is fetched and the capture ended before the first ASSERT, so a far end that
        // did not open leaves neither a running demo nor a captured stdout behind.
        const QZ_U32 result = run.get();
        std::string out = qztest::captured_stdout();
        ASSERT_GE(fd, 0);
        close(fd);
        EXPECT_EQ(result, 1u) << out;
        EXPECT_EQ(got, std::string("Input 9 Chars:\0", 15) + c.typed + std::string("\r\nExit\r\n\0", 9));
        // The trace stamps a call when it returns: the Init's stamp comes before the open
        // started the far end's clock, the Read's after its bytes came.
        uint64_t before_open = 0, read = 0;
        for (const auto& call : qztest::trace_calls(dev)) {
            if (call.fn == "QZ_UART_Init") before_open = call.ms;
            if (call.fn == "QZ_UART_Read") read = call.ms;
        }
        ASSERT_GT(before_open, 0u);
        // The Init's stamp is no later than the open, so this bound is never stricter than the
        // time measured from the open itself.
        EXPECT_GE(read, before_open + c.read_done_after_ms) << c.peer.dump();
    }
}

// Reads the model's bite count. A file that is missing or empty leaves n at 0, which counts as no
// bite.
int bites(const qztest::TempDevice& dev) {
    std::ifstream in(dev.dir() + "/state/wdt.bites");
    int n = 0;
    in >> n;
    return n;
}

TEST(Watchdog, BitesOnceHeartbeatsStopAndNeverWhileFed) {
    qztest::TempDevice dev(nlohmann::json{{"wdt", {{"check_interval_ms", 20}}}});
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_WDT_Init(), QZ_OK);
    // The second Init reports that the module is up but still counts, which is why DeInit is
    // called twice at the end.
    EXPECT_EQ(QZ_WDT_Init(), QZ_HAS_INITED);
    ASSERT_EQ(QZ_WDT_Open(&h), QZ_OK);
    QZ_WDT_Monitor_t mon{};
    mon.u32Tid = 7;
    ASSERT_EQ(QZ_WDT_AddMonitor(h, &mon, 1), QZ_OK);
    ASSERT_EQ(QZ_WDT_Enable(h, 1), QZ_OK);
    // Feeds for 1.8 s in steps of 300 ms, while the model checks every 20 ms, so a bite between
    // two feeds would show in the count.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(QZ_WDT_SendHeartBeat(h, &mon), QZ_OK);
    }
    EXPECT_EQ(bites(dev), 0);
    qztest::wait_until([&] { return bites(dev) != 0; });
    // Disabled before the count is read again, so that no further bite can come between the wait
    // and the comparison with 1.
    EXPECT_EQ(QZ_WDT_Enable(h, 0), QZ_OK);
    EXPECT_EQ(bites(dev), 1);
    QZ_WDT_Close(h);
    QZ_WDT_DeInit();
    QZ_WDT_DeInit();
}

// Does nothing, but its being installed matters: the default action of SIGINT would end the whole
// test process.
void on_sigint(int) {}

TEST(Watchdog, TestFeedsEveryThreeSecondsUntilInterrupted) {
    qztest::TempDevice dev;
    // The zeroed structure also leaves SA_RESTART unset, so a blocking call cut short by the
    // signal can return with EINTR instead of being resumed.
    struct sigaction sa{}, old{};
    sa.sa_handler = on_sigint;
    sigaction(SIGINT, &sa, &old);
    std::string out;
    {
        // The output has to be followed while the demo is still running, because the interrupt is
        // timed by a line it prints.
        qztest::StdoutPipe pipe;
        ASSERT_EQ(QZ_DEMO_WDT_InstallEnv(), 1u);
        EXPECT_EQ(QZ_DEMO_WDT_InstallEnv(), 1u);
        // Hands over the id of the thread that runs the test, set before the test starts.
        // pthread_kill needs it to send the signal to that thread and not to whichever one the
        // system picks.
        std::promise<pthread_t> self;
        const auto t0 = std::chrono::steady_clock::now();
        auto run = std::async(std::launch::async, [&self] {
            self.set_value(pthread_self());
            return QZ_DEMO_WDT_Test();
        });
        pthread_t t = self.get_future().get();
        // The heartbeat thread feeds once three whole seconds of the clock have turned since its
        // last feed: more than 2 s after the start and 2 s after each feed. An interrupt right
        // after the first feed leaves that one alone, wherever in its second the start fell.
        EXPECT_TRUE(pipe.wait_count("Send heart beat to monitor handle: 0x", 1)) << "no heartbeat";
        EXPECT_GT(std::chrono::steady_clock::now() - t0, 2s) << "fed before its time";
        pthread_kill(t, SIGINT);
        EXPECT_EQ(run.get(), 1u);
        EXPECT_EQ(QZ_DEMO_WDT_UninstallEnv(), 1u);
        EXPECT_TRUE(pipe.wait_count("[DEMO_WDT] interrupted: the watchdog is disabled", 1));
        // Taken after the last expected line has been seen, so the text is complete for the checks
        // that follow the pipe's end.
        out = pipe.text();
    }
    // Puts the previous handler back, so that an interrupt again does what it did before this
    // case.
    sigaction(SIGINT, &old, nullptr);
    EXPECT_NE(out.find("[DEMO_WDT] QZ_WDT_Init.....inited\n[DEMO_WDT] Get handle: "), std::string::npos) << out;
    EXPECT_EQ(qztest::count(out, "Send heart beat to monitor handle: 0x"), 1u) << out;
    EXPECT_EQ(bites(dev), 0);
    EXPECT_EQ(QZ_WDT_DeInit(), QZ_OK) << "the second install's count";
    EXPECT_EQ(QZ_WDT_DeInit(), QZ_ERR_NOT_INITED) << "uninstall took the first down";
}

TEST(OsLayer, DeleteWakesWaitersAndTimeoutsAreMilliseconds) {
    QZ_S32 sem = -1, mtx = -1;
    QZ_OS_SemaphoreParams_t sp{"s", 0};
    ASSERT_EQ(QZ_OS_CreateSemaphore(&sp, &sem), QZ_OK);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QZ_OS_ObtainSemaphore(sem, 50), QZ_ERR_TIMEOUT);
    // The margin of 5 ms allows for a timer that ends slightly early.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 45ms);
    auto waiter = std::async(std::launch::async, [sem] { return QZ_OS_ObtainSemaphore(sem, QZ_OS_WAIT_FOREVER); });
    // Gives the other thread time to block in the endless wait; a delete that came first would
    // meet no waiter and leave the wake-up untested.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(QZ_OS_DeleteSemaphore(sem), QZ_OK);
    EXPECT_EQ(waiter.get(), QZ_ERR_FAILED);
    // After the delete the number is no longer valid, which is a different answer from the timeout
    // that an existing but empty semaphore gives.
    EXPECT_EQ(QZ_OS_ObtainSemaphore(sem, 0), QZ_ERR_INVALID_PARAMETER);

    QZ_OS_MutexParams_t mp{"m", 0};
    ASSERT_EQ(QZ_OS_CreateMutex(&mp, &mtx), QZ_OK);
    ASSERT_EQ(QZ_OS_ObtainMutex(mtx, 0), QZ_OK);
    // get() waits for the other thread's attempt before this one goes on. The failed release
    // leaves the mutex held, so the release by its holder below still succeeds.
    EXPECT_EQ(std::async(std::launch::async, [mtx] { return QZ_OS_ReleaseMutex(mtx); }).get(), QZ_ERR_FAILED)
        << "only the holder releases";
    EXPECT_EQ(QZ_OS_ReleaseMutex(mtx), QZ_OK);
    EXPECT_EQ(QZ_OS_DeleteMutex(mtx), QZ_OK);

    // The test owns the stack until DeleteTask, which frees it along with the task. It must not be
    // freed afterwards, and the refused FreeMemory below shows that the block is already gone.
    void* stack = QZ_OS_AllocateMemory(4096);
    QZ_OS_TaskParams_t tp{};
    // The entry returns at once, so the task may already have ended when it is deleted; the delete
    // has to succeed in both cases.
    tp.pfnEntry = [](void*) {};
    tp.pStack = stack;
    tp.u32StackSize = 4096;
    QZ_S32 id = -1;
    ASSERT_EQ(QZ_OS_CreateTask(&tp, &id), QZ_OK);
    EXPECT_EQ(QZ_OS_DeleteTask(id), QZ_OK);
    EXPECT_EQ(QZ_OS_FreeMemory(stack), QZ_ERR_INVALID_PARAMETER) << "the delete took the stack back";
}

TEST(OsDemo, TasksRunAndTheCostLinesComeFromTheTasks) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_OS_Task(), 1u);
    EXPECT_EQ(QZ_DEMO_OS_Semaphore(), 1u);
    EXPECT_EQ(QZ_DEMO_OS_Mutex(), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("\n Task running "), std::string::npos);
    // The spelling is the one the demo prints and must stay as it is for the match.
    EXPECT_NE(out.find(" ms to obtain semphore\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" ms to obtain Mutex\n"), std::string::npos) << out;
    // Searches the output of all three demos at once, so a failure line from one of them breaks
    // the case even if its return value was 1.
    EXPECT_EQ(out.find("fail"), std::string::npos) << out;
}

}  // namespace
