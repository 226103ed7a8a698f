// The software demultiplexer: an instance hands every PES payload of its PID with its PTS to
// the callback (checked against ffmpeg's own frame list of the committed stream), whatever the
// packet size, then one end of stream; a blocked callback holds the reading, and Close joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "qz_swdmx.h"
#include "qztest.h"

namespace {

// The callback thread writes these fields under mu. A test reads them under mu while an instance
// is open, or without it once Close has joined that thread. The flag inside is atomic because take
// sets it before it has the lock.
struct Sink {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<QZ_U64> pts;
    std::vector<uint8_t> bytes;
    int units = 0, eos = 0, after_eos = 0;
    bool hold = false;  // the callback blocks while set
    std::atomic<bool> inside{false};
};
// SetUp points this at the running test's sink, which dies with the fixture, so an instance must
// be closed before its test ends.
Sink* g_sink = nullptr;

QZ_U32 take(QZ_HANDLE, QZ_U8* data, QZ_U32 len, QZ_U32, QZ_U64 pts, QZ_U8, QZ_U8 eos) {
    g_sink->inside = true;
    std::unique_lock<std::mutex> g(g_sink->mu);
    // Tested before the counter below goes up, so the first end of stream does not count itself,
    // while a second one or a late payload does.
    if (g_sink->eos) ++g_sink->after_eos;
    if (eos) {
        ++g_sink->eos;
    } else {
        ++g_sink->units;
        // A payload without a PTS still counts as a unit and keeps its bytes, so units may exceed
        // pts.size().
        if (pts != QZ_SWDMX_PTS_NONE) g_sink->pts.push_back(pts);
        g_sink->bytes.insert(g_sink->bytes.end(), data, data + len);
    }
    g_sink->cv.notify_all();
    // Returns at once unless hold is set. While it waits, mu is free, so a test can look at the
    // counters with the callback still inside. The 20 seconds keep a failed test that never clears
    // hold from blocking for good.
    g_sink->cv.wait_for(g, std::chrono::seconds(20), [] { return !g_sink->hold; });
    g_sink->inside = false;
    return 0;
}

class Swdmx : public ::testing::Test {
protected:
    void SetUp() override {
        g_sink = &sink;
        ASSERT_EQ(QZ_SWDMX_Init(nullptr), QZ_OK);
    }
    void TearDown() override { QZ_SWDMX_DeInit(); }

    QZ_RESULT open(const std::string& file, QZ_U16 pid, QZ_HANDLE* h) {
        QZ_SWDMX_OpenParams_t p{};
        p.pszFileName = file.c_str();
        p.u16Pid = pid;
        p.pfnCallback = take;
        return QZ_SWDMX_Open(&p, h);
    }
    // Looks at the count and not just the wake-up, so an end of stream that came before the call
    // is seen too. False means that none came in 30 seconds.
    bool wait_eos() {
        std::unique_lock<std::mutex> g(sink.mu);
        return sink.cv.wait_for(g, std::chrono::seconds(30), [this] { return sink.eos > 0; });
    }
    Sink sink;
};

// The presentation times ffmpeg decodes from a PID of a committed stream.
testing::AssertionResult framemd5_pts(const std::string& name, std::vector<QZ_U64>* pts) {
    std::string text;
    testing::AssertionResult read = qztest::read_fixture(qztest::source_dir() + "/tests/video/fixtures/" + name, &text);
    if (!read) return read;
    // The loop declares a pts of its own that hides the parameter, so results go through this
    // reference.
    std::vector<QZ_U64>& out = *pts;
    out.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long dts = 0, pts = 0;
        // Takes the third column of stream 0: "0, 3600, 7200, ..." gives 7200. Header lines start
        // with # and are skipped.
        if (line[0] != '#' && std::sscanf(line.c_str(), "0, %llu, %llu", &dts, &pts) == 2) out.push_back(pts);
    }
    return testing::AssertionSuccess();
}

TEST_F(Swdmx, DeliversEachPictureWithItsPtsThenOneEndOfStream) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(open(qztest::source_dir() + "/streams/dvbc_786000.ts", 851, &h), QZ_OK);
    ASSERT_TRUE(wait_eos());
    // Closing first means no callback can still run, so the sink is read without its lock and
    // after_eos is final.
    ASSERT_EQ(QZ_SWDMX_Close(h), QZ_OK);
    std::vector<QZ_U64> want;
    ASSERT_TRUE(framemd5_pts("dvbc_786000.851.framemd5", &want));
    ASSERT_EQ(want.size(), 100u);
    // Payloads arrive in stream order, which can differ from presentation order when pictures are
    // reordered; the list from the fixture is in presentation order.
    std::sort(sink.pts.begin(), sink.pts.end());
    EXPECT_EQ(sink.pts, want);
    EXPECT_EQ(sink.units, 100);
    EXPECT_EQ(sink.eos, 1);
    EXPECT_EQ(sink.after_eos, 0);
}

TEST_F(Swdmx, PacketSizesGiveTheSamePayloads) {
    std::vector<uint8_t> ref;
    for (const char* name : {"si_2prog.ts", "si_2prog_192.ts", "si_2prog_204.ts"}) {
        sink.bytes.clear();
        // The sink serves all three files. With the old count left in place, wait_eos would return
        // before the next file was read.
        sink.eos = 0;
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        ASSERT_EQ(open(qztest::default_device_dir() + "/root/streams/" + name, 0x201, &h), QZ_OK) << name;
        ASSERT_TRUE(wait_eos()) << name;
        EXPECT_EQ(QZ_SWDMX_Close(h), QZ_OK);
        if (ref.empty()) ref = sink.bytes;
        // Without this check, three empty results would compare equal and pass.
        EXPECT_FALSE(sink.bytes.empty()) << name;
        EXPECT_EQ(sink.bytes, ref) << name;
    }
}

TEST_F(Swdmx, ABlockedCallbackHoldsTheReadingAndCloseWaitsForIt) {
    // Set before the open, so that the very first payload blocks.
    sink.hold = true;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(open(qztest::source_dir() + "/streams/dvbc_786000.ts", 851, &h), QZ_OK);
    {
        std::unique_lock<std::mutex> g(sink.mu);
        ASSERT_TRUE(sink.cv.wait_for(g, std::chrono::seconds(10), [this] { return sink.units > 0; }));
        EXPECT_EQ(sink.units, 1);  // nothing more is read while the callback holds
        sink.hold = false;
        // The callback needs mu to leave its wait, so this block must end before Close: closing
        // with the lock held would wait for a thread that cannot go on.
        sink.cv.notify_all();
    }
    EXPECT_EQ(QZ_SWDMX_Close(h), QZ_OK);
    EXPECT_FALSE(sink.inside);
    EXPECT_EQ(QZ_SWDMX_Close(h), QZ_ERR_INVALID_HANDLE);
}

TEST_F(Swdmx, RefusesWhatItCannotRead) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    EXPECT_EQ(open("/nonexistent/file.ts", 0x100, &h), QZ_ERR_FAILED);
    EXPECT_EQ(open(qztest::source_dir() + "/CMakeLists.txt", 0x100, &h), QZ_ERR_FAILED);  // no transport stream
    // 0x1FFF is the PID of null packets, which carry no payload to deliver; it is refused as a
    // parameter, although the file itself is readable.
    EXPECT_EQ(open(qztest::source_dir() + "/streams/dvbc_786000.ts", 0x1FFF, &h), QZ_ERR_INVALID_PARAMETER);
    QZ_SWDMX_OpenParams_t p{};
    p.pszFileName = "x";
    p.u16Pid = 0x100;
    EXPECT_EQ(QZ_SWDMX_Open(&p, &h), QZ_ERR_INVALID_PARAMETER);  // no callback
    EXPECT_EQ(QZ_SWDMX_Open(nullptr, &h), QZ_ERR_INVALID_PARAMETER);
    QZ_SWDMX_DeInit();
    EXPECT_EQ(open(qztest::source_dir() + "/streams/dvbc_786000.ts", 851, &h), QZ_ERR_NOT_INITED);
    // Restores the initialised state that TearDown undoes.
    ASSERT_EQ(QZ_SWDMX_Init(nullptr), QZ_OK);
}

}  // namespace
