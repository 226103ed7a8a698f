// The boot-video player's side of the coprocessor's mailbox: the shared block, what each
// message makes the player read or answer, the audio codecs, and the send retry. The
// answers are taken from the coprocessor's end of the mailbox model.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bootvideo.h"
#include "capture.h"
#include "kestra.h"
#include "qz_audio.h"
#include "qz_sys.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "vmbx.h"

namespace {

using bootvideo::Act;
using bootvideo::Area;

// Mailbox parameters carry their numbers most significant byte first, so {0, 3, 0, 0} reads as
// 0x30000. The casts keep the shift by 24 out of the sign bit of int.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Each request these tests feed to the player has class 22; only the index and the parameters
// vary. make_msg takes at most 10 parameters, so the lists passed here must stay within that.
ZDrv_VMBX_Msg_t msg(uint8_t index, std::vector<uint8_t> params) {
    ZDrv_VMBX_Msg_t m;
    EXPECT_TRUE(bootvideo::make_msg(22, index, params.data(), static_cast<uint8_t>(params.size()), &m));
    return m;
}

// Reads of both kinds (128 and 137) share one layout of nine bytes: address, length, then a tag
// that must come back in the answer. A length of 0x30000 goes out as 0, 3, 0, 0.
ZDrv_VMBX_Msg_t read_msg(uint8_t index, uint32_t pa, uint32_t len, uint8_t tag) {
    return msg(index, {uint8_t(pa >> 24), uint8_t(pa >> 16), uint8_t(pa >> 8), uint8_t(pa), uint8_t(len >> 24),
                       uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len), tag});
}

// `off` counts bytes, not words. The value is taken in the machine's own byte order, unlike the
// mailbox's numbers, and memcpy avoids any alignment demand on the pointer.
uint32_t word(const uint8_t* block, uint32_t off) {
    uint32_t v;
    std::memcpy(&v, block + off, 4);
    return v;
}

// ------------------------------------------------------------ the shared block
bootvideo::Areas sample_areas() {
    // Each record is physical address, mapped address, size, and a flag that is 1 for memory
    // behind interface 0. The mapped addresses stay 0 because the block holds physical ones only.
    // The plain frame buffer is left unset on purpose: its record is expected as 0x80000000 with
    // size 0, a zero address with the interface mark.
    bootvideo::Areas a;
    a.ivra = {0x12011000, 0, 0xEF000, 1};
    a.bitstream = {0x12100000, 0, 0x200000, 1};
    a.bitstream_ext = {0x12300000, 0, 0x100000, 0};
    a.vdec_cpu = {0x12400000, 0, 0x100000, 0};
    a.framebuffer_sd = {0x12500000, 0, 0x200000, 1};
    a.vdec_bitstream = {0x12700000, 0, 0x100000, 0};
    a.secbuf = {0x12800000, 0, 0x40000, 0};
    return a;
}

TEST(BootVideoShareBlock, WordsAtTheirOffsetsWithTheInterfaceMarks) {
    // Filled with 0xEE so that an expected 0 proves the word was written, not merely left alone.
    std::vector<uint8_t> block(4096, 0xEE);
    // The interval decides how some interface 1 addresses are marked: the secure buffer at
    // 0x12800000 becomes 0x52800000 by adding 0x40000000, while the decoder CPU area at 0x12400000
    // becomes 0x92400000 through bit 31, whatever the interval.
    bootvideo::write_share_block(block.data(), sample_areas(), 0x40000000);
    struct Row {
        uint32_t off, value;
    } rows[] = {
        {0x000, 0x00030DDC}, {0x0C4, 0x12011000}, {0x0C8, 0xEF000},    {0x0CC, 0x12100000}, {0x0D0, 0x200000},
        {0x0E8, 0x92400000},  // behind interface 1: bit 31
        {0x0EC, 0x100000},    {0x0F8, 0x52800000},  // interface 1 by the interval
        {0x0FC, 0x40000},     {0x100, 0x92700000}, {0x104, 0x100000},   {0x108, 0x80000000}, {0x10C, 0},
        {0x110, 0x12500000},  // behind interface 0: no mark
        {0x114, 0x200000},    {0x118, 0x92700000}, {0x11C, 0x100000},   {0x124, 1},          {0x128, 148500000},
        {0x12C, 0x52300000},  {0x130, 0x100000},   {0xA88, 3},          {0xA9C, 0},          {0xAB4, 0},
        {0xB18, 1},           {0xB30, 1},          {0xB74, 0xFFFFFFFF}, {0xB84, 0xFFFFFFFF}, {0xB88, 0},
        {0xC28, 0x60000},     {0xC40, 0x4000},     {0xC54, 1},          {0xE1C, 0x20000},    {0xE20, 7},
        {0xE3C, 1},           {0xE74, 1},          {0xE78, 0},          {0xEB0, 1},          {0xED4, 0},
        {0xFFC, 0x5A5AA5A5},
    };
    // The offset is printed in hex on a mismatch, since it is the only thing that tells one row
    // from another.
    for (const Row& r : rows) EXPECT_EQ(r.value, word(block.data(), r.off)) << std::hex << "offset 0x" << r.off;
}

TEST(BootVideoShareBlock, SharedBitstreamAndIntervalRules) {
    struct Case {
        const char* name;
        // `e78` and `ed4` are the words expected at the offsets of the same name. The first is 1
        // when either bitstream is empty, or when both are one area that is small enough: 2 MiB
        // gives 1 and 8 MiB gives 0. The second follows the interval alone.
        uint32_t bs_pa, bs_size, vbs_pa, vbs_size, interval, e78, ed4;
    } cases[] = {
        {"separate areas", 0x12100000, 0x200000, 0x12700000, 0x100000, 0x40000000, 0, 0},
        {"one area, small", 0x12100000, 0x200000, 0x12100000, 0x200000, 0x40000000, 1, 0},
        {"one area, 8 MiB", 0x12100000, 0x800000, 0x12100000, 0x800000, 0x40000000, 0, 0},
        {"bitstream empty", 0x12100000, 0, 0x12700000, 0x100000, 0x40000000, 1, 0},
        {"decoder bitstream empty", 0x12100000, 0x200000, 0x12700000, 0, 0x40000000, 1, 0},
        {"interval 0x80000000", 0x12100000, 0x200000, 0x12700000, 0x100000, 0x80000000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that an address or size changed by one case does not
        // reach the next.
        bootvideo::Areas a = sample_areas();
        a.bitstream.pa = c.bs_pa;
        a.bitstream.size = c.bs_size;
        a.vdec_bitstream.pa = c.vbs_pa;
        a.vdec_bitstream.size = c.vbs_size;
        std::vector<uint8_t> block(4096);
        bootvideo::write_share_block(block.data(), a, c.interval);
        EXPECT_EQ(c.e78, word(block.data(), 0xE78));
        EXPECT_EQ(c.ed4, word(block.data(), 0xED4));
    }
}

// The board's memory map with its entries changed by `edit` (an entry it turns into null
// is left out).
nlohmann::json memory_map(const std::function<void(nlohmann::json&)>& edit) {
    // The result is a complete map, in the board's order, not a list of differences. `e` is a
    // copy, so `edit` never alters the defaults.
    nlohmann::json memory = nlohmann::json::array();
    for (auto e : qzsim::board_defaults().at("memory")) {
        edit(e);
        if (!e.is_null()) memory.push_back(e);
    }
    return memory;
}

// The areas the player maps from the board's memory map; without the SD frame buffer its
// record is the (zero) frame buffer's.
TEST(BootVideoShareBlock, MissingSdFrameBufferGivesTheZeroRecord) {
    nlohmann::json patch;
    patch["memory"] = memory_map([](nlohmann::json& e) {
        // Setting the entry to null makes memory_map drop it. The second test has to be an else
        // branch: reading "name" from an entry that has just become null would throw.
        if (e.at("name") == "E_MMAP_ID_VDEC_FRAMEBUFFER_SD") e = nullptr;
        else if (e.at("name") == "E_MMAP_ID_VDEC_CPU") e["mif0"] = false;
    });
    // The device must exist with its patched map before the system is initialised and
    // local_mm_init looks up the areas.
    qztest::TempDevice device(patch);
    ASSERT_EQ(QZ_OK, QZ_SYS_Init(nullptr));
    bootvideo::Areas a;
    ASSERT_TRUE(bootvideo::local_mm_init(&a));
    const auto* block = reinterpret_cast<const uint8_t*>(a.share.va);
    // The SD frame buffer's record: address 0 carrying the interface 1 mark, then size 0.
    EXPECT_EQ(0x80000000u, word(block, 0x110));
    EXPECT_EQ(0u, word(block, 0x114));
    qzsim::MemArea cpu;
    ASSERT_TRUE(qzsim::mem_area("E_MMAP_ID_VDEC_CPU", &cpu));
    EXPECT_EQ(cpu.phy | 0x80000000u, word(block, 0xE8)) << "an area the board puts behind interface 1";
    qzsim::MemArea data;
    ASSERT_TRUE(qzsim::mem_area("E_MMAP_ID_QUVANE_DATA", &data));
    EXPECT_EQ(data.phy, a.share.pa);
    // The share block sits at the start of the data area and the next record begins 0x11000 bytes
    // in, so its size is the area's less those 0x11000 bytes.
    EXPECT_EQ(data.phy + 0x11000, word(block, 0xC4));
    EXPECT_EQ(data.size - 0x11000, word(block, 0xC8));
    QZ_SYS_DeInit();
}

// ------------------------------------------------------------ plans and answers (pure)
TEST(BootVideoMailbox, ReadAmountsByStateAndArea) {
    // Real memory behind the made-up physical address 0x20000000. The window ends at 0x20040000,
    // which the range cases below are built around.
    std::vector<uint8_t> area(0x40000);
    const Area writable[] = {{0x20000000, reinterpret_cast<uintptr_t>(area.data()), 0x40000, 1}};
    struct Case {
        // A range must fit the window entirely; it is refused, not trimmed. 0x20030000 + 0x20000
        // ends at 0x20050000 and gives 0, while 0x40000 from the start ends exactly on the limit
        // and is read whole. 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, so a plain comparison
        // of end addresses would be fooled.
        const char* name;
        uint8_t index;
        uint8_t state;
        bool display, first;
        uint32_t pa, len, to_read;
    } cases[] = {
        {"blocking read, whole", 128, 2, false, false, 0x20000000, 0x30000, 0x30000},
        {"state 1 caps at 0x20000", 137, 1, false, false, 0x20000000, 0x30000, 0x20000},
        {"state 0 caps too", 137, 0, false, false, 0x20000000, 0x30000, 0x20000},
        {"state 2 before the display: nothing", 137, 2, false, false, 0x20000000, 0x1000, 0},
        {"state 2 before the first frame caps", 137, 2, true, false, 0x20000000, 0x30000, 0x20000},
        {"state 2 after the first frame: whole", 137, 2, true, true, 0x20000000, 0x30000, 0x30000},
        {"state 4: whole", 137, 4, false, false, 0x20000000, 0x40000, 0x40000},
        {"past the area's end", 128, 4, true, true, 0x20030000, 0x20000, 0},
        {"before the area", 128, 4, true, true, 0x1FFFF000, 0x100, 0},
        {"address wraps", 137, 4, true, true, 0xFFFFFF00, 0x200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context for each case. It only points at `writable`, which therefore has to
        // outlive the call to plan_message.
        bootvideo::MbxContext ctx;
        ctx.state = c.state;
        ctx.display_set_up = c.display;
        ctx.first_frame = c.first;
        ctx.writable = writable;
        ctx.writable_count = 1;
        bootvideo::Plan p = bootvideo::plan_message(read_msg(c.index, c.pa, c.len, 7), ctx);
        EXPECT_EQ(c.len, p.asked);
        EXPECT_EQ(c.to_read, p.to_read);
        // The destination matters only when something is to be read; it must be the mapped address
        // at the same distance into the window as the physical one.
        if (c.to_read) {
            EXPECT_EQ(area.data() + (c.pa - 0x20000000), p.dest);
        }
        // What was not read is answered, whatever the file gave.
        ZDrv_VMBX_Msg_t out;
        // Pretends that the file gave half of what was planned. With 0x30000 asked and 0x20000
        // planned, 0x10000 arrives and the answer must say 0x20000 is missing: the count is taken
        // from the length asked, not from the capped one.
        ASSERT_TRUE(bootvideo::answer_for(p, c.to_read / 2, &out));
        const uint8_t* q = out.au8Param;
        if (c.index == 128) {
            // The blocking answer repeats the request's number in its first byte, which moves the
            // length to offset 1 and the tag to 5. The non-blocking answer has an index of its own
            // and starts with the length.
            EXPECT_EQ(22, out.u8Class);
            EXPECT_EQ(48, out.u8Index);
            ASSERT_EQ(6, out.u8ParamCount);
            EXPECT_EQ(128, q[0]);
            EXPECT_EQ(c.len - c.to_read / 2, be32(q + 1));
            EXPECT_EQ(7, q[5]);
        } else {
            EXPECT_EQ(21, out.u8Class);
            EXPECT_EQ(164, out.u8Index);
            ASSERT_EQ(5, out.u8ParamCount);
            EXPECT_EQ(c.len - c.to_read / 2, be32(q));
            EXPECT_EQ(7, q[4]);
        }
    }
}

TEST(BootVideoMailbox, AnswersOfTheOtherRequests) {
    bootvideo::MbxContext ctx;
    struct Case {
        const char* name;
        ZDrv_VMBX_Msg_t in;
        Act act;
        // When this is false the remaining fields are unused, because answer_for returns false and
        // there is no message to compare.
        bool answered;
        uint8_t cls, index;
        std::vector<uint8_t> params;
    } cases[] = {
        {"audio start answers 133", msg(136, {}), Act::AudioStart, true, 22, 48, {133, 0}},
        {"display set up", msg(134, {}), Act::SetupDisplay, true, 22, 48, {134}},
        {"size unknown", msg(130, {}), Act::FileSize, true, 22, 48, {130, 255, 255, 255, 255, 255, 255, 255, 255, 0xF1}},
        {"seek", msg(129, {0, 0, 0, 0, 0, 1, 0, 0, 9}), Act::FileSeek, true, 22, 48, {129, 9}},
        {"non-blocking seek", msg(141, {0, 0, 0, 0, 0, 0, 0x10, 0, 4}), Act::FileSeekNonBlocking, true, 21, 165, {4}},
        {"init report, not done", msg(160, {1, 0}), Act::StateInit, false, 0, 0, {}},
        {"play report", msg(160, {16, 0}), Act::StatePlay, false, 0, 0, {}},
        {"other state", msg(160, {9, 0}), Act::StateOther, false, 0, 0, {}},
        {"decode done", msg(162, {}), Act::DecodeDone, false, 0, 0, {}},
        {"unknown mail", msg(99, {}), Act::Unknown, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bootvideo::Plan p = bootvideo::plan_message(c.in, ctx);
        // Compared as integers so that a mismatch prints readable numbers.
        EXPECT_EQ(static_cast<int>(c.act), static_cast<int>(p.act));
        ZDrv_VMBX_Msg_t out;
        // None of these requests reads data, hence the 0 for the bytes that arrived.
        ASSERT_EQ(c.answered, bootvideo::answer_for(p, 0, &out));
        if (!c.answered) continue;
        EXPECT_EQ(1u, out.u32Role);
        EXPECT_EQ(c.cls, out.u8Class);
        EXPECT_EQ(c.index, out.u8Index);
        // Must be fatal: the memcmp below relies on the two lengths being equal.
        ASSERT_EQ(c.params.size(), out.u8ParamCount);
        EXPECT_EQ(0, std::memcmp(c.params.data(), out.au8Param, c.params.size()));
    }
    // The seek offset is eight bytes, most significant first, followed by the tag. The 1 in the
    // sixth byte stands for 1 << 16, which is 0x10000.
    EXPECT_EQ(0x10000u, bootvideo::plan_message(msg(129, {0, 0, 0, 0, 0, 1, 0, 0, 9}), ctx).offset);
    // The second parameter of the report tells whether the initialisation is done; the table above
    // covers only the 0 form.
    EXPECT_TRUE(bootvideo::plan_message(msg(160, {1, 1}), ctx).init_done);
    ZDrv_VMBX_Msg_t m;
    uint8_t eleven[11] = {0};
    EXPECT_FALSE(bootvideo::make_msg(21, 1, eleven, 11, &m)) << "at most 10 parameters";
}

TEST(BootVideoMailbox, AudioCodecTableAndRecords) {
    struct Case {
        uint32_t type;
        // A codec of -1 means there is nothing to start, even for a type that has a line to print.
        // `record` selects which parameter layout audio_record fills in, with 0 for codecs whose
        // cases need none.
        int codec, record;
        const char* line;
    } cases[] = {
        {0x2000040, 5, 0, "Load MPEG Audio Codec."}, {0x2000080, -1, 0, "Load COOK Audio Codec."},
        {0x2000082, 4, 0, "Load RAAC Audio Codec."}, {0x2000101, 2, 0, "Load AC3 Audio Codec."},
        {0x2000200, 4, 0, "Load AAC Audio Codec."},  {0x2000407, 9, 1, "Load PCM Audio Codec."},
        {0x80000047, 9, 2, "Load ADPCM Audio Codec."}, {0x2001001, 6, 3, "Load WMA Audio Codec."},
        {0x2001002, 11, 4, "Load WMA3 Audio Codec."}, {0x2002002, -1, 0, "Load DTS LBR Audio Codec."},
        {0x2004000, 12, 0, "Load FLAC Audio Codec."}, {0x2080000, 17, 0, "Load DRA Audio Codec."},
        {0x2000408, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        bootvideo::AudioCodec a = bootvideo::audio_codec_for(c.type);
        EXPECT_EQ(c.codec, a.codec);
        EXPECT_EQ(c.record, a.record);
        // EXPECT_STREQ accepts two null pointers as equal, which the unknown type at the table's
        // end depends on.
        EXPECT_STREQ(c.line, a.line);
    }
    // The expected fields trace to these bytes: 0x00BB80 is 48000, then 16 bits, 2 channels, and
    // 0x0200 for the block alignment.
    const uint8_t pcm[10] = {0, 0xBB, 0x80, 0, 16, 2, 0x02, 0x00, 0, 0};
    // The second source, one value per word: channels, sample rate, byte rate, an unchecked 0,
    // advanced option, bits, encoder. Its rate differs from that of `pcm`, so taking a field from
    // the wrong source shows up.
    const uint32_t words[7] = {2, 44100, 16000, 0, 0x33, 24, 0x44};
    QZ_AUDIO_CodecParams_t r = bootvideo::audio_record(bootvideo::audio_codec_for(0x2000801), pcm, words);
    EXPECT_EQ(9u, r.eCodec);
    EXPECT_EQ(1, r.u8Channels) << "channels minus one";
    EXPECT_EQ(48000u, r.u32SampleRate);
    EXPECT_EQ(16, r.u8BitsPerSample);
    EXPECT_EQ(0x200, r.u16BlockAlign);
    // This type takes its record from `words`. Its channel count is passed on unchanged, whereas
    // the PCM record stores one less.
    r = bootvideo::audio_record(bootvideo::audio_codec_for(0x2001002), pcm, words);
    EXPECT_EQ(11u, r.eCodec);
    EXPECT_EQ(2, r.u8Channels);
    EXPECT_EQ(44100u, r.u32SampleRate);
    EXPECT_EQ(16000u, r.u32ByteRate);
    EXPECT_EQ(24, r.u8BitsPerSample);
    EXPECT_EQ(18, r.u16Version);
    EXPECT_EQ(0x44, r.u8Encoder);
    EXPECT_EQ(0x33, r.u8AdvancedOption);
}

// ------------------------------------------------------------ the handler on the device
class BootVideoHandler : public ::testing::Test {
protected:
    // A bitstream area that holds the largest read of the cases.
    static nlohmann::json large_bitstream() {
        nlohmann::json patch;
        patch["memory"] = memory_map([](nlohmann::json& e) {
            // Other entries return untouched and so stay in the map as they were.
            if (e.at("name") != "E_MMAP_ID_QUVANE_BITSTREAM") return;
            e["phy"] = 0x20000000;
            e["size"] = 0x80000;
        });
        return patch;
    }
    // Declared before `file`, whose initialiser asks the device for its folder; members are built
    // in the order of declaration.
    qztest::TempDevice device{large_bitstream()};
    std::string file = device.dir() + "/clip.bin";
    // Never set in this fixture, so a receive ends with a message or at its time limit.
    std::atomic<bool> stop{false};

    void SetUp() override {
        // The player's state, areas, handles and open file are shared by the whole process. They
        // are reset here and again in TearDown so that no test sees another's leftovers.
        bootvideo::reset_state();
        // 0x48000 bytes is chosen against the reads below: a capped read of 0x20000 leaves
        // 0x28000, less than the next 0x30000 asked. The byte pattern lets a test check which file
        // position a byte came from.
        std::vector<uint8_t> data(0x48000);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
        ASSERT_TRUE(qztest::write_file(file, std::string(data.begin(), data.end())));
        ASSERT_EQ(QZ_OK, QZ_SYS_Init(nullptr));
        ASSERT_TRUE(bootvideo::local_mm_init(&bootvideo::areas()));
        // play_file() gives access to the player's own file pointer, so the handler reads from the
        // file opened here.
        bootvideo::play_file() = std::fopen(file.c_str(), "rb");
        ASSERT_NE(nullptr, bootvideo::play_file());
        ZDrv_VMBX_Enable(1);
        // The coprocessor's end must be open before a message is handled, since a send with nobody
        // listening is retried for about two seconds and then fails.
        kestra::vmbx::remote_open(32);
    }
    void TearDown() override {
        kestra::vmbx::remote_close();
        ZDrv_VMBX_Enable(0);
        // TearDown also runs when an assertion stops SetUp early, so the file may never have been
        // opened.
        if (bootvideo::play_file()) std::fclose(bootvideo::play_file());
        bootvideo::play_file() = nullptr;
        QZ_SYS_DeInit();
        bootvideo::reset_state();
    }
    // The answer the coprocessor gets.
    ZDrv_VMBX_Msg_t answer() {
        ZDrv_VMBX_Msg_t m{};
        // Not a fatal check: when no message comes within the limit the test goes on with the
        // zeroed `m`, and the comparisons after it fail too.
        EXPECT_TRUE(kestra::vmbx::remote_recv(&m, 2000, stop));
        return m;
    }
    bool no_answer() {
        ZDrv_VMBX_Msg_t m{};
        // Looks only at what has already arrived, without waiting. It removes a message it finds,
        // so an unexpected answer cannot be examined afterwards.
        return !kestra::vmbx::remote_recv(&m, 0, stop);
    }
    // The position shows how much the handler consumed. It carries over from one request to the
    // next within a test.
    long pos() { return std::ftell(bootvideo::play_file()); }
    uint32_t bitstream() const { return bootvideo::areas().bitstream.pa; }
};

TEST_F(BootVideoHandler, NonBlockingReadsFollowTheState) {
    // State 2 before the display is set up: answered at once with the full length.
    bootvideo::set_mbx_state(2, false);
    bootvideo::handle_message(read_msg(137, bitstream(), 0x1000, 1));
    ZDrv_VMBX_Msg_t a = answer();
    EXPECT_EQ(164, a.u8Index);
    EXPECT_EQ(0x1000u, be32(a.au8Param));
    EXPECT_EQ(1, a.au8Param[4]);
    EXPECT_EQ(0, pos()) << "the file did not move";

    // State 1: 0x30000 asked, 0x20000 read, 0x10000 answered; the bytes are the file's.
    bootvideo::set_mbx_state(1, false);
    bootvideo::handle_message(read_msg(137, bitstream(), 0x30000, 2));
    a = answer();
    EXPECT_EQ(0x10000u, be32(a.au8Param));
    EXPECT_EQ(0x20000, pos());
    const auto* bs = reinterpret_cast<const uint8_t*>(bootvideo::areas().bitstream.va);
    // The last byte of the capped read, at file offset 0x1FFFF, must land at the same offset in
    // the area: 0x1FFFF * 7 + 1 cut to a byte is 0xFA.
    EXPECT_EQ(static_cast<uint8_t>(0x1FFFF * 7 + 1), bs[0x1FFFF]);

    // An address outside the bitstream areas: nothing read, all answered as not read.
    bootvideo::set_mbx_state(4, true);
    // State 4 puts no cap on reads, so only the address can be the reason for reading nothing. The
    // area used is a mapped one, just not one the file may be read into.
    bootvideo::handle_message(read_msg(137, bootvideo::areas().vdec_cpu.pa, 0x100, 3));
    a = answer();
    EXPECT_EQ(0x100u, be32(a.au8Param));
    EXPECT_EQ(0x20000, pos());

    // State 4: the whole length; the end of the file answers what was not read and tells the
    // coprocessor the file ended.
    bootvideo::handle_message(read_msg(137, bitstream(), 0x30000, 4));
    a = answer();
    // The file stood at 0x20000 of 0x48000, so 0x28000 bytes arrive and 0x8000 are reported
    // missing.
    EXPECT_EQ(0x30000u - 0x28000u, be32(a.au8Param));
    a = answer();
    EXPECT_EQ(21, a.u8Class);
    EXPECT_EQ(166, a.u8Index) << "FILE_FORCE_END after the read that reached the end";
}

TEST_F(BootVideoHandler, BlockingReadAtTheEndAnswersAllNotRead) {
    // In this state, with no display set up, a non-blocking read would be turned away unread. The
    // blocking read below is not held back by it, so its empty result comes from the file's end.
    bootvideo::set_mbx_state(2, false);
    bootvideo::handle_message(msg(129, {0, 0, 0, 0, 0, 4, 0x80, 0, 5}));  // seek to the end
    ZDrv_VMBX_Msg_t a = answer();
    EXPECT_EQ(48, a.u8Index);
    EXPECT_EQ(129, a.au8Param[0]);
    EXPECT_EQ(5, a.au8Param[1]);
    // The bytes 4, 0x80, 0 at the end of the offset make 0x48000, exactly the file's size.
    EXPECT_EQ(0x48000, pos());
    bootvideo::handle_message(read_msg(128, bitstream(), 0x800, 6));
    a = answer();
    EXPECT_EQ(128, a.au8Param[0]);
    EXPECT_EQ(0x800u, be32(a.au8Param + 1)) << "nothing arrived, and the answer says so";

    // A seek the file cannot make is answered and leaves the file at its end.
    bootvideo::handle_message(msg(129, {0x80, 0, 0, 0, 0, 0, 0, 0, 8}));
    a = answer();
    // The offset has its top bit set, beyond what a signed 64-bit position can hold. The
    // coprocessor still gets its tag back, so the answer does not reveal that the seek failed.
    EXPECT_EQ(8, a.au8Param[1]);
    EXPECT_EQ(0x48000, pos());
}

TEST_F(BootVideoHandler, AudioOpenStartsTheCodecTheCoprocessorFound) {
    ASSERT_EQ(QZ_OK, QZ_AUDIO_Init(nullptr));
    auto* share = reinterpret_cast<uint8_t*>(bootvideo::areas().share.va);
    struct Case {
        uint32_t type;
        // The first two types have a codec line but no codec to start, so the handle must stay
        // invalid.
        bool started;
        QZ_U32 codec;
    } cases[] = {{0x2000080, false, 0}, {0x2002002, false, 0}, {0x2000200, true, 4}, {0x2000400, true, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The handler takes the codec type from word 91 of the share block, not from the message,
        // so it has to be stored before the message is handled.
        std::memcpy(share + 91 * 4, &c.type, 4);
        // The parameters carry the PCM details: 0x00BB80 is 48000, 16 bits and 2 channels, the
        // last recorded as 1.
        bootvideo::handle_message(msg(133, {0, 0xBB, 0x80, 0, 16, 2, 0, 0}));
        QZ_HANDLE h = bootvideo::handles().audio[0].load();
        ASSERT_EQ(c.started, h != QZ_INVALID_HANDLE);
        if (!c.started) continue;
        QZ_AUDIO_CodecParams_t rec{};
        ASSERT_EQ(QZ_OK, QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_CODEC_PARAMS, &rec));
        QZ_U32 codec = 0;
        // Only the PCM codec is expected to have its record filled from the message; for the other
        // one just the codec type is compared.
        if (c.codec == 9) {
            EXPECT_EQ(9u, rec.eCodec);
            EXPECT_EQ(48000u, rec.u32SampleRate);
            EXPECT_EQ(1, rec.u8Channels);
            EXPECT_EQ(16, rec.u8BitsPerSample);
        }
        EXPECT_EQ(QZ_OK, QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_CODEC_TYPE, &codec));
        EXPECT_EQ(c.codec, codec);
        EXPECT_EQ(QZ_OK, QZ_AUDIO_Close(h));
        // Closing does not clear the player's copy of the handle. Left in place, it would make the
        // next case look started whatever the handler did.
        bootvideo::handles().audio[0] = QZ_INVALID_HANDLE;
    }
    EXPECT_TRUE(no_answer()) << "AUDIO_OPEN gets no answer";
    // Repeated until it is refused, so that every initialisation is undone, whether made here or
    // while the messages were handled.
    while (QZ_AUDIO_DeInit() == QZ_OK) {
    }
}

TEST_F(BootVideoHandler, InitReportMovesTheStateOnlyWhenDone) {
    bootvideo::set_mbx_state(1, false);
    // The first byte names the state reported and the second whether it is done. With 0 there is
    // neither an acknowledgement nor a change of state.
    bootvideo::handle_message(msg(160, {1, 0}));
    EXPECT_TRUE(no_answer());
    bootvideo::handle_message(msg(160, {1, 1}));
    ZDrv_VMBX_Msg_t a = answer();
    EXPECT_EQ(21, a.u8Class);
    EXPECT_EQ(16, a.u8Index) << "INIT_ACK";
    ASSERT_EQ(1, a.u8ParamCount);
    EXPECT_EQ(0, a.au8Param[0]);
    // Now in state 2: a non-blocking read before the display is set up reads nothing.
    bootvideo::handle_message(read_msg(137, bitstream(), 0x100, 2));
    // The full length coming back as unread is the evidence of state 2: in state 1 the same 0x100
    // bytes would have been read from the file.
    EXPECT_EQ(0x100u, be32(answer().au8Param));
}

// Two threads of the player send at once (the set-up's last message and the mailbox thread's
// first answers): every message arrives whole, in each sender's order.
TEST(BootVideoSend, TwoSendersAtOnceLoseNothing) {
    qztest::TempDevice device;
    ZDrv_VMBX_Enable(1);
    kestra::vmbx::remote_open(256);
    std::atomic<bool> stop{false};
    constexpr int kEach = 500;
    auto sender = [](uint8_t who) {
        for (int i = 0; i < kEach; ++i) {
            // The counter needs two bytes because it passes 255: 499 travels as 1, 0xF3. The
            // sender's number comes first so the receiver can keep the two sequences apart.
            uint8_t p[3] = {who, uint8_t(i >> 8), uint8_t(i)};
            ZDrv_VMBX_Msg_t m;
            bootvideo::make_msg(21, 71, p, 3, &m);
            EXPECT_EQ(1, bootvideo::send_mail(m));
        }
    };
    // The next counter expected from each sender. The order between the two senders is left open.
    std::vector<int> next(2, 0);
    std::thread a(sender, 0), b(sender, 1);
    // Receiving runs alongside the senders and expects exactly 1000 messages; a lost one ends in
    // the time limit.
    for (int got = 0; got < 2 * kEach; ++got) {
        ZDrv_VMBX_Msg_t m{};
        ASSERT_TRUE(kestra::vmbx::remote_recv(&m, 10000, stop)) << got;
        ASSERT_EQ(3, m.u8ParamCount);
        const uint8_t who = m.au8Param[0];
        // Checked before `who` is used as an index into `next`.
        ASSERT_LT(who, 2);
        // One comparison catches a message lost, repeated, reordered or mixed with the other
        // sender's, as each would break the run of counters.
        EXPECT_EQ(next[who]++, m.au8Param[1] << 8 | m.au8Param[2]);
    }
    a.join();
    b.join();
    kestra::vmbx::remote_close();
    ZDrv_VMBX_Enable(0);
}

TEST(BootVideoSend, AFailingSendGivesUpAfterAboutTwoSeconds) {
    qztest::TempDevice device;
    kestra::vmbx::remote_close();  // nobody listens
    ZDrv_VMBX_Enable(1);
    ZDrv_VMBX_Msg_t m;
    // A null pointer is accepted when the parameter count is 0.
    ASSERT_TRUE(bootvideo::make_msg(21, 71, nullptr, 0, &m));
    // Capturing starts before the send, because the retry lines are printed while send_mail is
    // still running.
    qztest::capture_stdout();
    const uint64_t t0 = qzsim::now_ms();
    EXPECT_EQ(0, bootvideo::send_mail(m));
    const uint64_t took = qzsim::now_ms() - t0;
    std::string out = qztest::captured_stdout();
    // The lower limit shows that the retries really were spread over time. The upper one is wide,
    // to leave room for a slow machine while still catching a send that never gives up.
    EXPECT_GE(took, 1990u);
    EXPECT_LT(took, 20000u);
    EXPECT_NE(out.find("Send Mail, Retry 1, 0x2."), std::string::npos) << out;
    EXPECT_NE(out.find("Send Mail fail: 0x2."), std::string::npos) << out;
    ZDrv_VMBX_Enable(0);
}

}  // namespace
