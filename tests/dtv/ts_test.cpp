// Transport-stream mechanics: section and PES reassembly, CRC, patterns, looping, and the
// demultiplexing engine's handling of broken input.
#include <gtest/gtest.h>

#include <vector>

#include "dmx_engine.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes count up from the seed and wrap at 256, so a lost, doubled or shifted piece shows when
// the result is compared, and bodies with different seeds differ.
Bytes body(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i);
    return b;
}

// One assembler sees the packets of the chosen PID in order, so its state carries over from packet
// to packet. A trailing piece shorter than a packet is not fed.
std::vector<Bytes> assemble_sections(const Bytes& ts, uint16_t pid = 100) {
    qzts::SectionAssembler a;
    std::vector<Bytes> got;
    for (size_t at = 0; at + qzts::kPacket <= ts.size(); at += qzts::kPacket)
        if (qzts::pid(&ts[at]) == pid)
            a.feed(&ts[at], [&](const uint8_t* s, size_t n) { got.emplace_back(s, s + n); });
    return got;
}

TEST(Crc, WholeSectionChecksToZeroAndAnyFlipIsCaught) {
    Bytes s = qzts::make_section(0x3C, 3, 0, 1, body(50, 7));
    EXPECT_TRUE(qzts::section_crc_ok(s.data(), s.size()));
    // The total covers 8 header bytes, the body and 4 CRC bytes: 8 + 50 + 4 = 62.
    EXPECT_EQ(s.size(), qzts::section_total(s.data()));
    // The flips hit the table id, the low byte of the extension and the last CRC byte, each on a
    // fresh copy so that only one bit is wrong at a time.
    for (size_t i : {size_t{0}, size_t{4}, s.size() - 1}) {
        Bytes bad = s;
        bad[i] ^= 0x10;
        EXPECT_FALSE(qzts::section_crc_ok(bad.data(), bad.size())) << i;
    }
}

TEST(SectionAssembler, SpanningSectionsComeOutWholeAndInOrder) {
    // Sections of 20, 300 and 1000 bytes: one inside a packet, others across two to six.
    std::vector<Bytes> secs = {qzts::make_section(0x3C, 1, 0, 2, body(8, 1)), qzts::make_section(0x3C, 1, 1, 2, body(288, 2)),
                               qzts::make_section(0x3C, 1, 2, 2, body(988, 3))};
    Bytes ts;
    uint8_t cc = 0;
    // The same counter goes through the three calls, so the packets form one unbroken run; a
    // restart at 0 for each section would look like a loss.
    for (auto& s : secs) qzts::packetize(100, s.data(), s.size(), true, cc, ts);
    EXPECT_EQ(secs, assemble_sections(ts));
}

TEST(SectionAssembler, SeveralSectionsInOnePacketAndATailBeforeTheNextStart) {
    Bytes a = qzts::make_section(0x00, 1, 0, 0, body(4, 1));   // 16 bytes
    Bytes b = qzts::make_section(0x02, 1, 0, 0, body(10, 9));  // 22 bytes
    Bytes c = qzts::make_section(0x02, 2, 0, 0, body(200, 5)); // 212 bytes, ends in packet 2
    // Packet 1: pointer 0, a, b, the first part of c. Packet 2: pointer to after c's tail, then
    // a again, then stuffing.
    Bytes ts(2 * qzts::kPacket, 0xFF);
    uint8_t* p = ts.data();
    // 0x40 marks a unit start, 0x10 means payload only with counter 0, and the 0 in byte 4 is the
    // pointer: the first section begins right behind it.
    p[0] = 0x47, p[1] = 0x40, p[2] = 100, p[3] = 0x10, p[4] = 0;
    size_t at = 5;
    for (auto* s : {&a, &b}) {
        std::copy(s->begin(), s->end(), p + at);
        at += s->size();
    }
    // Sections a and b end at 5 + 16 + 22 = 43, which leaves 188 - 43 = 145 bytes for c. Its other
    // 212 - 145 = 67 bytes are the tail, so the second packet's pointer is 67.
    size_t first = qzts::kPacket - at;
    std::copy(c.begin(), c.begin() + static_cast<long>(first), p + at);
    uint8_t* q = p + qzts::kPacket;
    size_t tail = c.size() - first;
    q[0] = 0x47, q[1] = 0x40, q[2] = 100, q[3] = 0x11, q[4] = static_cast<uint8_t>(tail);
    std::copy(c.begin() + static_cast<long>(first), c.end(), q + 5);
    // The second a begins where the pointer leads, at 5 + 67 = 72. What follows it is still the
    // 0xFF fill, which a section parser takes as stuffing.
    std::copy(a.begin(), a.end(), q + 5 + tail);
    EXPECT_EQ((std::vector<Bytes>{a, b, c, a}), assemble_sections(ts));
}

// Each case damages packet 3, where s2 starts. s1 is complete by then, and s3 has a start of its
// own, so both must survive. In the last case bytes 6 and 7 hold the section length: 0xFFF gives
// 4095 + 3 = 4098 bytes, more than the 4096 a section may have.
TEST(SectionAssembler, BrokenInputDropsOnlyTheDamagedSection) {
    Bytes s1 = qzts::make_section(0x3C, 1, 0, 0, body(400, 1));
    Bytes s2 = qzts::make_section(0x3C, 2, 0, 0, body(400, 2));
    Bytes s3 = qzts::make_section(0x3C, 3, 0, 0, body(30, 3));
    struct Case {
        const char* what;
        void (*damage)(Bytes& ts);
    } cases[] = {
        {"continuity jump", [](Bytes& ts) { ts.erase(ts.begin() + 3 * 188, ts.begin() + 4 * 188); }},
        {"transport error", [](Bytes& ts) { ts[3 * 188 + 1] |= 0x80; }},
        {"pointer past the packet", [](Bytes& ts) { ts[3 * 188 + 4] = 200; }},
        {"length past any section", [](Bytes& ts) { ts[3 * 188 + 6] = 0xFF, ts[3 * 188 + 7] = 0xFF; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes ts;
        uint8_t cc = 0;
        // The packets are built anew for each case, because the damage changes them in place.
        for (auto* s : {&s1, &s2, &s3}) qzts::packetize(100, s->data(), s->size(), true, cc, ts);
        // s1 takes packets 0..2, s2 packets 3..5 (its start in packet 3), s3 packet 6.
        c.damage(ts);
        EXPECT_EQ((std::vector<Bytes>{s1, s3}), assemble_sections(ts));
    }
}

TEST(PesAssembler, BoundedAndUnboundedPacketsComeOutWhole) {
    Bytes bounded(5000, 0x11);
    bounded[0] = 0, bounded[1] = 0, bounded[2] = 1, bounded[3] = 0xBD;
    // The field leaves out the first 6 bytes: 5000 - 6 = 4994 is 0x1382, stored as 0x13 and 0x82.
    bounded[4] = static_cast<uint8_t>((5000 - 6) >> 8), bounded[5] = static_cast<uint8_t>(5000 - 6);
    Bytes video(700, 0x22);  // PES_packet_length 0: ends at its stuffed last packet
    video[0] = 0, video[1] = 0, video[2] = 1, video[3] = 0xE0, video[4] = 0, video[5] = 0;
    Bytes ts;
    uint8_t cc = 0;
    // The unbounded PES stands between two bounded ones, so the test shows both that it ends by
    // itself and that the packet after it is not swallowed.
    for (auto* e : {&bounded, &video, &bounded}) qzts::packetize(200, e->data(), e->size(), false, cc, ts);
    qzts::PesAssembler a;
    std::vector<Bytes> got;
    for (size_t at = 0; at < ts.size(); at += 188) a.feed(&ts[at], [&](const uint8_t* p, size_t n) { got.emplace_back(p, p + n); });
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(bounded, got[0]);
    // The adaptation-field stuffing of the unbounded one's last packet is not part of it.
    EXPECT_EQ(video, got[1]);
    EXPECT_EQ(bounded, got[2]);
}

// A PES without a length is complete at its last packet, which its stuffing shows: it comes out
// there, not when the next one starts (a decoder's first picture would wait a picture period).
// A PES that fills its last packet exactly, or a PCR in an adaptation field, tells nothing: the
// next start ends it.
TEST(PesAssembler, UnboundedPesComesOutAtItsStuffedLastPacket) {
    auto video = [](size_t n, uint8_t fill) {
        Bytes v(n, fill);
        v[0] = 0, v[1] = 0, v[2] = 1, v[3] = 0xE0, v[4] = 0, v[5] = 0;
        return v;
    };
    // A PES of two full packets whose second carries a PCR (its adaptation field fits exactly).
    auto with_pcr = [](const Bytes& pes, uint8_t& cc, Bytes& ts) {
        // The second packet loses 8 bytes to its adaptation field: the length byte, the flags byte
        // and 6 bytes of PCR. The PES must therefore be 184 + 176 = 360 bytes long, or the copies
        // below would not fill the two arrays exactly.
        const size_t first = 184, second = 184 - 8;
        ASSERT_EQ(first + second, pes.size());
        uint8_t a[188] = {0x47, 0x40, 200, static_cast<uint8_t>(0x10 | (cc++ & 15))};
        std::copy(pes.begin(), pes.begin() + first, a + 4);
        // 0x30 announces an adaptation field and a payload, 7 is the field's length and 0x10 its
        // PCR flag, so the payload starts at byte 12. The counter goes on from the first packet
        // and is left ready for the PES that follows.
        uint8_t b[188] = {0x47, 0x00, 200, static_cast<uint8_t>(0x30 | (cc++ & 15)), 7, 0x10, 0, 0, 0, 0, 0x7E, 0};
        std::copy(pes.begin() + first, pes.end(), b + 12);
        ts.insert(ts.end(), a, a + 188);
        ts.insert(ts.end(), b, b + 188);
    };
    struct Case {
        const char* what;
        Bytes first;
        // Selects with_pcr instead of packetize to build the first PES.
        bool pcr;
        size_t out_at;  // the packet (1-based) after which the first PES came out
    } cases[] = {
        {"stuffed last packet", video(700, 0x22), false, 4},
        {"one byte short: an adaptation field of length 0", video(183, 0x23), false, 1},
        {"exactly two packets", video(368, 0x24), false, 3},
        {"a PCR, no stuffing", video(360, 0x25), true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes next = video(100, 0x33), ts;
        uint8_t cc = 0;
        if (c.pcr) with_pcr(c.first, cc, ts);
        else qzts::packetize(200, c.first.data(), c.first.size(), false, cc, ts);
        qzts::packetize(200, next.data(), next.size(), false, cc, ts);
        qzts::PesAssembler a;
        std::vector<Bytes> got;
        std::vector<size_t> at;
        for (size_t i = 0; i < ts.size(); i += 188)
            a.feed(&ts[i], [&](const uint8_t* p, size_t n) { got.emplace_back(p, p + n), at.push_back(i / 188 + 1); });
        ASSERT_EQ(2u, got.size());
        EXPECT_EQ(c.first, got[0]);
        // 700 = 3 * 184 + 148, so packet 4 is stuffed and ends the PES there. 183 is one byte
        // short of a payload, and packet 1 ends it. 368 = 2 * 184 leaves nothing to stuff, so the
        // PES comes out only with the start in packet 3, as does the one with the PCR.
        EXPECT_EQ(c.out_at, at[0]);
        EXPECT_EQ(next, got[1]);  // the next one, stuffed in its only packet, came out there too
        EXPECT_EQ(ts.size() / 188, at[1]);
    }
}

TEST(Pattern, MaskMatchAndNotMatchBytes) {
    Bytes s = qzts::make_section(0x3C, 0x0103, 2, 3, body(4, 0));
    // section bytes: 0 table_id, 3-4 extension, 5 version, 6 number, 7 last
    struct Case {
        const char* what;
        // Index 0 stands for section byte 0, and index i from 1 on for section byte i + 2, as the
        // two length bytes are passed over: index 4 is the section number in byte 6. Bits set in
        // notmatch turn the condition round, so the section passes when those bits differ from
        // match.
        std::vector<uint8_t> match, mask, notmatch;
        bool passes;
    } cases[] = {
        {"empty pattern", {}, {}, {}, true},
        {"table id", {0x3C}, {0xFF}, {}, true},
        {"wrong table id", {0x3D}, {0xFF}, {}, false},
        {"extension skips the length bytes", {0x3C, 0x01, 0x03}, {0xFF, 0xFF, 0xFF}, {}, true},
        {"extension low byte only", {0, 0, 0x03}, {0, 0, 0xFF}, {}, true},
        {"wrong extension", {0x3C, 0x01, 0x04}, {0xFF, 0xFF, 0xFF}, {}, false},
        {"masked-off bits do not count", {0x3F}, {0xF0}, {}, true},
        {"section number", {0x3C, 0, 0, 0, 2}, {0xFF, 0, 0, 0, 0xFF}, {}, true},
        {"all-zero not-match is no condition", {0x3C}, {0xFF}, {0x00}, true},
        {"not-match: differs", {0, 0, 0x04}, {0, 0, 0xFF}, {0, 0, 0xFF}, true},
        {"not-match: equal", {0, 0, 0x03}, {0, 0, 0xFF}, {0, 0, 0xFF}, false},
        {"pattern beyond the section", std::vector<uint8_t>(16, 0), std::vector<uint8_t>(16, 0xFF), {}, false},
    };
    // A whole section of only 4 bytes: the length field says 1, plus the 3 bytes before it. A
    // 16-byte pattern would reach byte 17, and must fail to match.
    Bytes shortsec = {0x3C, 0xB0, 0x01, 0x00};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qzdmx::Pattern p;
        p.length = static_cast<uint8_t>(c.match.size());
        std::copy(c.match.begin(), c.match.end(), p.match);
        std::copy(c.mask.begin(), c.mask.end(), p.mask);
        std::copy(c.notmatch.begin(), c.notmatch.end(), p.notmatch);
        // The pattern length picks the section: only the last case has 16 bytes.
        const Bytes& sec = p.length == 16 ? shortsec : s;
        EXPECT_EQ(c.passes, qzdmx::pattern_matches(p, sec.data(), sec.size()));
    }
}

TEST(Loop, EachPassShiftsTheClockAndCarriesTheCountersOn) {
    // Two packets on PID 0x40: a PCR of 1 s, then a PES start with a PTS of 1 s.
    Bytes ts(2 * 188, 0xFF);
    uint8_t* a = ts.data();
    // 0x35 is an adaptation field with payload and counter 5. The field takes 1 + 182 bytes, so a
    // single payload byte is left at 187.
    a[0] = 0x47, a[1] = 0x00, a[2] = 0x40, a[3] = 0x35, a[4] = 182, a[5] = 0x10;
    uint64_t base = 90000;  // 1 s
    // The 33-bit base is spread over five bytes, its lowest bit in the top bit of the fifth. 90000
    // gives 0, 0, 0xAF, 0xC8 and 0x7E; with an extension of 0 the PCR is 90000 * 300 = 27000000.
    a[6] = static_cast<uint8_t>(base >> 25), a[7] = static_cast<uint8_t>(base >> 17);
    a[8] = static_cast<uint8_t>(base >> 9), a[9] = static_cast<uint8_t>(base >> 1);
    a[10] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E), a[11] = 0;
    uint8_t* b = ts.data() + 188;
    b[0] = 0x47, b[1] = 0x40, b[2] = 0x40, b[3] = 0x16;
    const uint8_t pes[] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5, 0x21, 0x00, 0x05, 0xBF, 0x21};  // PTS 90000
    std::copy(std::begin(pes), std::end(pes), b + 4);

    qzts::LoopInfo info = qzts::analyse(ts.data(), ts.size(), 188.0 * 100);  // one PCR: fallback rate
    ASSERT_EQ(376u, info.bytes);
    // 376 bytes at 18800 bytes a second last 0.02 s, which is 540000 ticks of 27 MHz.
    EXPECT_NEAR(27e6 * 376 / 18800.0, static_cast<double>(info.duration_27mhz), 1.0);
    qzts::LoopState st;
    std::vector<uint8_t> ccs;
    uint64_t pcr_pass1 = 0;
    for (int pass = 0; pass < 3; ++pass) {
        // Called between passes only, so the first pass goes out with its own counters and clock.
        if (pass) qzts::begin_pass(st, info);
        for (int i = 0; i < 2; ++i) {
            // rewrite changes the packet in place, so it gets a copy; otherwise the second pass
            // would start from values already shifted.
            Bytes p(ts.begin() + i * 188, ts.begin() + (i + 1) * 188);
            qzts::rewrite(p.data(), st, info);
            ccs.push_back(qzts::cc(p.data()));
            uint64_t v;
            if (pass == 1 && qzts::pcr(p.data(), &v)) pcr_pass1 = v;
        }
    }
    // The file itself holds counters 5 and 6. Without the carry each pass would jump back to 5,
    // which a receiver takes for a loss.
    EXPECT_EQ((std::vector<uint8_t>{5, 6, 7, 8, 9, 10}), ccs);
    // The first PCR of the second pass lies one file duration after the original: 27000000 +
    // 540000 = 27540000.
    EXPECT_EQ(27000000u + info.duration_27mhz, pcr_pass1);
}

// Keeps a copy of each delivery but not which filter it came from, so it suits tests with a single
// filter attached.
class CountingSink : public qzdmx::Sink {
public:
    std::vector<Bytes> data;
    int pcrs = 0;
    void on_data(qzdmx::EngineFilter&, const uint8_t* d, size_t n) override { data.emplace_back(d, d + n); }
    void on_pcr(uint16_t, uint64_t) override { ++pcrs; }
};

TEST(Engine, FindsPacketsAgainAfterGarbageAndAcrossSplitFeeds) {
    Bytes s = qzts::make_section(0x3C, 4, 0, 0, body(300, 4));
    Bytes ts;
    uint8_t cc = 0;
    qzts::packetize(300, s.data(), s.size(), true, cc, ts);
    // Neither 0x47 here has another one 188 bytes further on, where a real packet start would have
    // it.
    Bytes in = {0x47, 0x12, 0x47, 0x00};  // garbage with false sync bytes
    in.insert(in.end(), ts.begin(), ts.end());
    CountingSink sink;
    qzdmx::Engine e(&sink);
    qzdmx::EngineFilter f;
    f.pid = 300;
    f.crc_mode = 1;
    e.attach(&f);
    // 77 does not divide 188, so packets are cut at changing places. The 380 bytes go in as four
    // feeds of 77 and one of 72.
    for (size_t at = 0; at < in.size(); at += 77) e.feed(in.data() + at, std::min<size_t>(77, in.size() - at));
    ASSERT_EQ(1u, sink.data.size());
    EXPECT_EQ(s, sink.data[0]);
    // Only a lower bound, as the number of losses counted for the garbage is not what is tested
    // here.
    EXPECT_GE(e.sync_losses(), 1u);
    e.detach(&f);
}

TEST(Engine, CrcModeAndOneShot) {
    Bytes good = qzts::make_section(0x3C, 3, 0, 0, body(20, 3));
    Bytes bad = good;
    // Byte 10 lies in the body, behind the 8 header bytes, so the section keeps its length and
    // table id and fails only the CRC.
    bad[10] ^= 1;
    Bytes ts;
    uint8_t cc = 0;
    // The bad section goes first, so that the one-shot case shows that a section dropped for its
    // CRC does not use up the shot.
    for (auto* s : {&bad, &good, &good}) qzts::packetize(50, s->data(), s->size(), true, cc, ts);
    struct Case {
        uint8_t crc;
        bool one_shot;
        // Mode 0 lets all three through unchecked, mode 1 drops the bad one, and mode 2 delivers
        // it but still counts the error. One-shot with mode 1 delivers the first good section and
        // nothing after it.
        size_t expect;
    } cases[] = {{0, false, 3}, {1, false, 2}, {2, false, 3}, {1, true, 1}};
    for (const auto& c : cases) {
        // The cast makes the mode print as a number; a uint8_t would go out as a character.
        SCOPED_TRACE(testing::Message() << "crc " << int(c.crc) << " one-shot " << c.one_shot);
        CountingSink sink;
        // Each case gets its own engine and filter, so neither the error count nor a spent
        // one-shot carries over.
        qzdmx::Engine e(&sink);
        qzdmx::EngineFilter f;
        f.pid = 50;
        f.crc_mode = c.crc;
        f.one_shot = c.one_shot;
        e.attach(&f);
        e.feed(ts.data(), ts.size());
        EXPECT_EQ(c.expect, sink.data.size());
        EXPECT_EQ(c.crc ? 1u : 0u, f.crc_errors);
    }
}

}  // namespace
