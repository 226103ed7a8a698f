// The packet monitor: what the demo's switches hand the library, and what a monitor counts of
// the broadcast's packets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "dmx_feed.h"
#include "dtv/qz_demo_pktmon.h"
#include "qz_dmx.h"
#include "qztest.h"
#include "ts.h"

namespace {

std::vector<std::string> creates_and_destroys(const qztest::TempDevice& dev) {
    std::vector<std::string> out;
    for (const auto& l : dev.trace_lines()) {
        size_t at = l.find("QZ_PKTMON_");
        if (at != std::string::npos && l.find("SetDebugLevel") == std::string::npos) out.push_back(l.substr(at));
    }
    return out;
}

TEST(PktmonDemo, SwitchesAreOnOrOffAndMaskThePid) {
    qztest::TempDevice dev;
    dev.enable_trace();
    _bPktMonVideo = _bPktMonAudio = _bPktMonPacket = 0;
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Video(1, 0x2011, 0, 0, 0));
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Video(1, 0x2011, 0, 0, 0));  // already on: nothing
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Video(2, 0x2011, 0, 0, 0));  // still on: nothing
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Audio(0, 0x100, 0, 0, 0));   // never on: nothing
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Audio(256, 0x101, 1, 0, 0));  // 256 is on
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Audio(0, 0, 0, 0, 0));       // so this destroys it
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Packet(1, 0x102, 0, 1, 9));
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Packet(0, 0, 0, 0, 0));
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Packet(1, 0x103, 1, 1, 0));
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Packet(0, 0, 0, 0, 0));
    EXPECT_EQ(1u, QZ_DEMO_PKTMON_Video(0, 0, 0, 0, 0));
    const std::vector<std::string> want = {
        "QZ_PKTMON_Create(0, 0x11, 0x7, 0) = 0", "QZ_PKTMON_Create(1, 0x101, 0xf, 0) = 0", "QZ_PKTMON_Destroy(1) = 0",
        "QZ_PKTMON_Create(2, 0x102, 0x17, 9) = 0", "QZ_PKTMON_Destroy(2) = 0", "QZ_PKTMON_Create(2, 0x103, 0x1f, 0) = 0",
        "QZ_PKTMON_Destroy(2) = 0", "QZ_PKTMON_Destroy(0) = 0",
    };
    EXPECT_EQ(want, creates_and_destroys(dev));
    EXPECT_EQ(0u, QZ_DEMO_PKTMON_SetDebug(5));
}

// The stand-alone entry from its operator's lines: three PIDs (one that is no number reads as
// 0), all three monitors on with the whole flag set, the level "all", then all three off; a
// monitor that cannot be made ends it with 0 and leaves those made before on; the end of input
// before the last PID ends it with 0 and nothing made.
TEST(PktmonDemo, TheStandAloneEntryRunsFromItsLines) {
    const QZ_U32 seconds_was = _u32PktMonDemoSeconds;
    _u32PktMonDemoSeconds = 0;
    struct Case {
        const char* what;
        nlohmann::json board;
        const char* lines;
        int result;
        std::vector<std::string> calls;
        std::vector<std::string> says;
    } cases[] = {
        {"a whole run", nlohmann::json::object(), "256\n257\nnot a pid\n", 1,
         {"QZ_PKTMON_Create(0, 0x100, 0x1f, 0) = 0", "QZ_PKTMON_Create(1, 0x101, 0x1f, 0) = 0",
          "QZ_PKTMON_Create(2, 0x0, 0x1f, 0) = 0", "QZ_PKTMON_Destroy(0) = 0", "QZ_PKTMON_Destroy(1) = 0",
          "QZ_PKTMON_Destroy(2) = 0"},
         {"please enter video pid \n", "please enter audio pid \n", "please enter packet pid \n", "DBG: all\n"}},
        {"two filters only", {{"dmx", {{"filters", 2}}}}, "256\n257\n258\n", 0,
         {"QZ_PKTMON_Create(0, 0x100, 0x1f, 0) = 0", "QZ_PKTMON_Create(1, 0x101, 0x1f, 0) = 0",
          "QZ_PKTMON_Create(2, 0x102, 0x1f, 0) = 10"},
         {"Error: failed to QZ_PKTMON_Create  packet pid = 258 !!!\n", "Error: failed to demo pktmon!!!\n"}},
        {"input ends early", nlohmann::json::object(), "256\n257\n", 0, {}, {"please enter packet pid \n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::TempDevice dev(c.board);
        dev.enable_trace();
        _bPktMonVideo = _bPktMonAudio = _bPktMonPacket = 0;
        int r = -1;
        qztest::capture_stdout();
        {
            qztest::StdinText in(c.lines);
            r = DEMO_PKTMON_main();
        }
        const std::vector<std::string> calls = creates_and_destroys(dev);
        // What a failed run left on is taken down here.
        QZ_DEMO_PKTMON_Video(0, 0, 0, 0, 0);
        QZ_DEMO_PKTMON_Audio(0, 0, 0, 0, 0);
        QZ_DEMO_PKTMON_Packet(0, 0, 0, 0, 0);
        const std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, c.result) << out;
        EXPECT_EQ(calls, c.calls) << out;
        size_t at = 0;
        for (const std::string& t : c.says) {
            at = out.find(t, at);
            ASSERT_NE(at, std::string::npos) << t << "\n" << out;
        }
        EXPECT_EQ(out.find("DBG: all") != std::string::npos, c.result == 1) << out;
    }
    _u32PktMonDemoSeconds = seconds_was;
}

TEST(PktmonModel, CountsTheBroadcastsPacketsOfItsPid) {
    qztest::TempDevice dev;
    std::string s;
    ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/streams/dvbc_786000.ts", &s));
    uint64_t want = 0, pes = 0;
    for (size_t at = 0; at + 188 <= s.size(); at += 188) {
        auto* p = reinterpret_cast<const uint8_t*>(s.data() + at);
        if (qzts::pid(p) != 851) continue;
        ++want;
        pes += qzts::pusi(p) && qzts::has_payload(p);
    }
    ASSERT_EQ(QZ_OK, QZ_PKTMON_Create(E_QZ_PKTMON_KIND_VIDEO, 851, 0x1F, 0));
    // A filter of our own after the monitor's: the demultiplexer's callbacks run one at a time in
    // order, so once ours has seen the last packet, the monitor has too.
    QZ_DMX_InitParams_t ip{};
    ip.u16Size = sizeof ip;
    ASSERT_EQ(QZ_OK, QZ_DMX_Init(&ip));
    static std::atomic<uint64_t> seen{0};
    seen = 0;
    QZ_DMX_OpenParams_t op{};
    op.u16Size = sizeof op;
    op.u32Path = 0x101000;
    op.eFilterType = E_QZ_DMX_FILTER_TYPE_PACKET;
    op.pfnCallback = [](QZ_DMX_CallbackParams_t*) { seen++; };
    op.u32BufferSize = 65536;
    QZ_HANDLE mine = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_DMX_Open(&op, &mine));
    ASSERT_EQ(QZ_OK, QZ_DMX_SetPid(mine, 851));
    ASSERT_EQ(QZ_OK, QZ_DMX_Start(mine));
    qzsim::dmx::feed(qzsim::dmx::kLive1, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    qztest::wait_until([&] { return seen >= want; });
    ASSERT_EQ(want, seen.load());
    QZ_DMX_Close(mine);
    QZ_DMX_DeInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_OK, QZ_PKTMON_Destroy(E_QZ_PKTMON_KIND_VIDEO));
    std::string out = qztest::captured_stdout();
    std::string line = "video(pid = 0x353): packets " + std::to_string(want) + ", cc errors 0, scrambled 0, pes " +
                       std::to_string(pes) + ", last pts ";
    EXPECT_NE(std::string::npos, out.find(line)) << out << "\nwanted " << line;
    EXPECT_EQ(std::string::npos, out.find("last pts none")) << out;
    EXPECT_NE(QZ_OK, QZ_PKTMON_Destroy(E_QZ_PKTMON_KIND_VIDEO));  // nothing left
}

}  // namespace
