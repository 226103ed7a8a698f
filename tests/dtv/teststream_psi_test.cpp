// The generated test streams read by an outside section decoder (libdvbpsi) rather than by the
// packet code the generator shares with the model: the tables of PIDs 1502 and 1503 and their
// CRCs, and the PES numbering of 0x1DF0 and 0x1DEF, read here byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
}

#include "qztest.h"

namespace {

// Both callbacks reach this through the handle's p_sys. Each section seen by gather lands in
// exactly one place: other_table, bad_crc or sections.
struct Gathered {
    std::vector<std::tuple<int, int, int>> sections;  // table_id_extension, number, last
    int bad_crc = 0, other_table = 0, errors = 0;
};

void on_message(dvbpsi_t* h, const dvbpsi_msg_level_t level, const char*) {
    if (level == DVBPSI_MSG_ERROR) ++static_cast<Gathered*>(h->p_sys)->errors;
}

// The table id and syntax flag are tested before the CRC, so bad_crc counts only sections of table
// 0x3C. The loop only reads the chain; the delete after it releases the whole list at once, so p
// must not be used past that point.
void gather(dvbpsi_t* h, dvbpsi_psi_section_t* s) {
    auto* g = static_cast<Gathered*>(h->p_sys);
    for (auto* p = s; p; p = p->p_next) {
        if (p->i_table_id != 0x3C || !p->b_syntax_indicator) ++g->other_table;
        else if (!dvbpsi_ValidPSISection(p)) ++g->bad_crc;
        else g->sections.emplace_back(p->i_extension, p->i_number, p->i_last_number);
    }
    dvbpsi_DeletePSISections(s);
}

// The handle keeps a pointer to g inside this object, so a reader has to stay where it was
// constructed: a copy would report into the first object's g and delete the handle twice.
struct SectionReader {
    Gathered g;
    dvbpsi_t* h = nullptr;
    SectionReader() {
        h = dvbpsi_new(on_message, DVBPSI_MSG_ERROR);
        h->p_sys = &g;
        h->p_decoder = static_cast<dvbpsi_decoder_t*>(dvbpsi_decoder_new(gather, 4096, true, sizeof(dvbpsi_decoder_t)));
    }
    ~SectionReader() {
        // The decoder goes first, while the handle still leads to it, and the pointer is cleared
        // so that the handle is not deleted holding a dangling decoder.
        dvbpsi_decoder_delete(h->p_decoder);
        h->p_decoder = nullptr;
        dvbpsi_delete(h);
    }
};

// PES packets of one PID, from the packets' own headers: the number at PES bytes 11 to 14 of
// each, and whether the last one is whole when the file ends.
struct PesReader {
    std::vector<uint32_t> numbers;
    size_t expected = 0, have = 0;
    bool in_unit = false, short_header = false;
    void push(const uint8_t* p) {
        // The payload starts after the 4 header bytes, plus the adaptation field and its length
        // byte if there is one: a field of length 7 puts it at 4 + 1 + 7 = 12.
        size_t at = 4;
        if (p[3] & 0x20) at += 1 + p[4];
        if (!(p[3] & 0x10) || at >= 188) return;
        const uint8_t* d = p + at;
        size_t n = 188 - at;
        if (p[1] & 0x40) {
            // The number ends at PES byte 14, so a start with fewer than 15 payload bytes cannot
            // be read from this packet alone. It is flagged instead of being joined with the next
            // one.
            if (n < 15) {
                short_header = true;
                return;
            }
            numbers.push_back(uint32_t(d[11]) << 24 | uint32_t(d[12]) << 16 | uint32_t(d[13]) << 8 | d[14]);
            // The length field counts what follows byte 5, hence the 6: a packet of 5120 bytes in
            // all carries 5114.
            expected = (size_t(d[4]) << 8 | d[5]) + 6;
            have = 0;
            in_unit = true;
        }
        if (in_unit) have += n;
    }
    bool last_whole() const { return in_unit && have >= expected; }
};

struct Stream {
    SectionReader s1502, s1503;
    PesReader a, b;  // 0x1DF0, 0x1DEF
    size_t packets = 0;
};

// It returns void because the ASSERT macros need that. A failed one leaves only this function, and
// the caller goes on with whatever st holds by then.
void read_stream(const std::string& name, Stream* st) {
    std::string bytes = qztest::read_file(qztest::default_device_dir() + "/root/streams/" + name);
    ASSERT_GT(bytes.size(), 188u * 1000) << name;
    ASSERT_EQ(0u, bytes.size() % 188);
    for (size_t at = 0; at < bytes.size(); at += 188) {
        auto* p = reinterpret_cast<uint8_t*>(&bytes[at]);
        ASSERT_EQ(0x47, p[0]) << at;
        uint16_t pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
        if (pid == 1502) dvbpsi_packet_push(st->s1502.h, p);
        else if (pid == 1503) dvbpsi_packet_push(st->s1503.h, p);
        else if (pid == 0x1DF0) st->a.push(p);
        else if (pid == 0x1DEF) st->b.push(p);
        ++st->packets;
    }
}

// Sections of each table in the order they came, per table_id_extension.
std::map<int, std::vector<int>> by_table(const Gathered& g, int last) {
    std::map<int, std::vector<int>> t;
    for (auto [ext, n, l] : g.sections) {
        EXPECT_EQ(last, l) << ext;
        t[ext].push_back(n);
    }
    return t;
}

// The cycle may begin at any section. With last 3 and skip 2 the accepted run is 0, 1, 3, 0: after
// 1 the wanted 2 equals skip and becomes 3. A skip of -1 matches no section number.
void expect_cycles(const std::vector<int>& got, int last, int skip, const std::string& what) {
    // This also keeps front() off an empty list, as last is at least 1 in the calls here.
    ASSERT_GE(got.size(), size_t(last)) << what;
    int want = got.front();
    for (size_t i = 0; i < got.size(); ++i) {
        if (want == skip) want = (want + 1) % (last + 1);
        EXPECT_EQ(want, got[i]) << what << " at " << i;
        // The next number follows from what came, not from what was wanted, so one lost section
        // gives one failure and not a row of them.
        want = (got[i] + 1) % (last + 1);
    }
}

void expect_numbered(const std::vector<uint32_t>& n, int skipped, const char* what) {
    ASSERT_GT(n.size(), 10u) << what;
    EXPECT_EQ(0u, n.front()) << what;
    int gaps = 0;
    for (size_t i = 1; i < n.size(); ++i)
        if (n[i] != n[i - 1] + 1) {
            ++gaps;
            // A gap may swallow one number only: 0, 1, 2, 4 passes with skipped 1, since 4 = 2 +
            // 2, while 0, 1, 4 fails here.
            EXPECT_EQ(n[i - 1] + 2, n[i]) << what << " at " << i;
        }
    EXPECT_EQ(skipped, gaps) << what;
}

TEST(TestStreamsByAnOutsideDecoder, CleanStreamHasWholeTablesAndUnbrokenNumbers) {
    Stream st;
    read_stream("oc_test.ts", &st);
    for (auto* g : {&st.s1502.g, &st.s1503.g}) {
        EXPECT_EQ(0, g->bad_crc);
        EXPECT_EQ(0, g->other_table);
        EXPECT_EQ(0, g->errors);
    }
    auto t1502 = by_table(st.s1502.g, 3);
    // The count is taken before the loop, whose operator[] would add an empty entry for a missing
    // table.
    EXPECT_EQ(8u, t1502.size());
    for (int ext = 1; ext <= 8; ++ext) {
        expect_cycles(t1502[ext], 3, -1, "1502/" + std::to_string(ext));
        EXPECT_GE(t1502[ext].size(), 4u * 10);  // a cycle every 100 ms
    }
    auto t1503 = by_table(st.s1503.g, 1);
    EXPECT_EQ(255u, t1503.size());
    for (const auto& [ext, got] : t1503) {
        // The 255 tables differ from one another in their extension, and none of them has a low
        // byte of 0.
        EXPECT_GE(ext & 0xFF, 1);
        expect_cycles(got, 1, -1, "1503/" + std::to_string(ext));
        EXPECT_EQ(0u, got.size() % 2) << ext;  // the file ends after a whole table
    }
    expect_numbered(st.a.numbers, 0, "0x1DF0");
    expect_numbered(st.b.numbers, 0, "0x1DEF");
    EXPECT_TRUE(st.a.last_whole());
    EXPECT_TRUE(st.b.last_whole());
    EXPECT_FALSE(st.a.short_header || st.b.short_header);
}

TEST(TestStreamsByAnOutsideDecoder, FaultyStreamLosesOneNumberAndOneSection) {
    Stream st;
    read_stream("oc_test_faulty.ts", &st);
    // The missing section must be absent, not damaged, so the CRC count stays at 0 here too.
    EXPECT_EQ(0, st.s1502.g.bad_crc);
    auto t1502 = by_table(st.s1502.g, 3);
    for (int ext = 1; ext <= 8; ++ext) expect_cycles(t1502[ext], 3, ext == 3 ? 2 : -1, "1502/" + std::to_string(ext));
    for (int n : t1502[3]) EXPECT_NE(2, n);
    expect_numbered(st.a.numbers, 1, "0x1DF0");
    expect_numbered(st.b.numbers, 0, "0x1DEF");
}

}  // namespace
