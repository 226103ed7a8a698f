// The demultiplexer model through its API, fed directly on live input 1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "av_feed.h"
#include "dmx_feed.h"
#include "qz_dmx.h"
#include "qztest.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;
// open() uses this path unless told otherwise. It has to lead to the input that feed() pushes
// into, or the filters would receive nothing.
constexpr QZ_U32 kLivePath = 0x101000;

// The receiving end of one filter, handed to collect() as the user parameter. The callback appends
// to items under mu. Tests read items without the lock, so they first wait on count or stop the
// filter.
struct Inbox {
    std::mutex mu;
    std::vector<Bytes> items;
    std::atomic<int> count{0};
    // Non-zero while a callback is inside collect(), which lets a test catch one in flight.
    std::atomic<int> running{0};
    // Set this and close_self before Start, since the callback reads both without the lock.
    int sleep_ms = 0;
    QZ_HANDLE close_self = QZ_INVALID_HANDLE;
};

void collect(QZ_DMX_CallbackParams_t* p) {
    auto* in = static_cast<Inbox*>(p->pUserParam);
    in->running++;
    if (in->sleep_ms) std::this_thread::sleep_for(std::chrono::milliseconds(in->sleep_ms));
    {
        std::lock_guard<std::mutex> g(in->mu);
        // A call without data still raises count but stores nothing, which is how the notify test
        // tells an announcement from a delivery.
        if (p->pu8Data) in->items.emplace_back(p->pu8Data, p->pu8Data + p->u32Length);
    }
    if (in->close_self != QZ_INVALID_HANDLE) {
        QZ_DMX_Close(in->close_self);  // a callback may close its own filter
        // Cleared so that a further callback would not close the same handle twice.
        in->close_self = QZ_INVALID_HANDLE;
    }
    // The order matters: count rises after the item is stored, so seeing count n means n callbacks
    // have finished storing. It also rises before running falls, so once running is back at 0 the
    // count includes that callback.
    in->count++;
    in->running--;
}

// Polls in steps of 1 ms and gives up after about ms of them. More than n also passes, so a test
// that needs an exact number checks it separately.
bool wait_count(const Inbox& in, int n, int ms = 3000) {
    for (int i = 0; i < ms && in.count < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return in.count >= n;
}

// Holds one Init around each test, paired with the DeInit in TearDown. open() returns a filter
// with its PID set but not started, so a test can still add a pattern or fill its Inbox before
// calling Start.
class Dmx : public testing::Test {
protected:
    void SetUp() override {
        QZ_DMX_InitParams_t ip{};
        ip.u16Size = sizeof ip;
        ASSERT_EQ(QZ_OK, QZ_DMX_Init(&ip));
    }
    void TearDown() override { EXPECT_EQ(QZ_OK, QZ_DMX_DeInit()); }

    QZ_HANDLE open(QZ_U32 type, Inbox* in, QZ_U16 pid, QZ_U32 crc = 0, QZ_U32 mode = 0, bool one_shot = false,
                   QZ_U32 path = kLivePath) {
        QZ_DMX_OpenParams_t op{};
        op.u16Size = sizeof op;
        op.u32Path = path;
        op.eFilterType = type;
        op.eCrcMode = crc;
        // Without an inbox there is no callback, as the polled and the video filter need it.
        op.pfnCallback = in ? collect : nullptr;
        op.pUserParam = in;
        op.bOneShot = one_shot;
        op.u32BufferSize = 65536;
        op.eSectMode = mode;
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns a handle.
        EXPECT_EQ(QZ_OK, QZ_DMX_Open(&op, &h));
        EXPECT_EQ(QZ_OK, QZ_DMX_SetPid(h, pid));
        return h;
    }
    static void feed(const Bytes& ts) { qzsim::dmx::feed(qzsim::dmx::kLive1, ts.data(), ts.size()); }
    // One continuity counter runs through all the sections, so their packets form an unbroken
    // sequence on the PID. Each call starts again at 0.
    static Bytes sections(uint16_t pid, const std::vector<Bytes>& secs) {
        Bytes ts;
        uint8_t cc = 0;
        for (const auto& s : secs) qzts::packetize(pid, s.data(), s.size(), true, cc, ts);
        return ts;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the device outlives
    // the Init and DeInit pair.
    qztest::TempDevice dev_;
};

// The body depends on both arguments: sec(3, 1) carries 41 bytes of 0x03 and sec(3, 0) carries 40.
// A mixed-up or cut section therefore cannot compare equal to the expected one.
Bytes sec(uint16_t ext, uint8_t num = 0) { return qzts::make_section(0x3C, ext, num, 1, Bytes(40 + num, uint8_t(ext))); }

// The tuner's stream reaches a filter on any live input, not only on live input 1; a file
// input is not fed by it.
TEST_F(Dmx, TheTunersStreamReachesEveryLiveInput) {
    Inbox live1, live4, file;
    QZ_HANDLE h1 = open(E_QZ_DMX_FILTER_TYPE_SECTION, &live1, 1502, 1);
    QZ_HANDLE h4 = open(E_QZ_DMX_FILTER_TYPE_SECTION, &live4, 1502, 1, 0, false, 0x402013);
    // Same type, PID and CRC mode as the other two, so the path alone decides that nothing arrives
    // here.
    QZ_HANDLE hf = open(E_QZ_DMX_FILTER_TYPE_SECTION, &file, 1502, 1, 0, false, 0x11018);
    for (QZ_HANDLE h : {h1, h4, hf}) ASSERT_EQ(QZ_OK, QZ_DMX_Start(h));
    Bytes ts = sections(1502, {sec(1), sec(2)});
    qzsim::dmx::feed_live(ts.data(), ts.size());
    EXPECT_TRUE(wait_count(live1, 2));
    EXPECT_TRUE(wait_count(live4, 2));
    EXPECT_EQ(file.count, 0);
    for (QZ_HANDLE h : {h1, h4, hf}) EXPECT_EQ(QZ_OK, QZ_DMX_Close(h));
}

TEST_F(Dmx, PatternOnTheExtensionPassesOnlyThatTable) {
    Inbox in3, all;
    QZ_HANDLE h3 = open(E_QZ_DMX_FILTER_TYPE_SECTION, &in3, 1502, 1);
    QZ_HANDLE ha = open(E_QZ_DMX_FILTER_TYPE_SECTION, &all, 1502, 1);
    // Pattern bytes skip the two length bytes of the section header: byte 0 is compared with the
    // table id, bytes 1 and 2 with the extension. 0x3C, 0x00, 0x03 thus selects extension 3 of
    // table 0x3C.
    QZ_U8 match[16] = {0x3C, 0x00, 0x03}, mask[16] = {0xFF, 0xFF, 0xFF}, notm[16] = {};
    QZ_DMX_PatternParams_t pp{};
    pp.pu8Match = match;
    pp.pu8Mask = mask;
    pp.pu8NotMatch = notm;
    pp.u8Length = 3;
    ASSERT_EQ(QZ_OK, QZ_DMX_SetPattern(h3, &pp));
    pp.u8Length = 17;  // longer than the depth
    // The refused call must leave the earlier three-byte pattern in force, since the counts below
    // depend on it.
    EXPECT_NE(QZ_OK, QZ_DMX_SetPattern(h3, &pp));
    ASSERT_EQ(QZ_OK, QZ_DMX_Start(h3));
    ASSERT_EQ(QZ_OK, QZ_DMX_Start(ha));
    std::vector<Bytes> secs;
    // 3 rounds of 4 extensions with 2 sections each make 24 sections, of which 3 x 2 = 6 have
    // extension 3.
    for (int round = 0; round < 3; ++round)
        for (uint16_t ext = 1; ext <= 4; ++ext)
            for (uint8_t n = 0; n <= 1; ++n) secs.push_back(sec(ext, n));
    feed(sections(1502, secs));
    ASSERT_TRUE(wait_count(all, 24));
    ASSERT_TRUE(wait_count(in3, 6));
    // Stop returns after any running callback, so items can be read below without the lock, and
    // the exact size check catches a surplus that wait_count would let through.
    EXPECT_EQ(QZ_OK, QZ_DMX_Stop(h3));
    EXPECT_EQ(QZ_OK, QZ_DMX_Close(h3));
    EXPECT_EQ(QZ_OK, QZ_DMX_Close(ha));
    ASSERT_EQ(6u, in3.items.size());
    for (size_t i = 0; i < in3.items.size(); ++i) {
        EXPECT_EQ(sec(3, static_cast<uint8_t>(i % 2)), in3.items[i]);  // whole, in order
        EXPECT_EQ(qzts::section_total(in3.items[i].data()), in3.items[i].size());
    }
}

TEST_F(Dmx, CrcCorruptedCopyIsDroppedOnlyInCrcMode) {
    Inbox checked, unchecked;
    QZ_HANDLE hc = open(E_QZ_DMX_FILTER_TYPE_SECTION, &checked, 100, E_QZ_DMX_SECT_CRC_CHECK);
    QZ_HANDLE hu = open(E_QZ_DMX_FILTER_TYPE_SECTION, &unchecked, 100, E_QZ_DMX_SECT_CRC_NONE);
    QZ_U32 mode = 9;
    ASSERT_EQ(QZ_OK, QZ_DMX_GetCrcMode(hc, &mode));
    EXPECT_EQ(1u, mode);
    QZ_DMX_Start(hc);
    QZ_DMX_Start(hu);
    Bytes good = sec(7), bad = sec(7);
    // Byte 12 lies behind the 8-byte header, inside the body. The length stays intact, so the
    // section is still assembled and just its CRC no longer fits.
    bad[12] ^= 0x40;
    feed(sections(100, {good, bad, good}));
    ASSERT_TRUE(wait_count(unchecked, 3));
    ASSERT_TRUE(wait_count(checked, 2));
    QZ_DMX_Close(hc);
    QZ_DMX_Close(hu);
    // Both good copies are expected although they are identical: a repeated section is delivered
    // again.
    EXPECT_EQ((std::vector<Bytes>{good, good}), checked.items);
    EXPECT_EQ((std::vector<Bytes>{good, bad, good}), unchecked.items);
}

TEST_F(Dmx, FilterPoolIsFiniteAndAClosedSlotComesBack) {
    std::vector<QZ_HANDLE> hs;
    QZ_DMX_OpenParams_t op{};
    op.u16Size = sizeof op;
    op.u32Path = kLivePath;
    for (;;) {
        QZ_HANDLE h;
        if (QZ_DMX_Open(&op, &h) != QZ_OK) break;
        hs.push_back(h);
        // Ends the loop even if Open kept succeeding.
        ASSERT_LT(hs.size(), 1000u);
    }
    QZ_DMX_Caps_t caps{};
    caps.u16Size = sizeof caps;
    ASSERT_EQ(QZ_OK, QZ_DMX_GetCaps(&caps));
    EXPECT_EQ(caps.u32PidFilterNum, hs.size());
    EXPECT_EQ(16u, caps.u32SectionFilter & 0xFF);
    ASSERT_EQ(QZ_OK, QZ_DMX_Close(hs.back()));
    QZ_HANDLE again;
    // The pool was full, so this filter can only take the slot just freed. The old handle must
    // still be told apart from the new one.
    EXPECT_EQ(QZ_OK, QZ_DMX_Open(&op, &again));
    EXPECT_EQ(QZ_ERR_INVALID_HANDLE, QZ_DMX_Start(hs.back()));  // the stale handle stays dead
    // The stale handle is replaced so that the loop below closes each open filter exactly once.
    hs.back() = again;
    for (QZ_HANDLE h : hs) EXPECT_EQ(QZ_OK, QZ_DMX_Close(h));
}

// Init calls are counted: SetUp makes one and this test a second, the DeInit below takes one back,
// and TearDown the last. Opening a filter in between shows that the model is still up.
TEST_F(Dmx, RepeatedInitAndRegistrationSucceedAndDeInitNests) {
    QZ_DMX_InitParams_t zero{};  // the debug dispatcher's all-zero block
    EXPECT_EQ(QZ_OK, QZ_DMX_Init(&zero));
    EXPECT_EQ(QZ_OK, QZ_DMX_PathRegister(0x11018, nullptr));
    EXPECT_EQ(QZ_OK, QZ_DMX_PathRegister(0x11018, nullptr));
    QZ_DMX_PathSet_t set{};
    EXPECT_EQ(QZ_OK, QZ_DMX_PathQuery(0x11018, &set));
    EXPECT_EQ(QZ_OK, QZ_DMX_PathQuery(0x101000, &set));  // live paths need no registration
    EXPECT_NE(QZ_OK, QZ_DMX_PathRegister(0x991018, nullptr));
    EXPECT_EQ(QZ_OK, QZ_DMX_DeInit());  // one Init still holds it up
    Inbox in;
    QZ_HANDLE h = open(E_QZ_DMX_FILTER_TYPE_SECTION, &in, 0);
    EXPECT_EQ(QZ_OK, QZ_DMX_Close(h));
}

TEST_F(Dmx, StopWaitsForARunningCallbackAndNoneFollows) {
    Inbox in;
    in.sleep_ms = 100;
    QZ_HANDLE h = open(E_QZ_DMX_FILTER_TYPE_SECTION, &in, 200);
    QZ_DMX_Start(h);
    feed(sections(200, {sec(1), sec(2), sec(3)}));
    // Stop must find a callback asleep in collect(). Called earlier, it might have nothing to wait
    // for and the test would prove little.
    qztest::wait_until([&] { return in.running != 0; });
    ASSERT_EQ(1, in.running.load());
    EXPECT_EQ(QZ_OK, QZ_DMX_Stop(h));
    EXPECT_EQ(0, in.running.load());
    int after = in.count;
    feed(sections(200, {sec(4)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(after, in.count.load());
    EXPECT_EQ(QZ_OK, QZ_DMX_Stop(h));  // stopping a stopped filter is fine
    EXPECT_EQ(QZ_OK, QZ_DMX_Close(h));
}

// Two sections are fed, but the first callback closes the filter, so the second must not be
// delivered. No Close follows at the end because the handle is already dead.
TEST_F(Dmx, ACallbackMayCloseItsOwnFilter) {
    Inbox in;
    QZ_HANDLE h = open(E_QZ_DMX_FILTER_TYPE_SECTION, &in, 201);
    in.close_self = h;
    QZ_DMX_Start(h);
    feed(sections(201, {sec(1), sec(2)}));
    ASSERT_TRUE(wait_count(in, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(1, in.count.load());
    EXPECT_EQ(QZ_ERR_INVALID_HANDLE, QZ_DMX_Stop(h));
}

TEST_F(Dmx, PolledFilterWaitsObtainsAndReleases) {
    QZ_HANDLE h = open(E_QZ_DMX_FILTER_TYPE_SECTION, nullptr, 300, 0, E_QZ_DMX_SECT_MODE_POLL);
    QZ_DMX_Start(h);
    QZ_HANDLE ready[5];
    QZ_DMX_WaitParams_t w{};
    w.u32Reserved = 1;
    w.u32HandleNum = 1;
    w.phHandles = &h;
    // Goes in as the room in ready and comes back as the number of handles filled in, so it is set
    // again before the second wait.
    w.u32ReadyNum = 5;
    w.phReady = ready;
    w.u32TimeoutMs = 50;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_NE(QZ_OK, QZ_DMX_WaitDataArrived(&w));
    // Nothing has been fed yet, so the wait must last its 50 ms; the bound leaves 5 ms for timer
    // rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Bytes a = sec(1), b = sec(2);
        Bytes ts;
        uint8_t cc = 0;
        qzts::packetize(300, a.data(), a.size(), true, cc, ts);
        qzts::packetize(300, b.data(), b.size(), true, cc, ts);
        qzsim::dmx::feed(qzsim::dmx::kLive1, ts.data(), ts.size());
    });
    w.u32ReadyNum = 5;
    w.u32TimeoutMs = 2000;
    EXPECT_EQ(QZ_OK, QZ_DMX_WaitDataArrived(&w));
    // Joined before reading, because the wait needs just one section to succeed while the check of
    // more below needs both to be queued.
    later.join();
    ASSERT_EQ(1u, w.u32ReadyNum);
    EXPECT_EQ(h, ready[0]);
    QZ_U8* data = nullptr;
    QZ_U32 len = 0;
    QZ_BOOL more = 0;
    ASSERT_EQ(QZ_OK, QZ_DMX_ObtainData(h, &data, &len, &more));
    EXPECT_EQ(sec(1), Bytes(data, data + len));
    EXPECT_EQ(1, more);
    QZ_U8 other = 0;
    // A pointer that did not come from ObtainData is refused, and the section stays held: the
    // proper release after it still succeeds and moves on to the second one.
    EXPECT_NE(QZ_OK, QZ_DMX_ReleaseData(h, &other, 1));
    EXPECT_EQ(QZ_OK, QZ_DMX_ReleaseData(h, data, len));
    ASSERT_EQ(QZ_OK, QZ_DMX_ObtainData(h, &data, &len, &more));
    EXPECT_EQ(0, more);
    EXPECT_EQ(QZ_OK, QZ_DMX_ReleaseData(h, data, len));
    EXPECT_NE(QZ_OK, QZ_DMX_ObtainData(h, &data, &len, &more));
    QZ_DMX_Close(h);
}

TEST_F(Dmx, NotifyAnnouncesAndDataIsReadAfterwards) {
    Inbox in;
    QZ_HANDLE h = open(E_QZ_DMX_FILTER_TYPE_SECTION, &in, 301, 0, E_QZ_DMX_SECT_MODE_NOTIFY);
    QZ_DMX_Start(h);
    feed(sections(301, {sec(5)}));
    ASSERT_TRUE(wait_count(in, 1));
    EXPECT_TRUE(in.items.empty());  // the announcement carries no data
    QZ_U8* data = nullptr;
    QZ_U32 len = 0;
    // Preset to the opposite of the expected value, so the check shows that the call wrote it.
    QZ_BOOL more = 1;
    ASSERT_EQ(QZ_OK, QZ_DMX_ObtainData(h, &data, &len, &more));
    EXPECT_EQ(sec(5), Bytes(data, data + len));
    EXPECT_EQ(0, more);
    QZ_DMX_ReleaseData(h, data, len);
    QZ_DMX_Close(h);
}

TEST_F(Dmx, PacketAndPesFiltersAndTheScrambleBits) {
    Inbox pkts, pes;
    QZ_HANDLE hp = open(E_QZ_DMX_FILTER_TYPE_PACKET, &pkts, 400);
    QZ_HANDLE he = open(E_QZ_DMX_FILTER_TYPE_PES, &pes, 400);
    QZ_DMX_Start(hp);
    QZ_DMX_Start(he);
    Bytes e(1000, 0x33);
    // A PES header with start code 00 00 01 and a length that counts the bytes after the first
    // six: 1000 - 6 = 994 is 0x03E2, so bytes 4 and 5 are 0x03 and 0xE2.
    e[0] = 0, e[1] = 0, e[2] = 1, e[3] = 0xBD, e[4] = (1000 - 6) >> 8, e[5] = (1000 - 6) & 0xFF;
    Bytes ts;
    uint8_t cc = 0;
    qzts::packetize(400, e.data(), e.size(), false, cc, ts);
    size_t n = ts.size() / 188;
    feed(ts);
    ASSERT_TRUE(wait_count(pes, 1));
    ASSERT_TRUE(wait_count(pkts, static_cast<int>(n)));
    EXPECT_EQ(e, pes.items[0]);
    EXPECT_EQ(Bytes(ts.begin(), ts.begin() + 188), pkts.items[0]);
    QZ_U32 scrambled = 9;
    ASSERT_EQ(QZ_OK, QZ_DMX_GetAttr(hp, E_QZ_DMX_SCRAMBLE_STATUS, &scrambled));
    EXPECT_EQ(0u, scrambled);
    QZ_DMX_PktCntInfo_t cnt{};  // size and path 0, as the console passes it
    ASSERT_EQ(QZ_OK, QZ_DMX_GetAttr(hp, E_QZ_DMX_PACKET_COUNT, &cnt));
    EXPECT_EQ(n, cnt.u32Count);
    EXPECT_EQ(kLivePath, cnt.u32Path);
    Bytes s = ts;
    s[3] = static_cast<uint8_t>(0x80 | (s[3] & 0x3F) | 0x10);  // scrambled with the even key
    // Gives the copy the next continuity counter, so it follows the last packet fed instead of
    // looking like a repeat of the first.
    s[3] = static_cast<uint8_t>((s[3] & 0xF0) | cc);
    feed(Bytes(s.begin(), s.begin() + 188));
    // The packet filter passes scrambled packets too. Waiting for this one makes sure the status
    // read next already reflects it.
    ASSERT_TRUE(wait_count(pkts, static_cast<int>(n) + 1));
    ASSERT_EQ(QZ_OK, QZ_DMX_GetAttr(hp, E_QZ_DMX_SCRAMBLE_STATUS, &scrambled));
    EXPECT_EQ(1u, scrambled);
    QZ_DMX_Close(hp);
    QZ_DMX_Close(he);
}

TEST_F(Dmx, VideoFilterFeedsTheDecoderOfItsPathAndPcrsReachSync) {
    std::vector<Bytes> got;
    std::vector<uint64_t> pcrs;
    std::mutex mu;
    // Both sinks hold references to the locals above, so they are detached before the first
    // ASSERT, which could leave the function.
    qzsim::av::attach_pes_sink(kLivePath, qzsim::av::Kind::Video, [&](const uint8_t* p, size_t n) {
        std::lock_guard<std::mutex> g(mu);
        got.emplace_back(p, p + n);
    });
    qzsim::av::attach_pcr_sink(kLivePath, [&](uint16_t, uint64_t pcr, uint64_t) {
        std::lock_guard<std::mutex> g(mu);
        pcrs.push_back(pcr);
    });
    QZ_HANDLE h = open(E_QZ_DMX_FILTER_TYPE_VIDEO, nullptr, 851);
    QZ_DMX_Start(h);
    Bytes e(500, 0x44);
    // A PES length of 0 means unbounded, so the end cannot come from the header. The 500 bytes
    // fill two payloads of 184 and leave 132 for a third packet, which needs stuffing.
    e[0] = 0, e[1] = 0, e[2] = 1, e[3] = 0xE0, e[4] = 0, e[5] = 0;
    Bytes ts;
    uint8_t cc = 0;
    qzts::packetize(851, e.data(), e.size(), false, cc, ts);  // complete at its stuffed last packet
    qzts::packetize(851, e.data(), e.size(), false, cc, ts);
    Bytes pcr(188, 0xFF);
    // PID 0x353 is 851, the video PID. 0x20 announces an adaptation field without payload, 183
    // bytes long, so the packet carries a PCR and adds nothing to the video data.
    pcr[0] = 0x47, pcr[1] = 0x03, pcr[2] = 0x53, pcr[3] = 0x20, pcr[4] = 183, pcr[5] = 0x10;
    std::memset(&pcr[6], 0, 6);
    // Byte 9 holds bits 8 to 1 of the 33-bit base, so 0x01 there means 2. With an extension of 0
    // the PCR is 2 x 300 = 600.
    pcr[9] = 0x01;  // base 2 -> 600
    ts.insert(ts.end(), pcr.begin(), pcr.end());
    feed(ts);
    QZ_DMX_Close(h);
    qzsim::av::detach_pes_sink(kLivePath, qzsim::av::Kind::Video);
    qzsim::av::detach_pcr_sink(kLivePath);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(e, got[0]);
    EXPECT_EQ(e, got[1]);
    EXPECT_EQ(std::vector<uint64_t>{600}, pcrs);
}

TEST_F(Dmx, TheDescramblerSeesScrambledPacketsBeforeTheFilters) {
    // A stand-in for the descrambler model: XOR 0x55 over the payload, then mark it clear.
    qzsim::dmx::set_descrambler([](uint8_t source, uint8_t* p) {
        if (source != qzsim::dmx::kLive1) return;
        for (size_t i = 4; i < 188; ++i) p[i] ^= 0x55;
        p[3] &= 0x3F;
    });
    Inbox pkts, secs;
    QZ_HANDLE hp = open(E_QZ_DMX_FILTER_TYPE_PACKET, &pkts, 600);
    // With the CRC check on, the section gets through only if the payload was restored before it
    // reached the filter.
    QZ_HANDLE hs = open(E_QZ_DMX_FILTER_TYPE_SECTION, &secs, 600, E_QZ_DMX_SECT_CRC_CHECK);
    QZ_DMX_Start(hp);
    QZ_DMX_Start(hs);
    Bytes clear = sections(600, {sec(9)});
    Bytes scrambled = clear;
    // Applies the same XOR as the descrambler, so the second pass restores the bytes. The two bits
    // set in byte 3 were 0 in the clear packet, and masking them off gives the original header
    // back.
    for (size_t at = 0; at < scrambled.size(); at += 188) {
        scrambled[at + 3] |= 0xC0;
        for (size_t i = 4; i < 188; ++i) scrambled[at + i] ^= 0x55;
    }
    feed(scrambled);
    ASSERT_TRUE(wait_count(secs, 1));
    EXPECT_EQ(sec(9), secs.items[0]);
    ASSERT_TRUE(wait_count(pkts, 1));
    EXPECT_EQ(Bytes(clear.begin(), clear.begin() + 188), pkts.items[0]);
    QZ_U32 scrambled_status = 9;
    EXPECT_EQ(QZ_OK, QZ_DMX_GetAttr(hp, E_QZ_DMX_SCRAMBLE_STATUS, &scrambled_status));
    // The packets went in with both scrambling bits set, so 0 shows that the status is taken after
    // descrambling.
    EXPECT_EQ(0u, scrambled_status);
    // The hook belongs to no handle, so closing the filters would not remove it; an empty function
    // takes it out.
    qzsim::dmx::set_descrambler({});
    QZ_DMX_Close(hp);
    QZ_DMX_Close(hs);
}

// The filter lives as long as one of its handles: after the original is closed the duplicate still
// reports PID 500 and accepts changes. Closing the duplicate ends it.
TEST_F(Dmx, DuplicateSurvivesTheOriginalsClose) {
    Inbox in;
    QZ_HANDLE h = open(E_QZ_DMX_FILTER_TYPE_PACKET, &in, 500), d = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_DMX_DupHandle(h, 1, &d));
    ASSERT_EQ(QZ_OK, QZ_DMX_Close(h));
    QZ_U16 pid = 0;
    ASSERT_EQ(QZ_OK, QZ_DMX_GetPid(d, &pid));
    EXPECT_EQ(500, pid);
    EXPECT_EQ(QZ_OK, QZ_DMX_ChangeSectionBufferSize(d, 0x2F000));
    EXPECT_EQ(QZ_OK, QZ_DMX_Reset(d));
    EXPECT_EQ(QZ_OK, QZ_DMX_Close(d));
    EXPECT_EQ(QZ_ERR_INVALID_HANDLE, QZ_DMX_GetPid(d, &pid));
    EXPECT_EQ(QZ_ERR_INVALID_HANDLE, QZ_DMX_Close(QZ_INVALID_HANDLE));
}

}  // namespace
