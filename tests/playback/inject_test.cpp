// The injector: what is written reaches the demultiplexer's file input in 188-byte form
// whatever the packet size, the buffer and attribute rules, and the injector console's table
// and refusal rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "playback/qz_demo_inject.h"
#include "qz_dmx.h"
#include "qztest.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The demultiplexer path given to the filter in the packet size test; what is written to an
// injector opened on path 0 arrives here.
constexpr QZ_U32 kFilePath0 = 0x11018;

// Shared between the demultiplexer's callback and the test body: `items` is touched under `mu`,
// while `count` is atomic so that it can be polled without the lock. `count` goes up for each
// callback, even one without data, so it can be larger than `items.size()`.
struct Inbox {
    std::mutex mu;
    std::vector<Bytes> items;
    std::atomic<int> count{0};
};

// Filter callback; `pUserParam` carries the Inbox the test set when it opened the filter.
void collect(QZ_DMX_CallbackParams_t* p) {
    auto* in = static_cast<Inbox*>(p->pUserParam);
    {
        std::lock_guard<std::mutex> g(in->mu);
        if (p->pu8Data) in->items.emplace_back(p->pu8Data, p->pu8Data + p->u32Length);
    }
    // Counted after the item is stored, so a waiter that sees the count reach n finds the data of
    // those n callbacks already in `items`.
    in->count++;
}

// Waits for callbacks, not for stored items; a false result means n was not reached, so callers
// must check it before reading the inbox.
bool wait_count(const Inbox& in, int n) {
    return qztest::wait_until([&] { return in.count >= n; });
}

// The first item, read under the lock: the demultiplexer's thread may still be adding the
// next one (a PES with a length ends by itself).
Bytes first_item(Inbox& in) {
    std::lock_guard<std::mutex> g(in.mu);
    return in.items.empty() ? Bytes() : in.items[0];
}

// Each 188-byte packet of `ts` in a packet of `size`: a 4-byte time code first (192) or 16
// check bytes after (204).
Bytes repack(const Bytes& ts, size_t size) {
    Bytes out;
    // A tail shorter than 188 bytes is dropped. Two packets, 376 bytes, come out as 376, 384 or
    // 408 bytes for sizes 188, 192 and 204.
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        if (size == 192) out.insert(out.end(), {0xAA, 0xBB, 0xCC, 0xDD});
        out.insert(out.end(), ts.begin() + static_cast<std::ptrdiff_t>(i), ts.begin() + static_cast<std::ptrdiff_t>(i + 188));
        if (size == 204) out.insert(out.end(), 16, 0x5A);
    }
    return out;
}

// Brings up the demultiplexer first and the injector second, and takes them down in reverse. The
// device member is constructed before SetUp and destroyed after TearDown, so it outlives both
// modules.
class Inject : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_DMX_InitParams_t dp{};
        dp.u16Size = sizeof dp;
        ASSERT_EQ(QZ_OK, QZ_DMX_Init(&dp));
        QZ_INJECT_InitParams_t ip{sizeof ip};
        ASSERT_EQ(QZ_OK, QZ_INJECT_Init(&ip));
    }
    void TearDown() override {
        // Repeats until a call no longer returns QZ_OK, so that further initialisations made by a
        // test body are undone too and none carries over into the next test.
        while (QZ_INJECT_DeInit() == QZ_OK) {
        }
        QZ_DMX_DeInit();
    }
    QZ_HANDLE open_injector(QZ_U32 path = 0) {
        QZ_INJECT_OpenParams_t op{sizeof op, 0, path, E_QZ_INJECT_STREAM_TS};
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // After a failed open the test goes on with the handle as Open left it.
        EXPECT_EQ(QZ_OK, QZ_INJECT_Open(&op, &h));
        return h;
    }
    // One complete write: ask for room, copy, then complete with the same record. A failed ASSERT
    // here leaves this helper but not the test that called it.
    static void write(QZ_HANDLE h, const Bytes& data) {
        QZ_INJECT_BufferInfo_t b{};
        b.u32Size = static_cast<QZ_U32>(data.size());
        ASSERT_EQ(QZ_OK, QZ_INJECT_QueryFreeBuffer(h, &b));
        // A shortage is not an error: the query still returns QZ_OK, with address 0 and the free
        // size. The address has to be checked before the copy.
        ASSERT_NE(0u, b.u32BufAddr);
        ASSERT_EQ(data.size(), b.u32Size);
        std::memcpy(reinterpret_cast<void*>(b.u32BufAddr), data.data(), data.size());
        ASSERT_EQ(QZ_OK, QZ_INJECT_WriteBufferComplete(h, &b));
    }
    qztest::TempDevice dev_;
};

TEST_F(Inject, EveryPacketSizeReachesTheFileInputAsTransportPackets) {
    Bytes e(1000, 0x33);
    // A PES header: start code 00 00 01, stream id 0xBD, then the length of what follows these six
    // bytes. For 1000 bytes that is 994, stored as 0x03 0xE2.
    e[0] = 0, e[1] = 0, e[2] = 1, e[3] = 0xBD, e[4] = (1000 - 6) >> 8, e[5] = (1000 - 6) & 0xFF;
    Bytes ts;
    uint8_t cc = 0;
    qzts::packetize(400, e.data(), e.size(), false, cc, ts);
    for (QZ_U32 size : {188u, 192u, 204u}) {
        SCOPED_TRACE(size);
        // A new inbox for each size, so that counts start at 0. The filter keeps its address,
        // which is why the filter is closed at the end of the pass, before the inbox goes out of
        // scope.
        Inbox pes;
        QZ_DMX_OpenParams_t op{};
        op.u16Size = sizeof op;
        op.u32Path = kFilePath0;
        op.eFilterType = E_QZ_DMX_FILTER_TYPE_PES;
        op.pfnCallback = collect;
        op.pUserParam = &pes;
        op.u32BufferSize = 65536;
        QZ_HANDLE f = QZ_INVALID_HANDLE;
        ASSERT_EQ(QZ_OK, QZ_DMX_Open(&op, &f));
        ASSERT_EQ(QZ_OK, QZ_DMX_SetPid(f, 400));
        ASSERT_EQ(QZ_OK, QZ_DMX_Start(f));

        QZ_HANDLE h = open_injector();
        ASSERT_EQ(QZ_OK, QZ_INJECT_SetAttr(h, E_QZ_INJECT_ATTR_TS_PACKET_SIZE, &size));
        // The size is read back into a single byte, which is wide enough for the largest value,
        // 204.
        QZ_U8 got = 0;
        ASSERT_EQ(QZ_OK, QZ_INJECT_GetAttr(h, E_QZ_INJECT_ATTR_TS_PACKET_SIZE, &got));
        EXPECT_EQ(size, got);
        ASSERT_EQ(QZ_OK, QZ_INJECT_Start(h));
        // Two writes, the cut inside a packet; the next PES start ends the first.
        Bytes all = repack(ts, size);
        Bytes next = repack(ts, size);
        all.insert(all.end(), next.begin(), next.end());
        // Byte 300 falls in the second packet for each size: 112 bytes into it at 188, 108 at 192
        // and 96 at 204. The injector must therefore carry a partial packet over to the next
        // write.
        write(h, Bytes(all.begin(), all.begin() + 300));
        write(h, Bytes(all.begin() + 300, all.end()));
        ASSERT_TRUE(wait_count(pes, 1));
        // Compares the whole PES, header included, so a time code or check byte left in the stream
        // would show up as a difference.
        EXPECT_EQ(e, first_item(pes));
        EXPECT_EQ(QZ_OK, QZ_INJECT_Close(h));
        QZ_DMX_Close(f);
    }
}

TEST_F(Inject, BufferAndAttributeRules) {
    QZ_INJECT_Caps_t caps{};
    caps.u16SizeofStructure = sizeof caps;
    ASSERT_EQ(QZ_OK, QZ_INJECT_GetCaps(&caps));
    EXPECT_GE(caps.u32MaxTsBufferSize, 128u * 1024);
    QZ_HANDLE h = open_injector(1);
    // Preset to 9, which is neither expected answer, so the 1 and 0 below must have been written
    // by GetAttr.
    QZ_U32 path = 9, type = 9;
    ASSERT_EQ(QZ_OK, QZ_INJECT_GetAttr(h, E_QZ_INJECT_ATTR_PLAYBACK_PATH, &path));
    ASSERT_EQ(QZ_OK, QZ_INJECT_GetAttr(h, E_QZ_INJECT_ATTR_STREAM_TYPE, &type));
    EXPECT_EQ(1u, path);
    EXPECT_EQ(0u, type);
    QZ_U32 bad = 190;
    EXPECT_EQ(QZ_ERR_INVALID_PARAMETER, QZ_INJECT_SetAttr(h, E_QZ_INJECT_ATTR_TS_PACKET_SIZE, &bad));
    // The path was readable above but cannot be set: it is fixed when the injector is opened.
    EXPECT_EQ(QZ_ERR_NOT_SUPPORT, QZ_INJECT_SetAttr(h, E_QZ_INJECT_ATTR_PLAYBACK_PATH, &bad));
    EXPECT_EQ(QZ_ERR_NOT_SUPPORT, QZ_INJECT_GetAttr(h, 3, &bad));

    // Unstarted, the buffer fills up: a query for more than is free gives no buffer.
    write(h, Bytes(caps.u32MaxTsBufferSize - 1000, 0x47));
    QZ_INJECT_BufferInfo_t b{};
    // The write above left 1000 bytes free, so 2000 cannot be met. The call succeeds all the same
    // and reports the 1000 in the size field.
    b.u32Size = 2000;
    ASSERT_EQ(QZ_OK, QZ_INJECT_QueryFreeBuffer(h, &b));
    EXPECT_EQ(0u, b.u32BufAddr);
    EXPECT_EQ(1000u, b.u32Size);
    // A completion names the buffer the query gave and no more than it holds.
    b = {};
    // 100 fits in the remaining 1000, so this query does give a buffer for the two refused
    // completions to be tried on.
    b.u32Size = 100;
    ASSERT_EQ(QZ_OK, QZ_INJECT_QueryFreeBuffer(h, &b));
    b.u32Size = 101;
    EXPECT_EQ(QZ_ERR_INVALID_PARAMETER, QZ_INJECT_WriteBufferComplete(h, &b));
    QZ_U8 other = 0;
    // The size is now within what was granted, so the foreign address is the one thing left to
    // refuse.
    b.u32Size = 1;
    b.u32BufAddr = reinterpret_cast<QZ_VIRT>(&other);
    EXPECT_EQ(QZ_ERR_INVALID_PARAMETER, QZ_INJECT_WriteBufferComplete(h, &b));
    ASSERT_EQ(QZ_OK, QZ_INJECT_Clear(h));
    b = {};
    b.u32Size = 2000;
    ASSERT_EQ(QZ_OK, QZ_INJECT_QueryFreeBuffer(h, &b));
    EXPECT_NE(0u, b.u32BufAddr) << "Clear empties the buffer";
    QZ_INJECT_OpenParams_t es{sizeof es, 0, 0, E_QZ_INJECT_STREAM_VES};
    QZ_HANDLE h2 = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_ERR_NOT_SUPPORT, QZ_INJECT_Open(&es, &h2));
    EXPECT_EQ(QZ_OK, QZ_INJECT_Close(h));
}

// Short names for the argument that picks a handle table: in the injector console OPEN works on
// `_hInjOpen` and DUP on `_hInjDup`.
constexpr auto OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
constexpr auto DUP = E_QZ_DEMO_SCRIPT_HANDLE_DUP;

TEST_F(Inject, ConsoleTablesAndRefusals) {
    // The console keeps its handles and last results in globals, which outlive the fixture, so
    // they are reset before the slots are checked.
    QZ_DEMO_SCRIPT_INJPLAY_VariableInit();
    _u8InjDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    qztest::capture_stdout();
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJECT_Open(4, 0, 0)) << "slots from 4 are refused";
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJECT_Start(OPEN, 7));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJECT_Open(1, 3, 0)) << "an elementary stream is not the injector's";
    std::string out = qztest::captured_stdout();
    // Three commands were refused but two error blocks are expected, so a result of 0 does not
    // imply a block in this module's output.
    EXPECT_EQ(2u, qztest::count(out, "qz_demo_inject[QZ DEMO ERR END]")) << out;
    EXPECT_EQ(QZ_INVALID_HANDLE, _hInjOpen[1]) << "a failed open leaves the slot empty";

    // 257 modulo 256 is 1, a valid slot, while the plain 4 above was refused.
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_Open(256 + 1, 0, 0)) << "the slot is taken modulo 256";
    ASSERT_NE(QZ_INVALID_HANDLE, _hInjOpen[1]);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_SetAttr(OPEN, 1, 2, 204));
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_GetAttr(OPEN, 1, 2));
    EXPECT_EQ(204u, _u8GetTsPacketSize);
    qztest::capture_stdout();
    // Results are not just 1 and 0: an attribute the console does not support gives 5.
    EXPECT_EQ(5u, QZ_DEMO_SCRIPT_INJECT_GetAttr(OPEN, 1, 3));
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("QZ_DEMO_SCRIPT_INJECT_GetAttr nonsupport eParamType 3"), std::string::npos) << out;

    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_Start(OPEN, 1));
    // A buffer is obtained first, so that the refusal below is about the length of 2 and not about
    // a missing query.
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_QueryFreeBuffer(OPEN, 1));
    qztest::capture_stdout();
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJECT_WriteBufferComplete(OPEN, 1, 0x47, 2, 0, 0, 0, 0))
        << "the command holds one byte";
    qztest::captured_stdout();

    // Duplicating twice into the same slot raises its count to 2. The first close leaves the
    // handle in place and the second empties the slot.
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_DupHandle(1, 1));
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_DupHandle(1, 1));
    EXPECT_EQ(2u, _hInjDupCnt[1]);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_Close(DUP, 1));
    EXPECT_NE(QZ_INVALID_HANDLE, _hInjDup[1]);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_Close(DUP, 1));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hInjDup[1]);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_Stop(OPEN, 1));
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_Close(OPEN, 1));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hInjOpen[1]);

    // Level 0: no blocks, the same results.
    _u8InjDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_NONE;
    qztest::capture_stdout();
    // The slot was emptied above, so this close is refused with 0 as before, now without output.
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJECT_Close(OPEN, 1));
    EXPECT_EQ(5u, QZ_DEMO_SCRIPT_INJECT_GetAttr(OPEN, 1, 3));
    EXPECT_EQ("", qztest::captured_stdout());
    // The level is a global, so it is put back for the tests that follow.
    _u8InjDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
}

TEST(InjectPreparse, TheCommandBringsItsOwnParserAndNeedsNoFlows) {
    qztest::TempDevice dev;
    // The command leaves its result in this global record; clearing it first means the PIDs
    // checked below come from this run.
    _stPlayProgInfo = QZ_DEMO_INJECT_ProgInfo_t{};
    QZ_DEMO_INJECT_ProgInfo_t info{};
    qztest::capture_stdout();
    EXPECT_EQ(3u, _QZ_DEMO_INJECT_GetTsStrmInfo(dev.root("streams/dvbc_786000.ts").c_str(), 0, &info))
        << "no parser: refused, not a success with a cleared record";
    std::string path = dev.root("streams/si_2prog_204.ts");
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo(path.data()));
    // The capture was started before the refused call, so it holds the output of both calls and
    // the text below may come from either.
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("module hasn't been inited!"), std::string::npos) << out;
    EXPECT_EQ(0x200, _stPlayProgInfo.u16VidPid);
    EXPECT_EQ(0x201, _stPlayProgInfo.u16AudPid);
    EXPECT_EQ(204, _stPlayProgInfo.u8PacketSize);
    QZ_SI_OpenParams_t op{sizeof op, 0, 0x100};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_ERR_NOT_INITED, QZ_SI_Open(&op, &h)) << "the command took its parser down again";

    std::string empty = dev.root("empty.ts");
    // Opening for writing and closing at once leaves a file of zero bytes.
    std::fclose(std::fopen(empty.c_str(), "wb"));
    qztest::capture_stdout();
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo(empty.data()));
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("end of file!"), std::string::npos) << out;
}

// A hand-made play on the player console: the file's program from the pre-parse, its packets
// written in slices as a reader would, pictures played out, and the player's tables emptied.
TEST(InjplayConsole, AHandMadePlayPlaysTheFilesProgram) {
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_INJPLAY_VariableInit();
    _u8InjDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    std::string file = dev.root("streams/si_2prog.ts");
    qztest::capture_stdout();
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_Init());
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_GetCaps());
    EXPECT_EQ(1024u * 1024, _stInjPlayCaps.u32VesBufferSize);
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJPLAY_Open(OPEN, 4, 0)) << "slots from 4 are refused";
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_Open(OPEN, 0, 0));
    EXPECT_EQ(_hInjPlayOpen[0], _hInjVesPlayer);
    // Must come before the codec commands: they are given no PID, and the 0x200 read back further
    // down is the video PID of the file's program.
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo(file.data()));
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_SetVideoCodecData(OPEN, 0, E_QZ_INJECT_STREAM_TS, 0));
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_SetAudioCodecData(OPEN, 0, E_QZ_INJECT_STREAM_TS, 0));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJPLAY_SetAudioCodecData(OPEN, 0, E_QZ_INJECT_STREAM_VES, 0));
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_RegisterCallback(OPEN, 0, 0x108));
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_Start(OPEN, 0));
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("ERR, CAN'T FINE CODER TYPE"), std::string::npos) << out;
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_GetPlaybackState(OPEN, 0));
    EXPECT_EQ(static_cast<QZ_U32>(E_QZ_INJPLAY_STATE_PLAY), _eGetPlaybkState);
    for (QZ_U8 attr : {8, 9, 10, 11}) {
        SCOPED_TRACE(attr);
        EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_SetAttr(OPEN, 0, attr)) << "read only: the model's 5 counts as a pass";
        EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_GetAttr(OPEN, 0, attr));
    }
    EXPECT_EQ(0x200, _GetAttrVideoInfo.u16Pid);

    // The file, as a reader would write it.
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    // Slices of 64 whole packets, 12032 bytes; the last one may be shorter, so `n` is used for the
    // sizes from here on.
    std::vector<uint8_t> chunk(64 * 188);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
        QZ_INJPLAY_BufferInfo_t b{};
        // A full buffer gives QZ_OK with a null pointer, so the query is repeated at 1 ms
        // intervals while playback makes room. The limit of 20000 tries keeps a stalled player
        // from hanging the test.
        for (int tries = 0; tries < 20000; ++tries) {
            b = {};
            b.u32Size = static_cast<QZ_U32>(n);
            ASSERT_EQ(QZ_OK, QZ_INJPLAY_QueryFreeBuffer(_hInjPlayOpen[0], &b));
            if (b.pu8Buffer) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(nullptr, b.pu8Buffer);
        std::memcpy(b.pu8Buffer, chunk.data(), n);
        b.u32Size = static_cast<QZ_U32>(n);
        // feof turns true after a read has run into the end. If the file is an exact multiple of
        // 12032 bytes, the last full slice is not marked and the next read ends the loop.
        b.bEos = std::feof(f) ? 1 : 0;
        ASSERT_EQ(QZ_OK, QZ_INJPLAY_WriteBufferComplete(_hInjPlayOpen[0], &b));
    }
    std::fclose(f);
    // Marks the end of the stream whatever the last slice looked like. One byte is asked for to
    // obtain a buffer, which is then completed with size 0 and the end flag.
    QZ_INJPLAY_BufferInfo_t eos{};
    eos.u32Size = 1;
    ASSERT_EQ(QZ_OK, QZ_INJPLAY_QueryFreeBuffer(_hInjPlayOpen[0], &eos));
    eos.u32Size = 0;
    eos.bEos = 1;
    ASSERT_EQ(QZ_OK, QZ_INJPLAY_WriteBufferComplete(_hInjPlayOpen[0], &eos));
    QZ_U32 pictures = 0;
    // Decoding runs on after the last write, so the picture count is polled, up to 30000 times
    // with 1 ms sleeps, and one picture is enough.
    for (int i = 0; i < 30000; ++i) {
        if (QZ_INJPLAY_GetAttr(_hInjPlayOpen[0], E_QZ_INJPLAY_ATTR_PICTURES, &pictures) == QZ_OK && pictures > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(pictures, 0u);
    qztest::capture_stdout();
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_Stop(OPEN, 0));
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_Close(OPEN, 0));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hInjVesPlayer) << "the closed player is no longer the readers'";
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJPLAY_DeInit());
    qztest::captured_stdout();
}

TEST(InjectDebug, LevelsOfTheThreeModules) {
    qztest::TempDevice dev;
    // Switched on before the setters run, since the count at the end is taken from the trace.
    dev.enable_trace();
    // The three setters share one signature, so the same table of cases runs against each of them.
    QZ_U32 (*const fns[])(QZ_U32) = {QZ_DEMO_INJECT_SetDebug, QZ_DEMO_SI_SetDebug, QZ_DEMO_SWDMX_SetDebug};
    const struct {
        QZ_U32 level;
        QZ_U32 result;
        const char* text;
    } cases[] = {{0, 1, "DBG: none\n"}, {3, 1, "DBG: information\n"}, {4, 1, "DBG: all\n"}, {5, 0, "unsupport debug mode\n"}};
    for (auto fn : fns)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.level);
            qztest::capture_stdout();
            EXPECT_EQ(c.result, fn(c.level)) << "the module's own answer does not matter (none is initialised)";
            EXPECT_EQ(c.text, qztest::captured_stdout());
        }
    size_t calls = 0;
    for (const std::string& l : dev.trace_lines()) calls += l.find("SetDebug") != std::string::npos;
    // Three modules times the three valid levels 0, 3 and 4 make 9; level 5 is answered with 0 and
    // leaves no call in the trace.
    EXPECT_EQ(9u, calls) << "each valid level reaches its module, the unknown one none";
}

}  // namespace
