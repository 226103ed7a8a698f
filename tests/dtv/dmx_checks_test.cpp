// The reception checks over synthetic units, the demultiplexer console commands on their
// handle tables, and the polled and notified filter flows, in-process on a temporary device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "capture.h"
#include "dmx_feed.h"
#include "dtv/qz_demo_dmx.h"
#include "qz_dmx.h"
#include "qztest.h"
#include "console_run.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the demultiplexer demo at four levels, from single callbacks up to its whole menu. The
// callback tests set the demo's globals by hand and use this helper to pass hand-built units
// straight in, with no filter open. The console tests share a fixture that initialises the demo on
// a traced temporary device, so a command is judged by its result, its printed text and the API
// calls that it reached. The polling tests use the same fixture but run the real flows and time
// them. The menu test forks a child and talks to it through pipes.
void call(QZ_DMX_Callback_pfn cb, void* user, const Bytes& data) {
    QZ_DMX_CallbackParams_t rec{};
    rec.pUserParam = user;
    rec.pu8Data = const_cast<uint8_t*>(data.data());
    rec.u32Length = static_cast<QZ_U32>(data.size());
    cb(&rec);
}

// A section of table id 0x3C with 20 filler bytes; the tests vary only the extension, the section
// number and the last number.
Bytes sec(uint16_t ext, uint8_t n, uint8_t last) { return qzts::make_section(0x3C, ext, n, last, Bytes(20, 0xAB)); }

// ---------------------------------------------------------------- common-PID callback
struct CommonCase {
    const char* name;
    std::vector<int> numbers;  // section numbers in arrival order, table of last number 2
    QZ_S32 state;              // after the last
    bool dropped;
    size_t finished_at;        // arrivals after which the state turned 2
};

TEST(CommonPidCallback, OrderAndCompletionTable) {
    // With last number 2 a table needs sections 0, 1 and 2. For 0, 2, 1 the jump sets bDropped,
    // yet the third arrival still completes the table. For 0, 5 the number is beyond the last, so
    // the state turns 2 at the second arrival.
    const CommonCase cases[] = {
        {"in order", {0, 1, 2}, 2, false, 3},
        {"restart at 0 counts as in order", {1, 2, 0}, 2, false, 3},
        {"a gap", {0, 2, 1}, 2, true, 3},
        {"beyond the last ends at once", {0, 5}, 2, true, 2},
        {"never complete: the log fills", {0, 1, 0, 1, 0, 1, 0}, 2, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count starts at 0, so the sem_trywait after the units can succeed only if the
        // callback posted.
        ASSERT_EQ(0, sem_init(&sect_info_sem, 0, 0));
        auto& e = _astCommonPidFilter[0];
        // The log of an earlier run must be freed before the next line overwrites its pointer. On
        // a null pointer free does nothing.
        std::free(e.pu8SecTrace);
        e = QZ_DEMO_DMX_CommonPidFilter_t{};
        e.s32LastSecNum = -1;
        e.hFilter = QZ_INVALID_HANDLE;
        // The callback is expected to move the state from 1 to 2 when it ends the collection.
        e.s32State = 1;
        QZ_U32 index = 0;
        size_t finished = 0;
        for (size_t k = 0; k < c.numbers.size(); ++k) {
            call(_QZ_DEMO_DMX_FiltersCommonPidCallback, &index, sec(1, static_cast<uint8_t>(c.numbers[k]), 2));
            // Records only the first arrival that turned the state, counted from 1; 0 means not
            // yet. For 0, 5 that is k = 1, so 2.
            if (!finished && e.s32State == 2) finished = k + 1;
        }
        EXPECT_EQ(c.state, e.s32State);
        EXPECT_EQ(c.dropped, e.bDropped != 0);
        EXPECT_EQ(c.finished_at, finished);
        EXPECT_EQ(0, sem_trywait(&sect_info_sem));  // the monitor was told
        sem_destroy(&sect_info_sem);
        std::free(e.pu8SecTrace);
        // The entry is global and is freed again at the start of the next case, so a pointer left
        // here would be freed twice.
        e.pu8SecTrace = nullptr;
    }
}

// ---------------------------------------------------------------- section receive check
TEST(ReceiveSectionCallback, OrderLengthAndBounds) {
    // Indexed by the table extension, so it needs M + 1 entries: with m = 3 below, slots 0 to 3.
    // Extension 4 would fall outside, which is why the callback has to ignore it.
    QZ_DEMO_DMX_ExtraIdInfo_t info[4];
    for (auto& i : info) i = {0, -1, 0};
    _pstExtraIdInfo = info;
    QZ_U8 copy[QZ_DEMO_DMX_SECT_COPY_SIZE];
    _pu8SectCopyBuf = copy;
    _bSectLengthError = 0;
    QZ_U32 m = 3;
    struct Step {
        uint16_t ext;
        uint8_t n, last;
        bool dropped_after;
    };
    // Table 1 in order then restarted; table 2 starts at 1 (any first) and skips 2.
    const Step steps[] = {{1, 0, 2, false}, {1, 1, 2, false}, {1, 2, 2, false}, {1, 0, 2, false},
                          {2, 1, 3, false}, {2, 3, 3, true}};
    for (const auto& s : steps) {
        call(_QZ_DEMO_DMX_ReceiveSectionCallback, &m, sec(s.ext, s.n, s.last));
        EXPECT_EQ(s.dropped_after, info[s.ext].bDropped != 0) << s.ext << "/" << int(s.n);
    }
    EXPECT_EQ(4u, info[1].u32RecvCount);
    EXPECT_EQ(0, info[1].bDropped);
    call(_QZ_DEMO_DMX_ReceiveSectionCallback, &m, sec(4, 0, 0));  // above M: ignored
    EXPECT_EQ(0, _bSectLengthError);
    Bytes cut = sec(1, 1, 2);
    // Only the last byte goes. The length field in the header still counts it, so the two lengths
    // differ by one.
    cut.pop_back();  // delivered length disagrees with section_length
    call(_QZ_DEMO_DMX_ReceiveSectionCallback, &m, cut);
    EXPECT_EQ(1, _bSectLengthError);
    // A section longer than the copy buffer is cut to it and counted, not overrun.
    QZ_U32 cuts = _u32SectCopyCut;
    call(_QZ_DEMO_DMX_ReceiveSectionCallback, &m, qzts::make_section(0x3C, 3, 0, 0, Bytes(4085, 1)));
    EXPECT_EQ(cuts + 1, _u32SectCopyCut);
    // Both globals point into this test's stack frame and must not outlive it.
    _pstExtraIdInfo = nullptr;
    _pu8SectCopyBuf = nullptr;
}

// ---------------------------------------------------------------- PES receive check
Bytes pes(uint32_t number, size_t size = 64, uint8_t third = 1) {
    // The number goes big-endian into bytes 11 to 14, so 0x12345678 is stored as 12 34 56 78. The
    // size must be at least 15, because these writes are not checked. Another third byte than 1
    // breaks the start code.
    Bytes p(size, 0x11);
    p[0] = 0, p[1] = 0, p[2] = third;
    p[11] = uint8_t(number >> 24), p[12] = uint8_t(number >> 16), p[13] = uint8_t(number >> 8), p[14] = uint8_t(number);
    return p;
}

TEST(ReceivePesCallback, StartCodeAndNumbering) {
    struct Case {
        const char* name;
        std::vector<Bytes> units;
        bool ok;
        QZ_S32 last;
        QZ_U32 count;
    };
    // A refused unit changes neither the last number nor the count, so those cases end at the
    // values of their first unit. The last number is kept in a signed field: 0x80000000 is read
    // back as INT32_MIN and 0xFFFFFFFF as -1.
    const Case cases[] = {
        {"counting up", {pes(5), pes(6), pes(7)}, true, 7, 3},
        {"00 00 02", {pes(5), pes(6, 64, 2)}, false, 5, 1},
        {"5 to 7: not copied", {pes(5), pes(7)}, false, 5, 1},
        {"5 to 0: a restart", {pes(5), pes(0)}, true, 0, 2},
        {"too short for its number", {pes(5), Bytes{0, 0, 1, 0xBD}}, false, 5, 1},
        // The numbers are the stream's: the largest is followed by the wrap, not an overflow.
        {"0x7FFFFFFF to 0x80000000", {pes(0x7FFFFFFF), pes(0x80000000u)}, true, INT32_MIN, 2},
        {"0x7FFFFFFF to 0x12345678", {pes(0x7FFFFFFF), pes(0x12345678)}, false, 0x7FFFFFFF, 1},
        {"0xFFFFFFFE to 0xFFFFFFFF", {pes(0xFFFFFFFEu), pes(0xFFFFFFFFu)}, true, -1, 2},
    };
    std::vector<uint8_t> buf(QZ_DEMO_DMX_PES_BUF_SIZE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as good, with last number -1 and nothing counted. From there the first unit may
        // carry any number, such as 5.
        QZ_DEMO_DMX_PesRecv_t r{1, -1, buf.data(), 0};
        for (const auto& u : c.units) call(_QZ_DEMO_DMX_ReceivePESCallback, &r, u);
        EXPECT_EQ(c.ok, r.u32Ok != 0);
        EXPECT_EQ(c.last, r.s32LastPktNum);
        EXPECT_EQ(c.count, r.u32PesCount);
    }
    QZ_DEMO_DMX_PesRecv_t r{1, -1, buf.data(), 0};
    QZ_U32 cuts = _u32PesCopyCut;
    // A unit 100 bytes too long is still counted as received; only the copy is cut. The cut
    // counter is global, so its change is checked and not its value.
    call(_QZ_DEMO_DMX_ReceivePESCallback, &r, pes(1, QZ_DEMO_DMX_PES_BUF_SIZE + 100));
    EXPECT_EQ(cuts + 1, _u32PesCopyCut);
    EXPECT_EQ(1u, r.u32PesCount);
}

// ---------------------------------------------------------------- console commands
class DmxConsole : public testing::Test {
protected:
    void SetUp() override {
        // Tracing is on before the demo's Init, so the calls made from there on can be found by
        // calls().
        trace_ = dev_.enable_trace();
        QZ_DEMO_SCRIPT_DMX_VariableInit();
        _u8DmxDemoDbgLevel = 1;
        ASSERT_EQ(1, QZ_DEMO_DMX_Init());  // the flows take the pattern depth from it
    }
    void TearDown() override {
        // The command table changes the level, which is a global, so it is put back for the next
        // test.
        _u8DmxDemoDbgLevel = 1;
        QZ_DEMO_DMX_DeInit();
    }
    // The command's result and what it printed.
    static std::pair<QZ_U32, std::string> run(const std::function<QZ_U32()>& fn) {
        qztest::capture_stdout();
        QZ_U32 r = fn();
        // Text still in the stdio buffer has to reach the capture before it is read.
        std::fflush(stdout);
        return {r, qztest::captured_stdout()};
    }
    // Returns whole trace lines, so a test can count the calls and also look at their arguments.
    std::vector<std::string> calls(const std::string& fn) {
        std::vector<std::string> out;
        for (const auto& c : qztest::trace_calls(dev_))
            if (c.fn == fn) out.push_back(c.line);
        return out;
    }
    qztest::TempDevice dev_;
    std::string trace_;
};

// A polled filter without callback on path 0, in the given slot. The result is the command's own:
// 1 for a pass, 0 for a failure.
QZ_U32 open_section(QZ_U32 slot) {
    return QZ_DEMO_SCRIPT_DMX_Open(slot, E_QZ_DEMO_SCRIPTS_DMX_PATH_0, 0, 0, 4096, E_QZ_DMX_SECT_CRC_NONE,
                                   E_CALLBACK_TYPE_NONE, E_QZ_DMX_SECT_MODE_POLL);
}

TEST_F(DmxConsole, CommandsByLevelSlotAndCounter) {
    const auto OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN, GET = E_QZ_DEMO_SCRIPT_HANDLE_GET, DUP = E_QZ_DEMO_SCRIPT_HANDLE_DUP;
    struct Case {
        const char* name;
        QZ_U8 level;
        std::function<QZ_U32()> fn;
        QZ_U32 result;
        const char* shows;   // printed (empty: nothing at all)
        const char* absent;  // not printed
    };
    // The rows run in order and build on each other. Slot 5 is empty for the first and opened by
    // the second. The two duplicates bring its counter to 2, the counted closes take it to 1 and
    // then 0, and only the last one gives the handle back.
    const Case cases[] = {
        {"level 0: a failure prints nothing", 0, [] { return QZ_DEMO_SCRIPT_DMX_Stop(5, OPEN); }, 0, "", nullptr},
        {"level 3: a pass prints nothing", 3, [] { return open_section(5); }, 1, "eFiltType = 0\n", "PASS"},
        {"level 5: the handle dump", 5, [] { return QZ_DEMO_SCRIPT_DMX_Start(5, OPEN); }, 1, "===> index:5, hType:0", nullptr},
        {"got table: the invalid handle goes to the API", 1, [] { return QZ_DEMO_SCRIPT_DMX_Start(0, GET); }, 0,
         "QZ_DMX_Start(hDmxFilt ) return FALSE,return = 3!!", nullptr},
        {"first duplicate", 1, [] { return QZ_DEMO_SCRIPT_DMX_DupHandle(5, 1); }, 1, "", nullptr},
        {"second duplicate only counts", 1, [] { return QZ_DEMO_SCRIPT_DMX_DupHandle(5, 1); }, 1, "", nullptr},
        {"first counted close lowers the count", 1, [] { return QZ_DEMO_SCRIPT_DMX_Close(5, DUP); }, 1, "", nullptr},
        {"second counted close closes", 1, [] { return QZ_DEMO_SCRIPT_DMX_Close(5, DUP); }, 1, "", nullptr},
        {"counted close of a counter at 0 is refused", 2, [] { return QZ_DEMO_SCRIPT_DMX_Close(5, GET); }, 0,
         "Handle counter is 0", nullptr},
        {"pattern of 17 bytes", 1,
         [] { return QZ_DEMO_SCRIPT_DMX_SetPattern(5, OPEN, 60, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 17); }, 0,
         "Not Support , Too Len\n", nullptr},
        {"pattern of one byte", 4,
         [] { return QZ_DEMO_SCRIPT_DMX_SetPattern(5, OPEN, 60, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 1); }, 1, "PASS",
         nullptr},
        {"attribute 7 calls nothing", 1, [] { return QZ_DEMO_SCRIPT_DMX_GetAttr(5, OPEN, 7); }, 1, "", nullptr},
        {"filter slot 128", 1, [] { return QZ_DEMO_SCRIPT_DMX_Start(128, OPEN); }, 0, "Invalid index 128", nullptr},
        {"recorder slot 2", 1, [] { return QZ_DEMO_SCRIPT_DMX_RecOpen(2, 2, 0, 0); }, 0, "Invalid index 2", nullptr},
        {"demo level 2 prints only the end line", 2,
         [] { return QZ_DEMO_SCRIPT_DMX_SetDemoDebugLevel(E_QZ_DEMO_DBG_LEVEL_WARN); }, 1, "[QZ DEMO PASS END]\n",
         nullptr},
        {"mode 1 without the notify flag is refused", 1,
         [] { return QZ_DEMO_SCRIPT_DMX_StartPolling(5, OPEN, 0, 0, E_QZ_DMX_SECT_MODE_NOTIFY); }, 0,
         "needs the notify flag", nullptr},
        {"a section test count past one byte is refused", 1,
         [] { return QZ_DEMO_SCRIPT_DMX_TestReciveSection(1502, 0xFFFFFFFFu); }, 0, "count 4294967295 exceeds 255",
         nullptr},
        {"the unbound recorder attribute setter fails", 1, [] { return QZ_DEMO_SCRIPT_DMX_RecsSetAttr(); }, 0,
         "ASSERT FAIL", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _u8DmxDemoDbgLevel = c.level;
        auto [r, out] = run(c.fn);
        EXPECT_EQ(c.result, r);
        // An empty text demands complete silence. It needs its own branch because find("")
        // succeeds on any output.
        if (!*c.shows) {
            EXPECT_EQ("", out);
        } else {
            EXPECT_NE(std::string::npos, out.find(c.shows)) << out;
        }
        if (c.absent) {
            EXPECT_EQ(std::string::npos, out.find(c.absent)) << out;
        }
    }
    EXPECT_EQ(QZ_INVALID_HANDLE, _hDmxFiltDup[5]);
    EXPECT_EQ(0u, _hDmxFiltDupCnt[5]);
    EXPECT_EQ(0u, _hDmxFiltGetCnt[5]);
    // Two duplicate commands but one API call: the second only raised the counter.
    EXPECT_EQ(1u, calls("QZ_DMX_DupHandle").size());
    // One pattern call: the one-byte pattern (the 17-byte one never reached the API).
    auto pat = calls("QZ_DMX_SetPattern");
    ASSERT_EQ(1u, pat.size());
    EXPECT_NE(std::string::npos, pat[0].find(", 1)")) << pat[0];
    EXPECT_TRUE(calls("QZ_DMX_GetAttr").empty());
    // Start with the got table reached the API with the invalid handle.
    bool invalid_start = false;
    for (const auto& l : calls("QZ_DMX_Start")) invalid_start = invalid_start || l.find("0xffffffff") != std::string::npos;
    EXPECT_TRUE(invalid_start);
    // An open into a held slot closes the filter it held.
    size_t closes = calls("QZ_DMX_Close").size();
    // The table never closed the opened handle of slot 5, so this open finds the slot held.
    ASSERT_EQ(1u, open_section(5));
    EXPECT_EQ(closes + 1, calls("QZ_DMX_Close").size());
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DMX_Close(5, OPEN));
}

TEST_F(DmxConsole, RecorderGetAttrFillsTheReadBackVariables) {
    // Cleared first, so that values found afterwards must come from the attribute reads below.
    _pGetAttrUsrParam = nullptr;
    _pu32GetWritePointer = nullptr;
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_DMX_RecOpen(0, 2, 7, 0));  // path index 2: 0x100102
    for (QZ_U8 attr : {0, 1, 2, 3, 4}) EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DMX_RecGetAttr(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, attr));
    // The 7 given to RecOpen comes back as a pointer value; it is compared and never dereferenced.
    EXPECT_EQ(reinterpret_cast<QZ_VOID*>(uintptr_t{7}), _pGetAttrUsrParam);
    ASSERT_NE(nullptr, _pu32GetWritePointer);
    // Nothing was fed to the recorder, and its write pointer equals the start of the buffer.
    EXPECT_EQ(_GetRecBufferInfo.u32PhyStart, *_pu32GetWritePointer);
    EXPECT_EQ(512u * 3008u, _GetRecBufferInfo.u32Size);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DMX_RecClose(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN));
}

// ---------------------------------------------------------------- polled and notified flows
class DmxPolling : public DmxConsole {};

Bytes pes_packets(uint16_t pid, size_t size) {
    Bytes unit(size, 0x22);
    // The packet length is 0, so the receiver cannot tell the end from the header. 10,000 bytes
    // fill 54 packets of 184 and leave 64 bytes for a 55th, whose stuffing marks the end.
    unit[0] = 0, unit[1] = 0, unit[2] = 1, unit[3] = 0xBD, unit[4] = 0, unit[5] = 0;
    Bytes ts;
    uint8_t cc = 0;
    qzts::packetize(pid, unit.data(), unit.size(), false, cc, ts);  // complete at its stuffed last packet
    return ts;
}

TEST_F(DmxPolling, OneShotTimesOutAndStopEndsTheTaskPromptly) {
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    // Nothing is fed on this PID, so the wait runs out. The command still answers 1; the timeout
    // shows only in the printed text and in the time taken, which the bounds hold to between 9 and
    // 14 seconds.
    auto [r, out] = run([] { return static_cast<QZ_U32>(QZ_DEMO_DMX_PollingSection(0x1234, 0, 0, 0, 0, 0, 0, 1)); });
    double waited = std::chrono::duration<double>(clock::now() - t0).count();
    EXPECT_EQ(1u, r);
    EXPECT_NE(std::string::npos, out.find("Error: wait section timeout!!!")) << out;
    EXPECT_GT(waited, 9.0);
    EXPECT_LT(waited, 14.0);
    t0 = clock::now();
    EXPECT_EQ(1, QZ_DEMO_DMX_StopSection());
    EXPECT_LT(std::chrono::duration<double>(clock::now() - t0).count(), 1.5);
    EXPECT_EQ(QZ_INVALID_HANDLE, _hSecFilter);
    // The stop must leave neither a filter handle nor an entry in the polling list, or a later
    // flow would find them.
    EXPECT_EQ(0u, _stPollingParams.u32FiltNum);
}

TEST_F(DmxPolling, NotifiedStopReturnsAtOnceAndLongItemsAreCut) {
    ASSERT_EQ(1, QZ_DEMO_DMX_NotifySection(0x1235, 0, 0, 0, 0, 0, 0, 0));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(1, QZ_DEMO_DMX_StopSection());
    // The limit is far tighter than the 1.5 s allowed to the polled flow above.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.3);

    // A 10,000-byte PES packet is handed over and released whole, but 4096 bytes reach the ring.
    qztest::capture_stdout();
    ASSERT_EQ(1, QZ_DEMO_DMX_PollingPes(0x300, 0, 0));
    QZ_U32 cuts = _u32SectRingCut;
    Bytes ts = pes_packets(0x300, 10000);
    qzsim::dmx::feed(qzsim::dmx::kLive1, ts.data(), ts.size());
    // The flow runs on its own, so the test waits until the unit has been received. Stopping
    // earlier could end it before anything was printed.
    qztest::wait_until([&] { return _stPollingParams.u32RecvCount != 0; });
    EXPECT_EQ(1, QZ_DEMO_DMX_StopPes());
    std::string out = qztest::captured_stdout();
    EXPECT_NE(std::string::npos, out.find("Got Sec len = 4096:")) << out.substr(0, 400);
    EXPECT_EQ(cuts + 1, _u32SectRingCut);
    EXPECT_EQ(QZ_INVALID_HANDLE, _hPesFilter);
}

}  // namespace

// ---------------------------------------------------------------- stand-alone menu
namespace {

// The menu in a child process with `input` on its standard input: what it printed and how it
// ended (the exit status is the menu's result; a hang is killed after 20 s).
std::pair<int, std::string> run_menu(const std::string& input) {
    // One pipe for each direction: the child reads in[0] as its input and writes its output to
    // out[1].
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The child must drop its own copy of the write end, or it would never see the end of its
        // input.
        close(in[1]);
        close(out[0]);
        // SIGALRM ends a child that hangs. As signal 14 on Linux it is reported as 128 + 14 = 142,
        // which no check takes for a clean exit.
        alarm(20);
        int r = DEMO_DMX_main();
        // _exit does not flush stdio, so the text is pushed out first. Plain exit would also run
        // the exit handlers copied from the test process.
        std::fflush(stdout);
        _exit(r);
    }
    close(in[0]);
    // The read loop ends only when no write end is open any more, so the parent gives up its copy.
    close(out[1]);
    // All input is written before any output is read, so it has to stay small enough for the
    // pipe's buffer.
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {-1, ""};
    close(in[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Called only after the output is drained: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

}  // namespace

TEST(DmxMenu, EightWordsOverlongLinesAndTheEndOfInput) {
    if (qztest::under_emulator()) GTEST_SKIP() << "the emulator cannot run a forked child's threads";
    std::string longline(300, 'x');
    // The second line has nine words, of which the ninth must be dropped. The third has 300
    // characters, of which 255 are kept.
    auto [status, out] = run_menu("QZ_DMX_Help\na b c d e f g h i\n" + longline + "\n");
    EXPECT_EQ(0, status);  // the end of input ends the menu
    // rfind with position 0 can match only at the very start, so this is a check of the prefix.
    EXPECT_EQ(0u, out.rfind("Command: \n", 0)) << out.substr(0, 80);  // nothing before the first line
    EXPECT_NE(std::string::npos, out.find("---------------------------------- DMX Help"));
    EXPECT_NE(std::string::npos, out.find("Command: QZ_DMX_Help\n"));
    EXPECT_NE(std::string::npos, out.find("<a><b><c><d><e><f><g><h>\n"));  // eight words are kept
    // The closing bracket right after 255 characters proves the cut; a longer word would have
    // another x there.
    EXPECT_NE(std::string::npos, out.find("<" + std::string(255, 'x') + ">"));
}
