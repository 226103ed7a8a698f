// The capture flows and console commands over the capture engine: frame sizes, the area the
// frame rate chooses, what the module test connects, the automatic test's count, and dumps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "qz_display.h"
#include "qz_sys.h"
#include "console_run.h"
#include "piped_program.h"
#include "qztest.h"
#include "small_disk.h"
#include "video/qz_demo_cap.h"

namespace {

std::vector<std::string> calls(const qztest::TempDevice& dev, const std::string& module) {
    std::vector<std::string> out;
    for (const auto& c : qztest::trace_calls(dev))
        if (c.module == module) out.push_back(c.line);
    return out;
}
bool any_has(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
        if (x.find(s) != std::string::npos) return true;
    return false;
}
long file_size(const std::string& p) {
    struct stat sb;
    return stat(p.c_str(), &sb) == 0 ? long(sb.st_size) : -1;
}
// Waits (bounded) until the flow's frame callback has handed `n` frames back: each is dumped
// before its buffer goes back, so this is what the dump holds at least, however late the
// capture's threads ran on a loaded machine.
bool frames_done(const qztest::TempDevice& dev, size_t n) {
    return qztest::wait_until([&] {
        size_t done = 0;
        for (const auto& c : calls(dev, "CAP")) done += c.find("QZ_CAP_ProcessDone(") != std::string::npos;
        return done >= n;
    });
}

// The console's commands from a named dump file to capture `id` of display `disp` started, the
// capture connected straight through the API (the display console's tables are empty here).
void start_console_capture(const std::string& path, QZ_U8 id, QZ_U16 w, QZ_U16 h, QZ_U16 rate, QZ_HANDLE disp) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile(path.c_str()), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_Init(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_Open(id, "E_MMAP_ID_DIP_10M_1", w, h, rate, E_CAP_MEM_FORMAT_BGRA), 1u);
    QZ_CAP_ConnectParams_t all{12, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(QZ_CAP_ConnectDisplay(_hCapOpen[id], disp, &all), QZ_OK);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_RegisterCallback(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, id), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_Start(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, id), 1u);
}

}  // namespace

TEST(CaptureFrameSize, ByFormat) {
    struct Case {
        QZ_U32 fmt;
        QZ_U32 bytes;
    } cases[] = {{0, 640 * 480 * 2}, {1, 640 * 480 * 4}, {2, 640 * 480 * 4}, {3, 0}, {7, 0}};
    for (const auto& c : cases) {
        qztest::capture_stdout();
        EXPECT_EQ(_QZ_DEMO_CAP_GetFrameSize(640, 480, c.fmt), c.bytes) << c.fmt;
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(out.find("pixel format not support") != std::string::npos, c.bytes == 0) << c.fmt;
    }
}

// Index 0 captures the display, 1 window 0, 2 window 1; the rate chooses the memory area.
TEST(CaptureModuleTest, IndexChoosesWhatIsConnectedAndRateChoosesTheArea) {
    struct Case {
        QZ_U8 index;
        QZ_U16 rate;
        const char* connect;
        const char* area;
    } cases[] = {{0, 3000, "QZ_CAP_ConnectDisplay", "E_MMAP_ID_DIP_10M_1"},
                 {1, 0, "QZ_CAP_ConnectWindow", "E_DFB_JPD_WRITE"},
                 {2, 3000, "QZ_CAP_ConnectWindow", "E_MMAP_ID_DIP_10M_1"}};
    for (const auto& c : cases) {
        qztest::TempDevice dev;
        dev.enable_trace();
        std::string path = dev.dir() + "/cap.raw";
        qztest::capture_stdout();
        // The windows a playing set-up would have opened.
        QZ_DISPLAY_InitParams_t di{2};
        QZ_HANDLE disp = QZ_INVALID_HANDLE, win[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
        ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
        for (QZ_U8 w = 0; w < 2; ++w) ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(w, disp, &win[w]), QZ_OK);
        ASSERT_EQ(QZ_ModuleTest_Cap_InstallEnv(0, c.index, path.c_str()), 1u);
        EXPECT_EQ(QZ_ModuleTest_Cap_Start(c.rate, E_CAP_MEM_FORMAT_BGRA, 320, 240), 1u);
        EXPECT_TRUE(frames_done(dev, 1)) << int(c.index);
        EXPECT_EQ(QZ_ModuleTest_Cap_Stop(), 1u);
        EXPECT_EQ(QZ_ModuleTest_Cap_UninstallEnv(), 1u);
        for (QZ_HANDLE w : win) QZ_DISPLAY_CloseWindowHandle(w);
        QZ_DISPLAY_Close(disp);
        QZ_DISPLAY_DeInit();
        std::string out = qztest::captured_stdout();
        auto cap = calls(dev, "CAP");
        EXPECT_TRUE(any_has(cap, c.connect)) << int(c.index);
        EXPECT_NE(out.find(std::string("mmap name is ") + c.area), std::string::npos) << int(c.index);
        if (c.index == 2) {
            EXPECT_TRUE(any_has(calls(dev, "DISPLAY"), "QZ_DISPLAY_GetWindowHandle(1"));
        }
        long size = file_size(path);
        EXPECT_GT(size, 0) << int(c.index);
        EXPECT_EQ(size % (320 * 240 * 4), 0) << int(c.index);
    }
}

// 3000 expects 60 frames in the two seconds; a board that caps the rate at 20 a second cannot.
TEST(CaptureAutoTest, CountsTheFramesAndFailsWhenTheBoardCapsTheRate) {
    if (qztest::under_sanitizer() || qztest::under_emulator())
        GTEST_SKIP() << "the frame count is judged against wall-clock pacing, which the emulator and the sanitizers do not keep";
    struct Case {
        nlohmann::json patch;
        const char* line;
        const char* verdict;
    } cases[] = {{nlohmann::json(), "frame count match", "auto test pass"},
                 {{{"cap", {{"max_rate_x100", 2000}}}}, "frame count not match", "auto test fail"}};
    for (const auto& c : cases) {
        qztest::TempDevice dev(c.patch);
        qztest::capture_stdout();
        EXPECT_EQ(Auto_Test_Cap_main(), 0);
        std::string out = qztest::captured_stdout();
        EXPECT_NE(out.find(c.line), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
        EXPECT_NE(out.find(std::string("[Auto_Test_Cap_main]") + c.verdict), std::string::npos);
    }
}

// A dump file that cannot be made fails the install, and the start after it fails too instead
// of passing with its frames going nowhere.
TEST(CaptureModuleTest, StartWithoutADumpFileFails) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    QZ_DISPLAY_InitParams_t di{2};
    QZ_HANDLE disp = QZ_INVALID_HANDLE, win = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(0, disp, &win), QZ_OK);
    EXPECT_EQ(QZ_ModuleTest_Cap_InstallEnv(0, 1, (dev.dir() + "/no/such/folder/cap.raw").c_str()), 0u);
    EXPECT_EQ(QZ_ModuleTest_Cap_Start(2500, E_CAP_MEM_FORMAT_BGRA, 176, 144), 0u);
    QZ_ModuleTest_Cap_UninstallEnv();
    QZ_DISPLAY_CloseWindowHandle(win);
    QZ_DISPLAY_Close(disp);
    QZ_DISPLAY_DeInit();
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("no dump file is open"), std::string::npos) << out;
    EXPECT_EQ(out.find("[QZ_ModuleTest_Cap_Start]auto test pass"), std::string::npos) << out;
}

// A format-0 frame is the luma plane and the interleaved chroma, then zero to the slot's end.
TEST(CaptureModuleTest, SemiPlanarFramesEndInZeroPadding) {
    qztest::TempDevice dev;
    dev.enable_trace();
    std::string path = dev.dir() + "/nv12.raw";
    qztest::capture_stdout();
    ASSERT_EQ(QZ_ModuleTest_Cap_InstallEnv(0, 0, path.c_str()), 1u);
    ASSERT_EQ(QZ_ModuleTest_Cap_Start(0, E_CAP_MEM_FORMAT_YUV420SP, 64, 32), 1u);
    EXPECT_TRUE(frames_done(dev, 1));
    EXPECT_EQ(QZ_ModuleTest_Cap_Stop(), 1u);
    EXPECT_EQ(QZ_ModuleTest_Cap_UninstallEnv(), 1u);
    qztest::captured_stdout();
    std::string data = qztest::read_file(path);
    ASSERT_EQ(data.size(), 64u * 32 * 2);
    for (size_t i = 64 * 32 * 3 / 2; i < data.size(); ++i) ASSERT_EQ(data[i], 0) << i;
    for (size_t i = 0; i < 64 * 32; ++i) ASSERT_GE(uint8_t(data[i]), 16) << i;  // limited-range luma
}

// The console road: a named dump file, a capture of display 0 at a rate, frames written whole;
// ids without a slot and formats the engine has not are refused.
TEST(CaptureConsole, DumpsFramesOfTheConnectedDisplayAndRefusesBadInput) {
    qztest::TempDevice dev;
    dev.enable_trace();
    QZ_DEMO_SCRIPT_CAP_VariableInit();
    std::string path = dev.dir() + "/console.raw";
    QZ_DISPLAY_InitParams_t di{2};
    ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
    QZ_HANDLE disp = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    QZ_SYS_InitParams_t si{};
    ASSERT_EQ(QZ_SYS_Init(&si), QZ_OK);  // the memory map, as a playing set-up leaves it
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile(std::string(300, 'x').c_str()), 0u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile(path.c_str()), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_Init(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Open(3, "E_MMAP_ID_DIP_10M_1", 160, 120, 3000, E_CAP_MEM_FORMAT_BGRA), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Open(0, "E_NO_SUCH_AREA", 160, 120, 3000, E_CAP_MEM_FORMAT_BGRA), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Open(0, "E_MMAP_ID_DIP_10M_1", 160, 120, 3000, EN_CAP_MEM_FORMAT_e(5)), 0u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_Open(0, "E_MMAP_ID_DIP_10M_1", 160, 120, 3000, E_CAP_MEM_FORMAT_BGRA), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Start(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 7), 0u);
    // Connected straight through the API: the display console's tables are empty here.
    QZ_CAP_ConnectParams_t all{12, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(QZ_CAP_ConnectDisplay(_hCapOpen[0], disp, &all), QZ_OK);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_RegisterCallback(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CAP_Start(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
    EXPECT_TRUE(frames_done(dev, 5)) << "frames keep coming at 30 a second";
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Stop(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_UnRegisterCallback(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
    QZ_U64 frames = _u64CapFrameCnt;
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_DeInit(), 1u);
    QZ_DISPLAY_Close(disp);
    QZ_DISPLAY_DeInit();
    QZ_SYS_DeInit();
    EXPECT_GE(frames, 5u);
    EXPECT_EQ(file_size(path), long(frames) * 160 * 120 * 4);
}

// A close while frames still arrive (no Stop first) ends without waiting on itself.
TEST(CaptureConsole, CloseWhileCapturingReturns) {
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_CAP_VariableInit();
    QZ_DISPLAY_InitParams_t di{2};
    ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
    QZ_HANDLE disp = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    QZ_SYS_InitParams_t si{};
    ASSERT_EQ(QZ_SYS_Init(&si), QZ_OK);
    std::string path = dev.dir() + "/busy.raw";
    ASSERT_NO_FATAL_FAILURE(start_console_capture(path, 1, 320, 240, 6000, disp));
    usleep(200000);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 1u);
    QZ_U64 frames = _u64CapFrameCnt;
    usleep(100000);
    EXPECT_EQ(_u64CapFrameCnt, frames);  // nothing written after the close
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_DeInit(), 1u);
    QZ_DISPLAY_Close(disp);
    QZ_DISPLAY_DeInit();
    QZ_SYS_DeInit();
    EXPECT_EQ(file_size(path), long(frames) * 320 * 240 * 4);
}

// The console road from a script: the display console's window 0 captured into a named file.
TEST(CaptureConsoleRoad, FromAScriptDumpsTheWindow) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs demo_qz, a program of the target";
    qztest::TempDevice dev;
    std::string path = dev.dir() + "/road.raw";
    auto r = qztest::run_console(dev, "QZ_DEMO_SCRIPT_DISPLAY_Init\n"
                                      "QZ_DEMO_SCRIPT_DISPLAY_Open 0 1\n"
                                      "QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle 0 0 0 1\n"
                                      "QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile " + path + "\n"
                                      "QZ_DEMO_SCRIPT_CAP_Init\n"
                                      "QZ_DEMO_SCRIPT_CAP_Open 0 E_MMAP_ID_DIP_10M_1 320 240 3000 1\n"
                                      "QZ_DEMO_SCRIPT_CAP_ConnectWindow 0 0 0 0 0 0\n"
                                      "QZ_DEMO_SCRIPT_CAP_RegisterCallback 0 0\n"
                                      "QZ_DEMO_SCRIPT_CAP_Start 0 0\n"
                                      "QZ_DEMO_SCRIPT_CAP_Stop 0 0\n"
                                      "QZ_DEMO_SCRIPT_CAP_Close 0 0\n"
                                      "QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile\n"
                                      "QZ_DEMO_SCRIPT_CAP_DeInit\n");
    EXPECT_TRUE(r.exited_ok()) << r.err;
    EXPECT_EQ(r.out.find("auto test fail"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("QZ DEMO ERR"), std::string::npos) << r.out;
    // Stop follows Start at once here, so the file may hold no frame yet; what it holds is whole.
    long size = file_size(path);
    EXPECT_GE(size, 0);
    EXPECT_EQ(size % (320 * 240 * 4), 0);
}

namespace {

// Frames of 176 x 144 in 32 bits; a file system of 1 MiB holds ten of them and part of an
// eleventh, and a FIFO's buffer (64 KiB) not one.
constexpr long kFrame = 176 * 144 * 4;
constexpr uint64_t kSmallDisk = 1 << 20;

// A capture of display 0 at 30 frames a second dumped into `path`, through the module test's
// commands (false) or the capture console's (true), each with the stop and the file's end of
// its own road.
class CaptureDumpRoad : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        QZ_DISPLAY_InitParams_t di{2};
        ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
        ASSERT_EQ(QZ_DISPLAY_Open(0, &disp_), QZ_OK);
        QZ_SYS_InitParams_t si{};
        ASSERT_EQ(QZ_SYS_Init(&si), QZ_OK);
        QZ_DEMO_SCRIPT_CAP_VariableInit();
    }
    void TearDown() override {
        QZ_DISPLAY_Close(disp_);
        QZ_DISPLAY_DeInit();
        QZ_SYS_DeInit();
    }
    bool console() const { return GetParam(); }
    void start(const std::string& path) {
        if (!console()) {
            ASSERT_EQ(QZ_ModuleTest_Cap_InstallEnv(0, 0, path.c_str()), 1u);
            ASSERT_EQ(QZ_ModuleTest_Cap_Start(3000, E_CAP_MEM_FORMAT_BGRA, 176, 144), 1u);
            return;
        }
        start_console_capture(path, 0, 176, 144, 3000, disp_);
    }
    QZ_U32 stop() {
        if (!console()) return QZ_ModuleTest_Cap_Stop();
        return QZ_DEMO_SCRIPT_CAP_Stop(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0);
    }
    // After the stop: the capture closed and the dump file with it.
    QZ_U32 finish() {
        if (!console()) return QZ_ModuleTest_Cap_UninstallEnv();
        EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_UnRegisterCallback(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
        EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0), 1u);
        QZ_U32 r = QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile();
        EXPECT_EQ(QZ_DEMO_SCRIPT_CAP_DeInit(), 1u);
        return r;
    }
    // The name of the road's dump step in what it prints.
    const char* dump_step() const { return console() ? "QzDemoScriptDumpFile" : "[_DumpFile]auto test fail"; }

    qztest::TempDevice dev_;
    QZ_HANDLE disp_ = QZ_INVALID_HANDLE;
};

// A full disk: the frame that does not fit is taken back, so the file ends with whole frames;
// the failure is said at that frame and fails the stop, and no later frame passes or is written.
TEST_P(CaptureDumpRoad, AFullDiskKeepsWholeFramesAndFailsTheStop) {
    qztest::SmallDisk disk(dev_.dir() + "/small", kSmallDisk);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason();
    }
    const std::string path = disk.path("cap.raw");
    std::string out;
    QZ_U32 stopped = 1, finished = 0;
    QZ_U64 written = 0;
    {
        qztest::StdoutPipe pipe;
        ASSERT_NO_FATAL_FAILURE(start(path));
        EXPECT_TRUE(pipe.wait_count("was not written to " + path, 1)) << "no frame failed";
        stopped = stop();
        written = _u64CapFrameCnt;
        finished = finish();
        out = pipe.end();
    }
    EXPECT_EQ(stopped, 0u) << out;
    EXPECT_EQ(finished, 1u) << "the failure is reported once, by the stop";
    const long size = file_size(path);
    ASSERT_GE(size, kFrame);
    EXPECT_EQ(size % kFrame, 0) << size;
    EXPECT_EQ(QZ_U64(size / kFrame), written);
    const std::string kept = "No space left on device: the file keeps " + std::to_string(size / kFrame) + " whole frames";
    EXPECT_EQ(qztest::count(out, "frame " + std::to_string(size / kFrame + 1) + " was not written to " + path + " (" +
                                     kept + ")"),
              2u) << out;  // at the frame, and again in the stop's report
    EXPECT_NE(out.find("the dump ended at a failed frame"), std::string::npos) << out;
    EXPECT_NE(out.find(dump_step()), std::string::npos) << out;
    if (!console()) {
        EXPECT_NE(out.find("[QZ_ModuleTest_Cap_Stop]auto test fail"), std::string::npos) << out;
    }
    // After the failed frame no frame callback passes.
    const size_t failed_at = out.find("was not written");
    const char* passed = console() ? "_QZ_DEMO_SCRIPT_CAP_DataCallback" : "[_CapDataCallback]auto test pass";
    EXPECT_EQ(out.find(passed, failed_at), std::string::npos) << out;
}

// A FIFO whose reader never reads: the frame being written is given up within the writer's
// bound, so the stop that waits for it returns, saying what it abandoned.
TEST_P(CaptureDumpRoad, AStalledFifoReaderDoesNotHoldTheStop) {
    qztest::StalledFifo fifo(dev_.dir() + "/stall.raw");
    ASSERT_TRUE(fifo.ready()) << fifo.path();
    std::string out;
    std::atomic<bool> done{false};
    bool ended_by_itself = false;
    QZ_U32 stopped = 1, finished = 0;
    {
        qztest::StdoutPipe pipe;
        ASSERT_NO_FATAL_FAILURE(start(fifo.path()));
        // The first frame is on its way and fills the FIFO: its writer waits for the reader.
        EXPECT_TRUE(qztest::wait_until([&] { return fifo.waiting() > 0; }));
        std::thread stopper([&] {
            stopped = stop();
            done = true;
        });
        ended_by_itself = qztest::wait_until([&] { return done.load(); }, 30000);
        if (!ended_by_itself) fifo.drain_until([&] { return done.load(); }, 60000);  // frees the old writer
        stopper.join();
        finished = finish();
        out = pipe.end();
    }
    ASSERT_TRUE(ended_by_itself) << "the stop waited on the reader\n" << out;
    EXPECT_EQ(stopped, 0u) << out;
    EXPECT_EQ(finished, 1u) << out;
    EXPECT_NE(out.find("frame 1 was not written to " + fifo.path() + " (its reader did not take it within 2 s: "),
              std::string::npos) << out;
    EXPECT_NE(out.find("bytes went to the reader"), std::string::npos) << out;
    EXPECT_NE(out.find("the dump ended at a failed frame"), std::string::npos) << out;
}

// The console stopping a capture whose FIFO reader never reads, then at the end of its input:
// the stop returns and the program ends, the reader still holding the FIFO.
TEST(CaptureConsoleRoad, EndsAtTheEndOfItsInputAfterAStopOnAStalledFifo) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs demo_qz, a program of the target";
    qztest::TempDevice dev;
    qztest::StalledFifo fifo(dev.dir() + "/stall.raw");
    ASSERT_TRUE(fifo.ready()) << fifo.path();
    qztest::PipedProgram c({qztest::console_program(dev)}, dev.env());
    ASSERT_TRUE(c.started()) << c.error();
    c.write_input("QZ_CAP_InstallEnv 0 0 " + fifo.path() + "\nQZ_CAP_Start 3000 1 176 144\n");
    // The first frame fills the FIFO: its writer waits for the reader when the stop comes.
    ASSERT_TRUE(qztest::wait_until([&] { return fifo.waiting() > 0; })) << c.out();
    c.write_input("QZ_CAP_Stop\n");
    c.close_input();
    EXPECT_GE(c.wait_exit(60000), 0) << "the console did not end\n" << c.out();
    EXPECT_NE(c.out().find("its reader did not take it within 2 s"), std::string::npos) << c.out();
    EXPECT_NE(c.out().find("[QZ_ModuleTest_Cap_Stop]auto test fail"), std::string::npos) << c.out();
}

INSTANTIATE_TEST_SUITE_P(Road, CaptureDumpRoad, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Console" : "ModuleTest"; });

}  // namespace
