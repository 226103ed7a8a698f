/*
 * Turns raw stream bytes into small header structs for PES, H.264, MPEG-2, AC-3 and MPEG audio.
 * The H.264 readers first strip emulation-prevention bytes with h264_unescape, then walk the
 * result with the Bits reader; the fixed-layout headers are mostly picked apart by byte. Bits
 * remembers running past the end, so a parser can read a run of fields and test ok() once. The
 * bool parsers fill a local struct and copy it out on success; mpeg2_parse_sequence_ext instead
 * updates a VideoInfo that mpeg2_parse_sequence has filled.
 */
#include "es_parse.h"

#include <algorithm>

namespace qzsim::es {
namespace {

// MSB-first bit reader that reports running past the end instead of reading it.
class Bits {
public:
    Bits(const uint8_t* p, size_t len) : p_(p), len_(len) {}
    bool ok() const { return ok_; }
    // Past the end this returns 0 and clears ok_ for good; the position stays at the end, so later
    // reads fail too and a zero is only meaningful while ok() holds.
    uint32_t u(unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (pos_ >= len_ * 8) {
                ok_ = false;
                return 0;
            }
            v = (v << 1) | ((p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
            ++pos_;
        }
        return v;
    }
    // Exp-Golomb ue(v); more than 31 leading zeros is not a valid code here.
    uint32_t ue() {
        // Counts leading zeros, then reads as many bits again: 00101 has two zeros and the suffix
        // 01, giving 3 + 1 = 4.
        unsigned zeros = 0;
        while (u(1) == 0) {
            if (!ok_ || ++zeros > 31) {
                ok_ = false;
                return 0;
            }
        }
        if (zeros == 0) return 0;
        return ((1u << zeros) - 1) + u(zeros);
    }
    int32_t se() {
        // Codes alternate in sign: 1, 2, 3, 4 become 1, -1, 2, -2.
        uint32_t k = ue();
        return (k & 1) ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }

private:
    const uint8_t* p_;
    size_t len_;
    size_t pos_ = 0;
    bool ok_ = true;
};

uint64_t read_ts(const uint8_t* b) {
    // The 33 bits come in groups of 3, 15 and 15, each followed by a marker bit that the shifts
    // drop. Bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second.
    return (static_cast<uint64_t>((b[0] >> 1) & 0x07) << 30) | (static_cast<uint64_t>(b[1]) << 22) |
           (static_cast<uint64_t>(b[2] >> 1) << 15) | (static_cast<uint64_t>(b[3]) << 7) |
           static_cast<uint64_t>(b[4] >> 1);
}

bool pes_has_header(uint8_t sid) {
    // These stream ids carry no flags or header length, so their payload starts right after the
    // six fixed bytes.
    switch (sid) {
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
        return false;
    default:
        return true;
    }
}

void skip_scaling_list(Bits& b, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && b.ok(); ++j) {
        // Once next reaches 0 the rest of the list repeats last and has no bits in the stream, so
        // no more deltas may be read. From 8, a delta of -8 ends it at once.
        if (next != 0) next = (last + b.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

}  // namespace

bool parse_pes(const uint8_t* p, size_t len, Pes* out) {
    if (!p || len < 6 || p[0] != 0 || p[1] != 0 || p[2] != 1) return false;
    Pes r;
    r.stream_id = p[3];
    size_t declared = (static_cast<size_t>(p[4]) << 8) | p[5];
    // The declared length counts from byte 6, so 100 ends the packet at 106; 0 means unbounded. A
    // length beyond the data is clamped to len, so a cut packet still yields what arrived.
    size_t end = declared ? std::min(len, declared + 6) : len;
    size_t hdr = 6;
    if (pes_has_header(r.stream_id)) {
        if (end < 9 || (p[6] & 0xC0) != 0x80) return false;
        uint8_t flags = p[7];
        size_t hlen = p[8];
        if (9 + hlen > end) return false;
        // The header length must also cover the timestamp: a flag without its five bytes (ten with
        // a DTS) leaves the field unset rather than reading payload as time.
        if ((flags & 0x80) && hlen >= 5) {
            r.has_pts = true;
            r.pts = read_ts(p + 9);
            if ((flags & 0x40) && hlen >= 10) {
                r.has_dts = true;
                r.dts = read_ts(p + 14);
            }
        }
        hdr = 9 + hlen;
    }
    r.payload = p + hdr;
    r.payload_len = end - hdr;
    *out = r;
    return true;
}

void for_each_start_code(const uint8_t* p, size_t len, const std::function<void(size_t)>& fn) {
    if (!p) return;
    for (size_t i = 0; i + 3 <= len; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            // The offset equals len when the code ends the data, so fn must check before reading
            // there.
            fn(i + 3);
            i += 2;
        }
    }
}

std::vector<uint8_t> h264_unescape(const uint8_t* p, size_t len) {
    std::vector<uint8_t> out;
    out.reserve(len);
    int zeros = 0;
    for (size_t i = 0; i < len; ++i) {
        // Resetting the count lets back-to-back escapes each be found: 00 00 03 00 00 03 becomes
        // four zeros.
        if (zeros >= 2 && p[i] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(p[i]);
        zeros = p[i] == 0 ? zeros + 1 : 0;
    }
    return out;
}

bool h264_parse_sps(const uint8_t* nal, size_t len, VideoInfo* out) {
    if (!nal || len < 4 || (nal[0] & 0x1F) != 7) return false;
    std::vector<uint8_t> rbsp = h264_unescape(nal + 1, len - 1);
    Bits b(rbsp.data(), rbsp.size());
    uint32_t profile = b.u(8);
    b.u(8);  // constraint flags
    b.u(8);  // level
    b.ue();  // seq_parameter_set_id
    uint32_t chroma = 1;
    // Only these profiles carry the chroma format, bit depths and scaling matrices; for the others
    // chroma stays 1 (4:2:0). Misjudging this would shift every later field.
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128:
    case 138: case 139: case 134: case 135: {
        chroma = b.ue();
        if (chroma == 3) b.u(1);
        b.ue();
        b.ue();
        b.u(1);
        if (b.u(1)) {
            int lists = chroma != 3 ? 8 : 12;
            for (int i = 0; i < lists && b.ok(); ++i)
                if (b.u(1)) skip_scaling_list(b, i < 6 ? 16 : 64);
        }
        break;
    }
    default:
        break;
    }
    b.ue();  // log2_max_frame_num_minus4
    uint32_t poc_type = b.ue();
    if (poc_type == 0) {
        b.ue();
    } else if (poc_type == 1) {
        b.u(1);
        b.se();
        b.se();
        uint32_t n = b.ue();
        if (n > 255) return false;
        for (uint32_t i = 0; i < n && b.ok(); ++i) b.se();
    }
    b.ue();  // max_num_ref_frames
    b.u(1);
    uint32_t w_mbs = b.ue() + 1;
    uint32_t h_units = b.ue() + 1;
    uint32_t frame_mbs_only = b.u(1);
    if (!frame_mbs_only) b.u(1);
    b.u(1);  // direct_8x8_inference
    uint32_t cl = 0, cr = 0, ct = 0, cb = 0;
    if (b.u(1)) {
        cl = b.ue();
        cr = b.ue();
        ct = b.ue();
        cb = b.ue();
    }
    // Checked before the size is computed: a truncated set is refused here, and the limits keep
    // the products below small.
    if (!b.ok() || w_mbs > 1024 || h_units > 1024) return false;
    uint32_t sub_w = (chroma == 1 || chroma == 2) ? 2 : 1;
    uint32_t sub_h = chroma == 1 ? 2 : 1;
    uint32_t crop_x = chroma == 0 ? 1 : sub_w;
    // Crop offsets count chroma samples, doubled vertically when the stream may hold fields. For
    // 1080 lines in 4:2:0 frames: 68 * 16 = 1088, and a bottom crop of 4 removes 2 * 4 = 8.
    uint32_t crop_y = (chroma == 0 ? 1 : sub_h) * (2 - frame_mbs_only);
    VideoInfo v;
    uint32_t full_w = w_mbs * 16, full_h = (2 - frame_mbs_only) * h_units * 16;
    if (crop_x * (cl + cr) >= full_w || crop_y * (ct + cb) >= full_h) return false;
    v.width = full_w - crop_x * (cl + cr);
    v.height = full_h - crop_y * (ct + cb);
    v.interlaced = !frame_mbs_only;
    // The size is settled by now, so a VUI that is cut short only leaves the frame rate at 0.
    if (b.u(1)) {  // VUI
        if (b.u(1)) {
            if (b.u(8) == 255) {
                b.u(16);
                b.u(16);
            }
        }
        if (b.u(1)) b.u(1);
        if (b.u(1)) {
            b.u(3);
            b.u(1);
            if (b.u(1)) b.u(24);
        }
        if (b.u(1)) {
            b.ue();
            b.ue();
        }
        if (b.u(1)) {
            uint64_t units = b.u(32);
            uint64_t scale = b.u(32);
            // A tick is one field, hence the factor 2: scale 50 and units 1 give 50000 / 2 =
            // 25000.
            if (b.ok() && units)
                v.frame_rate_x1000 = static_cast<uint32_t>(scale * 1000 / (2 * units));
        }
    }
    *out = v;
    return true;
}

char h264_slice_picture(const uint8_t* nal, size_t len) {
    if (!nal || len < 2) return 0;
    uint8_t type = nal[0] & 0x1F;
    if (type != 1 && type != 5) return 0;
    // Just two short codes are needed, so unescaping the first 16 bytes avoids copying the whole
    // slice.
    std::vector<uint8_t> rbsp = h264_unescape(nal + 1, std::min<size_t>(len - 1, 16));
    Bits b(rbsp.data(), rbsp.size());
    if (b.ue() != 0) return 0;
    uint32_t st = b.ue();
    if (!b.ok()) return 0;
    // Types 5 to 9 repeat 0 to 4; SP (3) counts as P and SI (4) as I.
    switch (st % 5) {
    case 0: case 3: return 'P';
    case 1: return 'B';
    default: return 'I';
    }
}

bool mpeg2_parse_sequence(const uint8_t* p, size_t len, VideoInfo* out) {
    if (!p || len < 4) return false;
    static const uint32_t rates[16] = {0, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000,
                                       0, 0, 0, 0, 0, 0, 0};
    VideoInfo v;
    // Two 12-bit sizes share the middle byte: 2D 02 40 gives 0x2D0 = 720 by 0x240 = 576.
    v.width = (static_cast<uint32_t>(p[0]) << 4) | (p[1] >> 4);
    v.height = ((static_cast<uint32_t>(p[1]) & 0x0F) << 8) | p[2];
    v.frame_rate_x1000 = rates[p[3] & 0x0F];
    if (v.width == 0 || v.height == 0) return false;
    *out = v;
    return true;
}

bool mpeg2_parse_sequence_ext(const uint8_t* p, size_t len, VideoInfo* io) {
    if (!p || len < 3 || (p[0] >> 4) != 1) return false;
    Bits b(p, len);
    b.u(4);   // extension id
    b.u(8);   // profile and level
    uint32_t progressive = b.u(1);
    b.u(2);   // chroma format
    uint32_t h_ext = b.u(2);
    uint32_t v_ext = b.u(2);
    if (!b.ok()) return false;
    // The extension holds bits 12 and 13 of each size, so io must already hold the low 12 bits.
    io->width |= h_ext << 12;
    io->height |= v_ext << 12;
    io->interlaced = !progressive;
    return true;
}

char mpeg2_picture_type(const uint8_t* p, size_t len) {
    if (!p || len < 2) return 0;
    switch ((p[1] >> 3) & 0x07) {
    case 1: return 'I';
    case 2: return 'P';
    case 3: return 'B';
    default: return 0;
    }
}

bool ac3_parse_frame(const uint8_t* p, size_t len, AudioFrame* out) {
    if (!p || len < 7 || p[0] != 0x0B || p[1] != 0x77) return false;
    static const uint32_t kbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                      192, 224, 256, 320, 384, 448, 512, 576, 640};
    uint32_t fscod = p[4] >> 6;
    uint32_t frmsizecod = p[4] & 0x3F;
    uint32_t bsid = p[5] >> 3;
    if (fscod == 3 || frmsizecod >= 38 || bsid > 10) return false;
    AudioFrame f;
    f.bitrate_kbps = kbps[frmsizecod / 2];
    static const uint32_t rates[3] = {48000, 44100, 32000};
    f.sample_rate = rates[fscod];
    // A frame is 1536 samples, 32 ms at 48 kHz, so 384 kbit/s takes 384 * 4 = 1536 bytes. At 44.1
    // kHz the size is not whole, and the low bit of the code adds one 16-bit word.
    if (fscod == 0) f.frame_bytes = f.bitrate_kbps * 4;
    else if (fscod == 2) f.frame_bytes = f.bitrate_kbps * 6;
    else f.frame_bytes = 2 * (f.bitrate_kbps * 320 / 147 + (frmsizecod & 1));
    Bits b(p + 5, len - 5);
    b.u(5);
    b.u(3);
    uint32_t acmod = b.u(3);
    // The mix-level fields are present only for some channel modes and must be skipped exactly, or
    // the LFE bit is read from the wrong place.
    if ((acmod & 1) && acmod != 1) b.u(2);
    if (acmod & 4) b.u(2);
    if (acmod == 2) b.u(2);
    uint32_t lfe = b.u(1);
    if (!b.ok()) return false;
    static const uint32_t ch[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    f.channels = ch[acmod] + lfe;
    f.samples = 1536;
    *out = f;
    return true;
}

bool mpa_parse_frame(const uint8_t* p, size_t len, AudioFrame* out) {
    if (!p || len < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    uint32_t version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    uint32_t layer = (p[1] >> 1) & 3;    // 3 L1, 2 L2, 1 L3
    uint32_t br_idx = p[2] >> 4;
    uint32_t sr_idx = (p[2] >> 2) & 3;
    uint32_t pad = (p[2] >> 1) & 1;
    uint32_t mode = p[3] >> 6;
    // Besides the reserved values this refuses bitrate index 0, free format, whose frame size
    // cannot be computed from the header.
    if (version == 1 || layer == 0 || br_idx == 0 || br_idx == 15 || sr_idx == 3) return false;
    static const uint16_t br_v1[3][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const uint16_t br_v2[2][15] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const uint32_t sr_v1[3] = {44100, 48000, 32000};
    unsigned li = 3 - layer;  // 0 L1, 1 L2, 2 L3
    AudioFrame f;
    f.bitrate_kbps = version == 3 ? br_v1[li][br_idx] : br_v2[li == 0 ? 0 : 1][br_idx];
    f.sample_rate = sr_v1[sr_idx] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    f.channels = mode == 3 ? 1 : 2;
    uint32_t br = f.bitrate_kbps * 1000;
    if (li == 0) {
        f.samples = 384;
        f.frame_bytes = (12 * br / f.sample_rate + pad) * 4;
    } else {
        f.samples = (li == 2 && version != 3) ? 576 : 1152;
        f.frame_bytes = f.samples / 8 * br / f.sample_rate + pad;
    }
    *out = f;
    return true;
}

}  // namespace qzsim::es
