// The coprocessor path's pure parts: the shared block, the messages, what the player does
// with each message it receives and how it answers, and the audio codec table.
#include <cstring>

#include "bootvideo.h"

namespace bootvideo {

namespace {

// Indexes 128 to 163 arrive in plan_message; 48, 164 and 165 are only sent. A kReply goes out in
// class 22 with the answered index in its first parameter, while 164 and 165 go out in class 21
// and need no such byte.
enum : uint8_t {
    kClassCtrl = 21,
    kClassMain = 22,
    kReply = 48,
    kFileRead = 128,
    kFileSeek = 129,
    kFileSize = 130,
    kFileClose = 131,
    kAudioOpen = 133,
    kSetupDisplay = 134,
    kCloseDisplay = 135,
    kAudioStart = 136,
    kFileReadNb = 137,
    kFirstFrame = 140,
    kFileSeekNb = 141,
    kAudioUnsupport = 142,
    kState = 160,
    kDecodeDone = 162,
    kDecodeError = 163,
    kFileReadNbDone = 164,
    kFileSeekNbDone = 165,
};

constexpr uint32_t kEarlyReadCap = 0x20000;

// Message parameters are big-endian, unlike the words of the shared block. The cast comes before
// the shift so that a first byte of 0x80 or more does not shift into the sign bit of an int.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
// Writes in the processor's own byte order; memcpy also spares the block any alignment rule.
void put_word(uint8_t* block, uint32_t off, uint32_t v) { std::memcpy(block + off, &v, 4); }

// Where [pa, pa + len) lies inside one of the areas, else null (len 0: nothing is written).
uint8_t* inside(const MbxContext& c, uint32_t pa, uint32_t len) {
    // The range has to fit a single area: one that runs from an area into its neighbour is refused
    // even when both are writable.
    for (size_t i = 0; i < c.writable_count; ++i) {
        const Area& a = c.writable[i];
        if (!a.va || pa < a.pa) continue;
        uint64_t off = uint64_t(pa) - a.pa;
        // The 64-bit sum cannot wrap. For an area of 0x1000 bytes, offset 0xF00 with length 0x200
        // gives 0x1100 and is refused. The second test matters only for length 0, which could
        // otherwise yield a pointer one past the end.
        if (off + len <= a.size && off < a.size) return reinterpret_cast<uint8_t*>(a.va) + off;
    }
    return nullptr;
}

// Bit 31 marks an area whose mif0 is 0: address 0x10000000 is written as 0x90000000. An area left
// at its defaults therefore reads 0x80000000, not 0.
uint32_t mif1_mark(const Area& a) { return a.mif0 ? a.pa : (a.pa | 0x80000000u); }
// The same choice with the caller's bit; an interval of 0 leaves the address as it is.
uint32_t interval_mark(const Area& a, uint32_t interval) { return a.mif0 ? a.pa : (a.pa | interval); }

}  // namespace

void write_share_block(uint8_t* b, const Areas& a, uint32_t interval) {
    // The clear stops at 4092, which is 0xFFC, the word written last below. Together they cover
    // all 4096 bytes, so nothing the buffer held before stays in it.
    std::memset(b, 0, 4092);
    put_word(b, 0x000, 0x00030DDC);
    // The ivra and bitstream addresses go in without a mark, whatever their mif0 says.
    put_word(b, 0x0C4, a.ivra.pa);
    put_word(b, 0x0C8, a.ivra.size);
    put_word(b, 0x0CC, a.bitstream.pa);
    put_word(b, 0x0D0, a.bitstream.size);
    put_word(b, 0x0E8, mif1_mark(a.vdec_cpu));
    put_word(b, 0x0EC, a.vdec_cpu.size);
    put_word(b, 0x0F8, interval_mark(a.secbuf, interval));
    put_word(b, 0x0FC, a.secbuf.size);
    put_word(b, 0x100, mif1_mark(a.vdec_bitstream));
    put_word(b, 0x104, a.vdec_bitstream.size);
    put_word(b, 0x108, mif1_mark(a.framebuffer));
    put_word(b, 0x10C, a.framebuffer.size);
    put_word(b, 0x110, mif1_mark(a.framebuffer_sd));
    put_word(b, 0x114, a.framebuffer_sd.size);
    // Repeats the pair at 0x100, so a change in how this area is described belongs in both places.
    put_word(b, 0x118, mif1_mark(a.vdec_bitstream));
    put_word(b, 0x11C, a.vdec_bitstream.size);
    put_word(b, 0x124, 1);
    put_word(b, 0x128, 148500000);
    put_word(b, 0x12C, interval_mark(a.bitstream_ext, interval));
    put_word(b, 0x130, a.bitstream_ext.size);
    put_word(b, 0xA88, 3);
    for (uint32_t off : {0xB18u, 0xB30u, 0xE3Cu, 0xE40u, 0xE44u, 0xE74u, 0xEB0u}) put_word(b, off, 1);
    for (uint32_t off = 0xB74; off <= 0xB84; off += 4) put_word(b, off, 0xFFFFFFFFu);
    put_word(b, 0xC28, 0x60000);
    put_word(b, 0xC40, 0x4000);
    put_word(b, 0xC54, 1);
    put_word(b, 0xE1C, 0x20000);
    put_word(b, 0xE20, 7);
    // With equal start addresses a bitstream size of 0x700000 sets the word at 0xE78 to 1 and
    // 0x800000 leaves it 0. An empty area on either side sets it regardless.
    const bool same = a.bitstream.pa == a.vdec_bitstream.pa && a.bitstream.size < 0x800000;
    put_word(b, 0xE78, (same || a.bitstream.size == 0 || a.vdec_bitstream.size == 0) ? 1 : 0);
    put_word(b, 0xED4, interval == 0x80000000u ? 1 : 0);
    put_word(b, 0xFFC, 0x5A5AA5A5);
}

bool make_msg(uint8_t cls, uint8_t index, const uint8_t* params, uint8_t count, ZDrv_VMBX_Msg_t* out) {
    // Checked before anything is written, so a refused message leaves *out untouched.
    if (count > ZDRV_VMBX_MAX_PARAMS) return false;
    // Parameters past the count go out as zero rather than as leftovers of an earlier message.
    std::memset(out, 0, sizeof *out);
    out->u32Role = 1;
    out->u8Class = cls;
    out->u8Index = index;
    out->u8ParamCount = count;
    if (count) std::memcpy(out->au8Param, params, count);
    return true;
}

Plan plan_message(const ZDrv_VMBX_Msg_t& m, const MbxContext& c) {
    Plan p;
    const uint8_t* q = m.au8Param;  // always 10 bytes, whatever the count says
    switch (m.u8Index) {
        case kFileRead:
        case kFileReadNb: {
            p.act = m.u8Index == kFileRead ? Act::FileRead : Act::FileReadNonBlocking;
            // Bytes 0 to 3 hold the physical destination, 4 to 7 the length, and byte 8 a tag that
            // is handed back in the answer.
            const uint32_t pa = be32(q);
            p.asked = be32(q + 4);
            p.tag = q[8];
            // A blocking read keeps the full length in every state. A non-blocking one for 0x50000
            // bytes in state 1 is cut to 0x20000, and the answer then reports 0x30000 as not read.
            uint32_t amount = p.asked;
            if (p.act == Act::FileReadNonBlocking) {
                // Before the coprocessor plays the start of the video comes first: reads are cut,
                // and before the display is set up nothing is read at all.
                if (c.state == 4) amount = p.asked;
                else if (c.state <= 1) amount = p.asked < kEarlyReadCap ? p.asked : kEarlyReadCap;
                else if (!c.display_set_up) amount = 0;
                else if (!c.first_frame) amount = p.asked < kEarlyReadCap ? p.asked : kEarlyReadCap;
            }
            // File data goes into a bitstream area only.
            if (amount) {
                // The cut amount is tested, not the length asked for, so a shortened read may fit
                // where the full one would not. Without a fit to_read stays 0 and the whole length
                // is answered as unread.
                p.dest = inside(c, pa, amount);
                p.to_read = p.dest ? amount : 0;
            }
            break;
        }
        case kFileSeek:
        case kFileSeekNb:
            p.act = m.u8Index == kFileSeek ? Act::FileSeek : Act::FileSeekNonBlocking;
            // The high word comes first and is widened before the shift, or its bits would be
            // lost: words 1 and 0x10 give offset 0x100000010.
            p.offset = uint64_t(be32(q)) << 32 | be32(q + 4);
            p.tag = q[8];
            break;
        case kFileSize: p.act = Act::FileSize; break;
        case kFileClose: p.act = Act::FileClose; break;
        case kAudioOpen: p.act = Act::AudioOpen; break;
        case kSetupDisplay: p.act = Act::SetupDisplay; break;
        case kCloseDisplay: p.act = Act::CloseDisplay; break;
        case kAudioStart: p.act = Act::AudioStart; break;
        case kFirstFrame: p.act = Act::FirstFrame; break;
        case kAudioUnsupport: p.act = Act::AudioUnsupport; break;
        case kState:
            switch (q[0]) {
                case 1:
                    p.act = Act::StateInit;
                    p.init_done = q[1] == 1;
                    break;
                case 16: p.act = Act::StatePlay; break;
                case 17: p.act = Act::StateStop; break;
                default: p.act = Act::StateOther; break;
            }
            break;
        case kDecodeDone: p.act = Act::DecodeDone; break;
        case kDecodeError: p.act = Act::DecodeError; break;
        default: p.act = Act::Unknown; break;
    }
    return p;
}

bool answer_for(const Plan& p, uint32_t got, ZDrv_VMBX_Msg_t* out) {
    uint8_t b[10] = {0};
    // As to_read never exceeds asked, this bound keeps the subtractions below from wrapping to a
    // huge unread count.
    if (got > p.to_read) got = p.to_read;
    switch (p.act) {
        case Act::FileRead:
            // What was really not read: all of it at the end of the file.
            b[0] = kFileRead;
            put_be32(b + 1, p.asked - got);
            b[5] = p.tag;
            return make_msg(kClassMain, kReply, b, 6, out);
        case Act::FileReadNonBlocking:
            // The count starts at byte 0 and the tag follows at 4, one place earlier than in the
            // blocking reply, because no index is repeated here.
            put_be32(b, p.asked - got);
            b[4] = p.tag;
            return make_msg(kClassCtrl, kFileReadNbDone, b, 5, out);
        case Act::FileSeek:
            b[0] = kFileSeek;
            b[1] = p.tag;
            return make_msg(kClassMain, kReply, b, 2, out);
        case Act::FileSeekNonBlocking:
            b[0] = p.tag;
            return make_msg(kClassCtrl, kFileSeekNbDone, b, 1, out);
        case Act::FileSize:
            b[0] = kFileSize;
            // The answer is the same for every file and uses all ten parameters, the most make_msg
            // accepts.
            std::memset(b + 1, 0xFF, 8);
            b[9] = 0xF1;
            return make_msg(kClassMain, kReply, b, 10, out);
        case Act::SetupDisplay:
            b[0] = kSetupDisplay;
            return make_msg(kClassMain, kReply, b, 1, out);
        case Act::AudioStart:
            b[0] = kAudioOpen;  // answered with 133, as the coprocessor expects
            b[1] = 0;
            return make_msg(kClassMain, kReply, b, 2, out);
        // AudioOpen ends here too: the reply that carries its index is built for AudioStart.
        default: return false;
    }
}

AudioCodec audio_codec_for(uint32_t t) {
    if (t == 0x2000040) return {5, "Load MPEG Audio Codec.", 0};
    if (t == 0x2000041) return {5, "Load MP3 Audio Codec.", 0};
    // A line with codec -1 names a format for which no audio is started, so the line alone does
    // not tell that a codec was found.
    if (t == 0x2000080) return {-1, "Load COOK Audio Codec.", 0};
    if (t == 0x2000081 || t == 0x2000082) return {4, "Load RAAC Audio Codec.", 0};
    if (t == 0x2000100 || t == 0x2000101) return {2, "Load AC3 Audio Codec.", 0};
    if (t == 0x2000200 || t == 0x2000201) return {4, "Load AAC Audio Codec.", 0};
    if (t >= 0x2000400 && t <= 0x2000407) return {9, "Load PCM Audio Codec.", 1};
    if ((t >= 0x2000801 && t <= 0x2000804) || (t >= 0x8000003A && t <= 0x80000040) || t == 0x80000047)
        return {9, "Load ADPCM Audio Codec.", 2};
    if (t == 0x2001000 || t == 0x2001001) return {6, "Load WMA Audio Codec.", 3};
    if (t == 0x2001002) return {11, "Load WMA3 Audio Codec.", 4};
    if (t == 0x2002000 || t == 0x2002001) return {10, "Load DTS Audio Codec.", 0};
    if (t == 0x2002002) return {-1, "Load DTS LBR Audio Codec.", 0};
    if (t == 0x2004000) return {12, "Load FLAC Audio Codec.", 0};
    if (t == 0x2008000) return {13, "Load VORBIS Audio Codec.", 0};
    if (t == 0x2020000) return {15, "Load AMR NB Audio Codec.", 0};
    if (t == 0x2040000) return {16, "Load AMR WB Audio Codec.", 0};
    if (t == 0x2080000) return {17, "Load DRA Audio Codec.", 0};
    // An unknown type has no line either; test the pointer before printing it.
    return {-1, nullptr, 0};
}

QZ_AUDIO_CodecParams_t audio_record(const AudioCodec& c, const uint8_t* q, const uint32_t* w) {
    // Fields that a record kind does not fill stay zero, and for record 0 only the codec is set.
    QZ_AUDIO_CodecParams_t r{};
    r.eCodec = static_cast<QZ_U32>(c.codec);
    switch (c.record) {
        case 1:
        case 2:
            // The message counts channels from one higher: 3 means 2.
            r.u8Channels = static_cast<QZ_U8>(q[5] - 1);
            // Two bytes, high one first: 0xBB and 0x80 give 48000.
            r.u32SampleRate = uint32_t(q[1]) << 8 | q[2];
            r.u8BitsPerSample = q[4];
            if (c.record == 2) r.u16BlockAlign = static_cast<QZ_U16>(uint32_t(q[6]) << 8 | q[7]);
            break;
        case 3:
        case 4:
            // Shared words 139, 140, 141 (and for WMA3 143, 144, 145), by index from 139.
            r.u8Channels = static_cast<QZ_U8>(w[0]);
            r.u32SampleRate = w[1];
            r.u32ByteRate = w[2];
            // WMA3 reads up to w[6], so its caller must supply seven words where WMA needs three;
            // w[3] is not used.
            if (c.record == 4) {
                r.u8BitsPerSample = static_cast<QZ_U8>(w[5]);
                r.u16Version = 18;
                r.u8Encoder = static_cast<QZ_U8>(w[6]);
                r.u8AdvancedOption = static_cast<QZ_U8>(w[4]);
            }
            break;
        default: break;
    }
    return r;
}

}  // namespace bootvideo
