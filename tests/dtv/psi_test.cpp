// PAT and PMT parsing into the program record and database, including broken sections.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dtv/qz_demo_dmx.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds PAT and PMT sections byte by byte, runs them through the demo's parsers and checks the
// resulting records, then checks the mapping from stream type to codec value. The pmt and pat
// builders produce well-formed sections from short lists, with small helpers supplying the
// descriptors. Tests of broken input start from such a section and overwrite its length bytes or
// shorten what is delivered, so each case differs from a good section in a known way. Expected
// values follow from the helpers' byte patterns, so changing a helper means recalculating them.
struct Es {
    uint8_t type;
    uint16_t pid;
    Bytes desc;
};

// PIDs are 13 bits wide and the info lengths 12, so the high byte of each is combined with set
// reserved bits, 0xE0 or 0xF0. PID 0x1FFF therefore goes out as FF FF and must come back without
// the top three bits.
Bytes pmt(uint16_t prog, uint16_t pcr, const std::vector<Es>& es, const Bytes& info = {}) {
    Bytes b = {static_cast<uint8_t>(0xE0 | (pcr >> 8)), static_cast<uint8_t>(pcr),
               static_cast<uint8_t>(0xF0 | (info.size() >> 8)), static_cast<uint8_t>(info.size())};
    b.insert(b.end(), info.begin(), info.end());
    for (const Es& e : es) {
        b.insert(b.end(), {e.type, static_cast<uint8_t>(0xE0 | (e.pid >> 8)), static_cast<uint8_t>(e.pid),
                           static_cast<uint8_t>(0xF0 | (e.desc.size() >> 8)), static_cast<uint8_t>(e.desc.size())});
        b.insert(b.end(), e.desc.begin(), e.desc.end());
    }
    return qzts::make_section(0x02, prog, 0, 0, b);
}

// Each entry takes four bytes, program number then PID. The fixed 0x1234 is the transport stream
// id that the PAT test expects back.
Bytes pat(const std::vector<std::pair<uint16_t, uint16_t>>& progs) {
    Bytes b;
    for (auto [num, pid] : progs)
        b.insert(b.end(), {static_cast<uint8_t>(num >> 8), static_cast<uint8_t>(num), static_cast<uint8_t>(0xE0 | (pid >> 8)),
                           static_cast<uint8_t>(pid)});
    return qzts::make_section(0x00, 0x1234, 0, 0, b);
}

// An ISO 639 language descriptor: tag 0x0A, length 4, three letters and the audio type. The code
// must have at least three characters, since they are read without a check.
Bytes lang(const char* code, uint8_t type) { return {0x0A, 4, uint8_t(code[0]), uint8_t(code[1]), uint8_t(code[2]), type}; }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}
const Bytes kAc3 = {0x6A, 1, 0};
const Bytes kEac3 = {0x7A, 1, 0};
// The payload counts up from 0x61, so each parsed field shows which bytes it came from. One item
// is 8 bytes: language "abc", type 0x64, composition page 0x6566, ancillary page 0x6768.
Bytes subtitling(uint8_t len) {
    Bytes d = {0x59, len};
    for (uint8_t i = 0; i < len; ++i) d.push_back(static_cast<uint8_t>(0x61 + i));
    return d;
}
// After the language, 0x11 packs two fields: the upper five bits give teletext type 2 and the
// lower three give magazine 1. The page number 0x88 follows.
const Bytes kTeletext = {0x56, 5, 'd', 'e', 'u', 0x11, 0x88};

QZ_DEMO_DMX_ProgInfo_t parse(const Bytes& s) {
    QZ_DEMO_DMX_ProgInfo_t r;
    // Filling the record with 0xEE first exposes any checked field the parser fails to set, since
    // a leftover would not read as 0.
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_TRUE(_ParsePMT(s.data(), static_cast<QZ_U32>(s.size()), &r));
    return r;
}

TEST(ParsePat, StoresProgramsSkippingTheNetworkEntry) {
    Bytes s = pat({{0, 0x10}, {1, 0x100}, {7, 0x1FFF}});
    QZ_DEMO_DMX_DtvDatabase_t db{};
    ASSERT_TRUE(_ParsePAT(s.data(), static_cast<QZ_U32>(s.size()), &db));
    EXPECT_EQ(1, db.u8PatParsed);
    EXPECT_EQ(0x1234, db.u16TsId);
    ASSERT_EQ(2u, db.u32ProgCount);
    EXPECT_EQ(1, db.astProg[0].u16ProgNum);
    EXPECT_EQ(0x100, db.astProg[0].u16PmtPid);
    EXPECT_EQ(7, db.astProg[1].u16ProgNum);
    EXPECT_EQ(0x1FFF, db.astProg[1].u16PmtPid);
}

TEST(ParsePat, LimitsAndBrokenSections) {
    std::vector<std::pair<uint16_t, uint16_t>> twenty;
    for (uint16_t i = 1; i <= 20; ++i) twenty.emplace_back(i, 0x100 + i);
    QZ_DEMO_DMX_DtvDatabase_t db{};
    Bytes big = pat(twenty);
    ASSERT_TRUE(_ParsePAT(big.data(), static_cast<QZ_U32>(big.size()), &db));
    EXPECT_EQ(16u, db.u32ProgCount);
    EXPECT_EQ(16, db.astProg[15].u16ProgNum);

    // The record is cleared because the previous parse set u8PatParsed. A PAT holding only the
    // network entry is accepted, yet the flag stays 0.
    db = {};
    Bytes only_network = pat({{0, 0x10}});
    EXPECT_TRUE(_ParsePAT(only_network.data(), static_cast<QZ_U32>(only_network.size()), &db));
    EXPECT_EQ(0, db.u8PatParsed);

    Bytes s = pat({{1, 0x100}, {2, 0x200}});
    struct Case {
        const char* what;
        uint16_t section_length;
        size_t delivered;
        bool ok;
        // A section_length covers 5 header bytes, the entries and a 4-byte CRC, so two entries
        // give 17. Length 9 leaves no entries, and 14 leaves 5 bytes, not a multiple of 4. Length
        // 21 claims three entries, but 15 delivered bytes less the 8-byte header leave 7, enough
        // for one.
        uint32_t programs;
    } cases[] = {
        {"length 9 is too small", 9, s.size(), false, 0},
        {"5 bytes of entries", 14, s.size(), false, 0},
        {"length past the delivered bytes: whole entries only", 21, 15, true, 1},
        {"delivered bytes end inside the header", 17, 6, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = s;
        b[1] = static_cast<uint8_t>(0xB0 | (c.section_length >> 8));
        b[2] = static_cast<uint8_t>(c.section_length);
        db = {};
        EXPECT_EQ(c.ok, _ParsePAT(b.data(), static_cast<QZ_U32>(c.delivered), &db) == QZ_TRUE);
        EXPECT_EQ(c.programs, db.u32ProgCount);
    }
    EXPECT_FALSE(_ParsePAT(s.data(), static_cast<QZ_U32>(s.size()), nullptr));
}

TEST(ParsePmt, ClassifiesStreams) {
    Bytes s = pmt(5, 0x31, {
        {0x24, 0x40, {}},                                     // first video: kept
        {0x1B, 0x41, {}},                                     // later video: ignored
        {0x03, 0x50, lang("eng", 0)},                         // audio with language
        {0x81, 0x51, lang("fra", 3)},                         // audio description
        {0x04, 0x52, {0x0A, 3, 'x', 'y', 'z'}},               // short language: none
        {0x06, 0x53, cat({subtitling(12), kAc3})},            // subtitle only
        {0x06, 0x54, cat({kTeletext, kAc3})},                 // teletext and AC-3 audio
        {0x06, 0x55, cat({lang("spa", 0), kEac3})},           // enhanced AC-3 audio
        {0x06, 0x56, {}},                                     // private without descriptors
        {0x05, 0x57, {}},                                     // not classified
    });
    QZ_DEMO_DMX_ProgInfo_t r = parse(s);
    EXPECT_EQ(1, r.u8Valid);
    EXPECT_EQ(5, r.u16ProgNum);
    // A PMT section does not carry its own PID, so the parser leaves 0 here.
    EXPECT_EQ(0, r.u16PmtPid);
    EXPECT_EQ(0x31, r.u16PcrPid);
    EXPECT_EQ(0x40, r.u16VideoPid);
    EXPECT_EQ(0x24, r.u8VideoStreamType);
    EXPECT_EQ(16u, QZ_DEMO_DMX_VideoCodecOf(r.u8VideoStreamType));

    // Of the ten streams, four count as audio: 0x51 goes to the audio description list because its
    // audio type is 3, and 0x53 is taken as subtitles despite its AC-3 descriptor.
    ASSERT_EQ(4u, r.u32AudioCount);
    EXPECT_EQ(0x50, r.astAudio[0].u16Pid);
    EXPECT_STREQ("eng", reinterpret_cast<const char*>(r.astAudio[0].au8Lang));
    EXPECT_EQ(0x52, r.astAudio[1].u16Pid);
    EXPECT_EQ(0, r.astAudio[1].au8Lang[0]);
    EXPECT_EQ(0, r.astAudio[1].u8AudioType);
    EXPECT_EQ(0x54, r.astAudio[2].u16Pid);
    // The PMT declared type 0x06 here. The parser stores 0x81 for AC-3 and 0x87 for enhanced AC-3,
    // the values that QZ_DEMO_DMX_AudioCodecOf maps to 2 and 3.
    EXPECT_EQ(0x81, r.astAudio[2].u8StreamType);
    EXPECT_EQ(0x55, r.astAudio[3].u16Pid);
    EXPECT_EQ(0x87, r.astAudio[3].u8StreamType);
    EXPECT_STREQ("spa", reinterpret_cast<const char*>(r.astAudio[3].au8Lang));

    ASSERT_EQ(1u, r.u32AdCount);
    EXPECT_EQ(0x51, r.astAd[0].u16Pid);
    EXPECT_EQ(3, r.astAd[0].u8AudioType);

    ASSERT_EQ(1u, r.u32SubtitleCount);
    EXPECT_EQ(0x53, r.astSubtitle[0].u16Pid);
    ASSERT_EQ(1, r.astSubtitle[0].u16LangCount);  // 12 bytes: one item, the rest ignored
    EXPECT_EQ(0, std::memcmp(r.astSubtitle[0].astLang[0].au8Lang, "abc", 3));
    EXPECT_EQ(0x64, r.astSubtitle[0].astLang[0].u8SubtitlingType);
    EXPECT_EQ(0x6566, r.astSubtitle[0].astLang[0].u16CompositionPageId);
    EXPECT_EQ(0x6768, r.astSubtitle[0].astLang[0].u16AncillaryPageId);

    ASSERT_EQ(1u, r.u32TeletextCount);
    EXPECT_EQ(0x54, r.astTeletext[0].u16Pid);
    ASSERT_EQ(1, r.astTeletext[0].u16LangCount);
    EXPECT_EQ(0x11 >> 3, r.astTeletext[0].astLang[0].u8TeletextType);
    EXPECT_EQ(0x11 & 7, r.astTeletext[0].astLang[0].u8MagazineNumber);
    EXPECT_EQ(0x88, r.astTeletext[0].astLang[0].u8PageNumber);
}

TEST(ParsePmt, ListsStopAtTheirLimit) {
    std::vector<Es> es;
    for (uint16_t i = 0; i < 10; ++i) es.push_back({0x03, static_cast<uint16_t>(0x100 + i), {}});
    for (uint16_t i = 0; i < 10; ++i) es.push_back({0x06, static_cast<uint16_t>(0x200 + i), subtitling(80)});
    QZ_DEMO_DMX_ProgInfo_t r = parse(pmt(1, 0x100, es));
    // Ten streams of each kind are offered and the first eight kept, so the last audio PID is
    // 0x100 + 7.
    ASSERT_EQ(8u, r.u32AudioCount);
    EXPECT_EQ(0x107, r.astAudio[7].u16Pid);
    EXPECT_EQ(8u, r.u32SubtitleCount);
    EXPECT_EQ(8, r.astSubtitle[0].u16LangCount);  // 80 bytes hold 10 items
    EXPECT_EQ(0u, r.u32AdCount);
}

TEST(ParsePmt, RejectsOrClipsBrokenSections) {
    // The good length is 23: 5 header bytes, 4 for the PCR PID and info length, 10 of program info
    // and 4 of CRC. At 22 the info no longer fits.
    Bytes base = pmt(1, 0x100, {}, Bytes(10, 0xAA));  // program_info_length 10, no streams
    struct Case {
        const char* what;
        uint16_t section_length;
        bool ok;
    } cases[] = {
        {"length 11 is too small", 11, false},
        {"program info runs past the section", 22, false},
        {"program info fills the section", 23, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = base;
        b[1] = static_cast<uint8_t>(0xB0 | (c.section_length >> 8));
        b[2] = static_cast<uint8_t>(c.section_length);
        QZ_DEMO_DMX_ProgInfo_t r{};
        r.u16VideoPid = 77;  // a rejected section leaves the record alone
        EXPECT_EQ(c.ok, _ParsePMT(b.data(), static_cast<QZ_U32>(b.size()), &r) == QZ_TRUE);
        // Success must replace the 77 with 0, as this PMT has no video stream.
        EXPECT_EQ(c.ok ? 0 : 77, r.u16VideoPid);
        EXPECT_EQ(c.ok ? 1 : 0, r.u8Valid);
    }
    // Lengths that run past the delivered bytes are read only as far as the bytes go.
    Bytes s = pmt(1, 0x100, {{0x02, 0x101, {}}, {0x03, 0x102, cat({lang("eng", 0), lang("deu", 0)})}});
    // The whole section is 38 bytes, with the second stream's 12 descriptor bytes at 22 to 33.
    // Keeping 26 leaves four of them, which ends inside the "eng" descriptor.
    Bytes cut(s.begin(), s.end() - 12);  // inside the second stream's descriptors
    // Byte 21 is the low byte of that length, so the claim rises from 12 to 255 with only four
    // bytes present.
    cut[21] = 0xFF;                      // its ES_info_length now claims far more
    QZ_DEMO_DMX_ProgInfo_t r{};
    ASSERT_TRUE(_ParsePMT(cut.data(), static_cast<QZ_U32>(cut.size()), &r));
    EXPECT_EQ(0x101, r.u16VideoPid);
    EXPECT_FALSE(_ParsePMT(nullptr, 10, &r));
    EXPECT_FALSE(_ParsePMT(s.data(), 0, &r));
}

TEST(Codecs, StreamTypeToCodecValue) {
    // Value 1 is also the answer for a type of the other kind: 0x81 gives video 1 and 0x1B gives
    // audio 1. A result of 1 therefore does not prove that the type was recognised.
    struct {
        uint8_t type;
        QZ_U32 video, audio;
    } cases[] = {{0x1B, 11, 1}, {0x42, 12, 1}, {0x24, 16, 1}, {0x02, 1, 1}, {0x81, 1, 2},
                 {0x87, 1, 3},  {0x11, 1, 4},  {0x0F, 1, 4},  {0x03, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.video, QZ_DEMO_DMX_VideoCodecOf(c.type)) << int(c.type);
        EXPECT_EQ(c.audio, QZ_DEMO_DMX_AudioCodecOf(c.type)) << int(c.type);
    }
}

}  // namespace
