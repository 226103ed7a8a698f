// The demultiplexer recorder: packets of the chosen PIDs land in order in a ring of the
// physical arena, the write pointer moves by whole packets and wraps inside the buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <qzsim/qzsim.h>

#include "dmx_feed.h"
#include "dtv/qz_demo_dmx.h"
#include "qz_dmx.h"
#include "qztest.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A packet of `pid` whose payload carries `serial`, so that each packet is told apart.
Bytes packet(uint16_t pid, uint32_t serial) {
    Bytes p(qzts::kPacket, 0);
    p[0] = qzts::kSync;
    p[1] = static_cast<uint8_t>(pid >> 8);
    p[2] = static_cast<uint8_t>(pid);
    p[3] = static_cast<uint8_t>(0x10 | (serial & 15));
    for (size_t i = 4; i < p.size(); ++i) p[i] = static_cast<uint8_t>(serial >> (8 * (i % 4)));
    return p;
}

class Recorder : public testing::Test {
protected:
    void SetUp() override {
        QZ_DMX_InitParams_t ip{};
        ip.u16Size = sizeof ip;
        ASSERT_EQ(QZ_OK, QZ_DMX_Init(&ip));
    }
    void TearDown() override { EXPECT_EQ(QZ_OK, QZ_DMX_DeInit()); }

    QZ_HANDLE open_rec(QZ_RESULT expect = QZ_OK) {
        QZ_DMX_RecOpenParams_t op{};
        op.u16Size = sizeof op;
        op.u32Path = 0x100102;
        op.u32UserParam = 0x1234;
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        EXPECT_EQ(expect, QZ_DMX_RecOpen(&op, &h));
        return h;
    }
    // Feeds `n` packets cycling over the PIDs; returns those of the recorded PIDs, in order.
    Bytes feed(uint32_t& serial, size_t n, const std::vector<uint16_t>& pids, const std::vector<uint16_t>& kept) {
        Bytes all, rec;
        for (size_t i = 0; i < n; ++i) {
            uint16_t pid = pids[i % pids.size()];
            Bytes p = packet(pid, serial++);
            all.insert(all.end(), p.begin(), p.end());
            for (uint16_t k : kept)
                if (k == pid) rec.insert(rec.end(), p.begin(), p.end());
        }
        // Odd-sized pieces: the input joins packets split across feeds.
        for (size_t at = 0; at < all.size(); at += 1000)
            qzsim::dmx::feed(qzsim::dmx::kLive1, all.data() + at, std::min<size_t>(1000, all.size() - at));
        return rec;
    }
    qztest::TempDevice dev_;
};

const std::vector<uint16_t> kStreamPids = {0, 0x100, 851, 852, 853, 0x1FFF, 0x20};
const std::vector<uint16_t> kRecorded = {0, 0x100, 851, 852};

TEST_F(Recorder, RingHoldsTheRunOfItsPidsAndWrapsOnAPacket) {
    QZ_HANDLE h = open_rec();
    QZ_DMX_RecBufferInfo_t info{};  // the console passes size 0
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_BUFFER, &info));
    ASSERT_EQ(512u * 3008u, info.u32Size);
    QZ_U8 plain = 0;
    EXPECT_EQ(QZ_OK, QZ_DMX_RecSetAttr(h, E_QZ_DMX_REC_ATTR_TS_PREFIX, &plain));
    for (uint16_t pid : kRecorded) ASSERT_EQ(QZ_OK, QZ_DMX_RecAddPid(h, pid));
    EXPECT_EQ(QZ_OK, QZ_DMX_RecAddPid(h, 851));  // the PCR PID again

    uint32_t serial = 0;
    feed(serial, 70, kStreamPids, kRecorded);  // before the start: not recorded
    QZ_U32 wp = 0;
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_WRITE_PTR, &wp));
    EXPECT_EQ(info.u32PhyStart, wp);

    QZ_DMX_RecStartParams_t sp{};
    sp.u16Size = sizeof sp;
    ASSERT_EQ(QZ_OK, QZ_DMX_RecStart(h, &sp));
    Bytes want = feed(serial, 700, kStreamPids, kRecorded);
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_WRITE_PTR, &wp));
    ASSERT_EQ(info.u32PhyStart + want.size(), wp);
    const auto* ring = static_cast<const uint8_t*>(qzsim::phys_to_virt(info.u32PhyStart));
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(0, std::memcmp(ring, want.data(), want.size()));

    // Past the end: the pointer wraps to the start of the buffer and the newest packets
    // overwrite the oldest, always whole.
    const size_t ring_packets = info.u32Size / qzts::kPacket;
    size_t already = want.size() / qzts::kPacket;
    size_t more = (ring_packets - already + 25) * kStreamPids.size() / kRecorded.size();
    Bytes tail = feed(serial, more, kStreamPids, kRecorded);
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_WRITE_PTR, &wp));
    size_t total = already + tail.size() / qzts::kPacket;
    ASSERT_GT(total, ring_packets);
    size_t wrapped = total - ring_packets;
    EXPECT_EQ(info.u32PhyStart + wrapped * qzts::kPacket, wp);
    EXPECT_LT(wp, info.u32PhyStart + info.u32Size);
    size_t tail_at = tail.size() - wrapped * qzts::kPacket;
    EXPECT_EQ(0, std::memcmp(ring, tail.data() + tail_at, wrapped * qzts::kPacket));
    // The packet just before the write position is the one before those, at the ring's end.
    EXPECT_EQ(0, std::memcmp(ring + info.u32Size - qzts::kPacket, tail.data() + tail_at - qzts::kPacket, qzts::kPacket));

    // Stopped, and with a PID removed: nothing more moves.
    ASSERT_EQ(QZ_OK, QZ_DMX_RecStop(h));
    feed(serial, 70, kStreamPids, kRecorded);
    QZ_U32 after = 0;
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_WRITE_PTR, &after));
    EXPECT_EQ(wp, after);
    ASSERT_EQ(QZ_OK, QZ_DMX_RecReset(h));
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_WRITE_PTR, &after));
    EXPECT_EQ(info.u32PhyStart, after);
    EXPECT_EQ(QZ_OK, QZ_DMX_RecRemovePid(h, 0x100));
    EXPECT_NE(QZ_OK, QZ_DMX_RecRemovePid(h, 0x100));
    EXPECT_EQ(QZ_OK, QZ_DMX_RecClose(h));
}

TEST_F(Recorder, AttributesLimitsAndStaleHandles) {
    QZ_HANDLE a = open_rec(), b = open_rec();
    open_rec(QZ_ERR_NOT_AVAILABLE);  // two recorders at most
    QZ_DMX_RecBufferInfo_t ia{}, ib{};
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(a, E_QZ_DMX_REC_ATTR_BUFFER, &ia));
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(b, E_QZ_DMX_REC_ATTR_BUFFER, &ib));
    EXPECT_GE(ib.u32PhyStart, ia.u32PhyStart + ia.u32Size);  // rings do not overlap
    QZ_VOID* user = nullptr;
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(a, E_QZ_DMX_REC_ATTR_USER_PARAM, &user));
    EXPECT_EQ(reinterpret_cast<QZ_VOID*>(uintptr_t{0x1234}), user);
    QZ_U32 stamp = 7;
    EXPECT_EQ(QZ_OK, QZ_DMX_RecGetAttr(a, E_QZ_DMX_REC_ATTR_TIMESTAMP, &stamp));
    EXPECT_EQ(0u, stamp);
    EXPECT_EQ(QZ_ERR_INVALID_PARAMETER, QZ_DMX_RecGetAttr(a, 3, &stamp));
    EXPECT_EQ(QZ_ERR_INVALID_PARAMETER, QZ_DMX_RecGetAttr(a, 2, nullptr));
    QZ_U8 prefixed = 1;
    EXPECT_EQ(QZ_ERR_NOT_SUPPORT, QZ_DMX_RecSetAttr(a, E_QZ_DMX_REC_ATTR_TS_PREFIX, &prefixed));
    EXPECT_EQ(QZ_OK, QZ_DMX_RecClose(a));
    EXPECT_EQ(QZ_ERR_INVALID_HANDLE, QZ_DMX_RecStart(a, nullptr));
    EXPECT_EQ(QZ_ERR_INVALID_HANDLE, QZ_DMX_RecAddPid(QZ_INVALID_HANDLE, 0));
    QZ_HANDLE c = open_rec();  // the freed place is used again
    EXPECT_NE(QZ_INVALID_HANDLE, c);
    EXPECT_EQ(QZ_OK, QZ_DMX_RecClose(b));
    EXPECT_EQ(QZ_OK, QZ_DMX_RecClose(c));
}

TEST_F(Recorder, RecordsWhatTheFiltersSeeAfterTheDescrambler) {
    // A descrambler that "clears" a packet: scrambling bits off, payload bytes inverted.
    qzsim::dmx::set_descrambler([](uint8_t, uint8_t* pkt) {
        pkt[3] &= 0x3F;
        for (size_t i = 4; i < qzts::kPacket; ++i) pkt[i] = static_cast<uint8_t>(~pkt[i]);
    });
    QZ_HANDLE h = open_rec();
    ASSERT_EQ(QZ_OK, QZ_DMX_RecAddPid(h, 0x100));
    ASSERT_EQ(QZ_OK, QZ_DMX_RecStart(h, nullptr));
    Bytes p = packet(0x100, 7);
    p[3] |= 0x80;  // scrambled with the even key
    qzsim::dmx::feed(qzsim::dmx::kLive1, p.data(), p.size());
    qzsim::dmx::set_descrambler({});
    QZ_DMX_RecBufferInfo_t info{};
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_BUFFER, &info));
    const auto* ring = static_cast<const uint8_t*>(qzsim::phys_to_virt(info.u32PhyStart));
    EXPECT_EQ(p[3] & 0x3F, ring[3]);
    EXPECT_EQ(static_cast<uint8_t>(~p[100]), ring[100]);
    EXPECT_EQ(QZ_OK, QZ_DMX_RecClose(h));
}

// The broadcast of the programme channel: what the ring holds between its start and the write
// pointer is a run of the file's own packets of the recorded PIDs, none left out.
TEST(RecorderOnTheBroadcast, RingHoldsAContiguousRunOfTheStreamsPackets) {
    qztest::TempDevice dev;
    char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    ASSERT_EQ(1, QZ_DEMO_DMX_InstallTest(s1, s2, s3, s4, 0));
    QZ_DMX_RecOpenParams_t op{};
    op.u16Size = sizeof op;
    op.u32Path = 0x100102;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_DMX_RecOpen(&op, &h));
    const std::vector<uint16_t> pids = {0, 0x100, 851, 852};
    for (uint16_t pid : pids) ASSERT_EQ(QZ_OK, QZ_DMX_RecAddPid(h, pid));
    ASSERT_EQ(QZ_OK, QZ_DMX_RecStart(h, nullptr));
    QZ_DMX_RecBufferInfo_t info{};
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_BUFFER, &info));
    QZ_U32 wp = info.u32PhyStart;
    qztest::wait_until([&] {
        return QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_WRITE_PTR, &wp) == QZ_OK &&
               wp - info.u32PhyStart >= 200 * qzts::kPacket;
    });
    ASSERT_EQ(QZ_OK, QZ_DMX_RecStop(h));
    ASSERT_EQ(QZ_OK, QZ_DMX_RecGetAttr(h, E_QZ_DMX_REC_ATTR_WRITE_PTR, &wp));
    const size_t n = (wp - info.u32PhyStart) / qzts::kPacket;
    ASSERT_GE(n, 200u);
    ASSERT_EQ(0u, (wp - info.u32PhyStart) % qzts::kPacket);
    const auto* ring = static_cast<const uint8_t*>(qzsim::phys_to_virt(info.u32PhyStart));

    // The file's packets of those PIDs, in order.
    std::string file = qztest::read_file(qztest::default_device_dir() + "/root/streams/dvbc_786000.ts");
    std::vector<const uint8_t*> want;
    for (size_t at = 0; at + qzts::kPacket <= file.size(); at += qzts::kPacket) {
        auto* pk = reinterpret_cast<const uint8_t*>(file.data() + at);
        for (uint16_t pid : pids)
            if (qzts::pid(pk) == pid) want.push_back(pk);
    }
    ASSERT_GT(want.size(), n);
    // Where the run begins in the file: the continuity counters make the match unique.
    size_t found = 0, start = 0;
    for (size_t j = 0; j + n <= want.size(); ++j) {
        bool same = true;
        for (size_t k = 0; k < n && same; ++k) same = std::memcmp(ring + k * qzts::kPacket, want[j + k], qzts::kPacket) == 0;
        if (same) {
            ++found;
            start = j;
        }
    }
    EXPECT_EQ(1u, found) << "the ring is no run of the stream's packets (first at " << start << ")";
    EXPECT_EQ(QZ_OK, QZ_DMX_RecClose(h));
    EXPECT_EQ(1, QZ_DEMO_DMX_UninstallTest());
}

}  // namespace
