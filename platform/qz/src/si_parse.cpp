/*
 * Turns transport stream bytes, handed over in pieces of any length, into a list of programs with
 * their video and audio streams. Parser::feed queues the bytes, finds the packet spacing with
 * find_sync, and sends each packet down through packet, payload and section to pat or pmt.
 * Sections are gathered in asm_, slot 0 for the PAT and slot 1 + i for program i of info_, so PMTs
 * are collected only after a PAT has named them. Nothing here locks, so calls on one Parser must
 * not overlap.
 */
#include "si_parse.h"

#include <algorithm>
#include <cstring>

#include "ts.h"

namespace qzsi {

namespace {

// Tried in this order, so a short buffer that fits more than one size is taken as 188.
// QZ_SI_ResyncTs and the tail kept in feed rely on the same sizes.
constexpr uint8_t kSizes[] = {188, 192, 204};
constexpr size_t kMaxSection = 1024;  // PAT and PMT sections are at most 1021 + 3 bytes

// Five sync bytes in a row at `size` apart make a lattice. Data too short for five packets
// must line up over all of it: from its first packet to its last, so that a lone 0x47 in noise
// is no stream.
bool lattice(const uint8_t* d, size_t len, size_t off, size_t size) {
    constexpr size_t kNeeded = 5;
    const bool short_data = len < kNeeded * size;
    // The first packet must begin within the first `size` bytes, otherwise a whole packet before
    // it would have gone unexplained.
    if (short_data && off >= size) return false;
    size_t syncs = 0;
    // Short data is checked to its end, longer data for five packets only. With 940 bytes and size
    // 188, offset 0 is tested at 0, 188, 376, 564 and 752; offset 200 runs out after four and
    // fails.
    for (size_t at = off; at < len && (short_data || syncs < kNeeded); at += size) {
        if (d[at] != qzts::kSync) return false;
        ++syncs;
    }
    return short_data ? syncs > 0 : syncs == kNeeded;
}

}  // namespace

// The result is the offset of a sync byte, not of any prefix before it. Outputs are written only
// on success.
bool find_sync(const uint8_t* data, size_t len, uint32_t* offset, uint8_t* packet_size) {
    if (!data) return false;
    for (size_t off = 0; off < len; ++off) {
        if (data[off] != qzts::kSync) continue;
        for (uint8_t size : kSizes) {
            if (len - off < qzts::kPacket) break;
            if (lattice(data, len, off, size)) {
                *offset = static_cast<uint32_t>(off);
                *packet_size = size;
                return true;
            }
        }
    }
    return false;
}

// Returns 0 for a type without a codec, which pmt also uses to tell video from other streams. The
// second parameter is unused and keeps the form of audio_codec.
uint32_t video_codec(uint8_t t, bool) {
    switch (t) {
        case 0x01:
        case 0x02: return 1;   // MPEG-2
        case 0x1B: return 11;  // H.264
        case 0x42: return 12;  // AVS
        case 0x24: return 16;  // HEVC
        default: return 0;  // VC-1 (0xEA) and the rest: no decoder here
    }
}

// 0x80 and 0x84 have a meaning here only in an HDMV stream, so the caller must know the program's
// registration first.
uint32_t audio_codec(uint8_t t, bool hdmv) {
    switch (t) {
        case 0x03:
        case 0x04: return 5;  // MPEG audio (the decoder tells the layers apart)
        case 0x81: return 2;  // AC-3
        case 0x87: return 3;  // E-AC-3
        case 0x0F:
        case 0x11: return 4;  // AAC
        case 0x80: return hdmv ? 9 : 0;  // LPCM of an HDMV stream
        case 0x84: return hdmv ? 3 : 0;  // E-AC-3 of an HDMV stream
        default: return 0;
    }
}

// Fixes the spacing and drops queued bytes, which were cut to the old one. Sections in progress
// and the tables already parsed stay.
void Parser::resync(uint8_t packet_size) {
    size_ = packet_size;
    carry_.clear();
}

// Forgets partial input only: info_ and size_ remain, so feed goes on reporting what was complete
// before.
void Parser::reset() {
    carry_.clear();
    for (auto& a : asm_) {
        a.bytes.clear();
        a.open = false;
    }
}

// A PAT that lists no programs is complete by itself.
bool Parser::complete() const {
    if (!info_.bParsed) return false;
    for (uint32_t i = 0; i < info_.u32ProgCnt; ++i)
        if (!info_.astProg[i].bParsed) return false;
    return true;
}

bool Parser::feed(const uint8_t* data, size_t len) {
    if (data && len) carry_.insert(carry_.end(), data, data + len);
    size_t at = 0;
    const size_t n = carry_.size();
    while (n - at >= qzts::kPacket) {
        if (carry_[at] != qzts::kSync || size_ == 0) {
            // Lost (or never had) the lattice: find it again from here.
            uint32_t off;
            uint8_t size;
            if (!find_sync(carry_.data() + at, n - at, &off, &size)) {
                // Keep a tail that may still start a packet.
                size_t keep = std::min<size_t>(n - at, 5 * 204);
                at = n - keep;
                break;
            }
            at += off;
            // A size once set, found or given through resync, is kept; finding the lattice again
            // moves only the position.
            if (size_ == 0) size_ = size;
            if (n - at < qzts::kPacket) break;
        }
        packet(&carry_[at]);
        if (n - at < size_) {
            at = n;  // a packet's trailing bytes (prefix or parity) not here yet: skip what is
            break;
        }
        at += size_;
    }
    // Used bytes are removed once at the end, so `n` and the pointers given to packet stay valid
    // throughout the loop.
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(std::min(at, n)));
    return complete();
}

// Gives null for a PID that is neither the PAT's nor a listed PMT's, which is how other packets
// are dropped. Programs sharing a PMT PID share the first one's slot; section sorts them by
// program number.
Parser::Assembly* Parser::assembly(uint16_t pid) {
    if (pid == 0) return &asm_[0];
    if (!info_.bParsed) return nullptr;
    for (uint32_t i = 0; i < info_.u32ProgCnt; ++i)
        if (info_.astProg[i].PMT_PID == pid) {
            asm_[1 + i].pid = pid;
            return &asm_[1 + i];
        }
    return nullptr;
}

void Parser::packet(const uint8_t* p) {
    // A packet marked as damaged or scrambled would spoil the section being gathered.
    if (qzts::tei(p) || qzts::scrambling(p) != 0) return;
    size_t off = qzts::payload_offset(p);
    if (!off) return;
    payload(qzts::pid(p), p + off, qzts::kPacket - off, qzts::pusi(p));
}

void Parser::payload(uint16_t pid, const uint8_t* d, size_t n, bool start) {
    Assembly* a = assembly(pid);
    if (!a || n == 0) return;
    // The first byte of a starting payload is a pointer. If it is 3 in 184 bytes, the next three
    // end the old section and the new one starts at d + 4 with 180 bytes left. A pointer past the
    // payload drops the section in progress.
    if (start) {
        size_t ptr = d[0];
        if (ptr + 1 > n) {
            a->open = false;
            return;
        }
        // The bytes before the pointer end the section in progress.
        if (a->open) a->bytes.insert(a->bytes.end(), d + 1, d + 1 + ptr);
        d += 1 + ptr;
        n -= 1 + ptr;
        if (a->open && a->bytes.size() >= 3 && a->bytes.size() >= qzts::section_total(a->bytes.data()))
            section(pid, a->bytes.data(), qzts::section_total(a->bytes.data()));
        a = assembly(pid);  // a PAT may have changed the PMT list
        if (!a) return;
        a->bytes.assign(d, d + n);
        a->open = true;
    } else if (a->open) {
        a->bytes.insert(a->bytes.end(), d, d + n);
    }
    // Complete sections, one after another while they stand in the bytes.
    while (a && a->open && a->bytes.size() >= 3) {
        // 0xFF in place of a table id is stuffing: nothing more follows until a packet starts a
        // new section.
        if (a->bytes[0] == 0xFF) {
            a->open = false;
            break;
        }
        size_t total = qzts::section_total(a->bytes.data());
        if (total > kMaxSection) {
            a->open = false;
            break;
        }
        if (a->bytes.size() < total) break;
        // Copied out before the erase, which moves the remaining bytes to the front.
        std::vector<uint8_t> s(a->bytes.begin(), a->bytes.begin() + static_cast<std::ptrdiff_t>(total));
        a->bytes.erase(a->bytes.begin(), a->bytes.begin() + static_cast<std::ptrdiff_t>(total));
        section(pid, s.data(), s.size());
        a = assembly(pid);
    }
}

void Parser::section(uint16_t pid, const uint8_t* s, size_t n) {
    // Twelve bytes are an eight-byte header and the CRC. This minimum also keeps `n - 4` in pat
    // and pmt from wrapping and lets pmt read s[11].
    if (n < 12 || !qzts::section_crc_ok(s, n) || !(s[5] & 1)) return;  // current sections only
    if (pid == 0 && s[0] == 0x00) {
        pat(s, n);
        return;
    }
    if (s[0] != 0x02 || !info_.bParsed) return;
    uint16_t number = static_cast<uint16_t>(s[3] << 8 | s[4]);
    for (uint32_t i = 0; i < info_.u32ProgCnt; ++i) {
        QZ_SI_ProgInfo_t& p = info_.astProg[i];
        if (p.PMT_PID == pid && p.ProgramNumber == number) pmt(p, s, n);
    }
}

void Parser::pat(const uint8_t* s, size_t n) {
    uint8_t version = static_cast<uint8_t>((s[5] >> 1) & 0x1F);
    // The PAT is repeated all the time; taking the same version again would throw away the PMTs
    // already parsed. With s[5] = 0xC3 the version is 1 and the current bit is set.
    if (info_.bParsed && info_.version_number == version) return;
    QZ_SI_StreamInfo_t fresh{};
    fresh.bParsed = 1;
    fresh.version_number = version;
    // Entries are four bytes and stop before the CRC: 20 bytes hold two, at 8 and 12. The entry 00
    // 01 E1 00 is program 1 with its PMT on PID 0x100. Programs beyond QZ_SI_MAX_PROG are left
    // out.
    for (size_t at = 8; at + 4 <= n - 4 && fresh.u32ProgCnt < QZ_SI_MAX_PROG; at += 4) {
        uint16_t number = static_cast<uint16_t>(s[at] << 8 | s[at + 1]);
        uint16_t pid = static_cast<uint16_t>((s[at + 2] & 0x1F) << 8 | s[at + 3]);
        if (number == 0) continue;  // the network PID
        QZ_SI_ProgInfo_t& p = fresh.astProg[fresh.u32ProgCnt++];
        p.ProgramNumber = number;
        p.PMT_PID = pid;
        p.PCR_PID = QZ_INVALID_PID;
    }
    info_ = fresh;
    // Slots follow the program index, so a half-gathered PMT of the old list could end up under
    // another program. Slot 0 is spared because payload is still working on it.
    for (size_t i = 1; i < asm_.size(); ++i) asm_[i] = Assembly{};
}

void Parser::pmt(QZ_SI_ProgInfo_t& prog, const uint8_t* s, size_t n) {
    // Built aside and stored at the end, so a section whose program descriptors overrun it leaves
    // the earlier result in place.
    QZ_SI_ProgInfo_t p{};
    p.ProgramNumber = prog.ProgramNumber;
    p.PMT_PID = prog.PMT_PID;
    p.PCR_PID = static_cast<uint16_t>((s[8] & 0x1F) << 8 | s[9]);
    size_t info_len = static_cast<size_t>((s[10] & 0x0F) << 8 | s[11]);
    const size_t end = n - 4;  // before the CRC
    size_t at = 12;
    if (at + info_len > end) return;
    for (size_t d = at; d + 2 <= at + info_len; d += 2 + s[d + 1]) {
        if (d + 2 + s[d + 1] > at + info_len) break;
        // With s[10] = 0xF0 and s[11] = 0x06 there are six descriptor bytes, just enough for 05 04
        // and "HDMV". It must be found before the streams, since their audio types depend on it.
        if (s[d] == 0x05 && s[d + 1] >= 4 && std::memcmp(&s[d + 2], "HDMV", 4) == 0) p.HDMV = 1;
    }
    at += info_len;
    while (at + 5 <= end) {
        uint8_t type = s[at];
        uint16_t pid = static_cast<uint16_t>((s[at + 1] & 0x1F) << 8 | s[at + 2]);
        size_t es_len = static_cast<size_t>((s[at + 3] & 0x0F) << 8 | s[at + 4]);
        const uint8_t* desc = &s[at + 5];
        // An entry that overruns the section ends the list; the streams read so far are still kept
        // and the program counts as parsed.
        if (at + 5 + es_len > end) break;
        uint8_t stored = type;
        const uint8_t* lang = nullptr;
        size_t lang_len = 0;
        bool ac3 = false, eac3 = false;
        for (size_t d = 0; d + 2 <= es_len && d + 2 + desc[d + 1] <= es_len; d += 2 + desc[d + 1]) {
            if (desc[d] == 0x0A && !lang) {
                lang = &desc[d + 2];
                lang_len = desc[d + 1];
            }
            ac3 = ac3 || desc[d] == 0x6A;
            eac3 = eac3 || desc[d] == 0x7A;
        }
        // Type 0x06 is private data that only its descriptors explain. It is stored as the AC-3 or
        // E-AC-3 type, so that audio_codec gives 2 or 3 for it; AC-3 wins if both are present.
        if (type == 0x06 && (ac3 || eac3)) stored = ac3 ? 0x81 : 0x87;
        // VC-1 counts as video, and 0x80 and 0x84 as audio, even where the codec is 0, so the
        // stream is listed although nothing can decode it.
        bool video = video_codec(stored, p.HDMV) != 0 || stored == 0xEA;
        bool audio = !video && (audio_codec(stored, p.HDMV) != 0 || stored == 0x80 || stored == 0x84);
        if (video && p.VideoCount < QZ_SI_MAX_VIDEO) {
            p.astVideo[p.VideoCount].pid = pid;
            p.astVideo[p.VideoCount].stream_type = stored;
            ++p.VideoCount;
        } else if (audio && p.AudioCount < QZ_SI_MAX_AUDIO) {
            QZ_SI_AudioInfo_t& a = p.astAudio[p.AudioCount++];
            a.pid = pid;
            a.stream_type = stored;
            // Three bytes of language code, then the audio type if a fourth is there. Only the
            // first language descriptor of the stream is used.
            if (lang && lang_len >= 3) {
                std::memcpy(a.ISO_639_language_code, lang, 3);
                if (lang_len >= 4) a.audio_type = lang[3];
            }
        }
        at += 5 + es_len;
    }
    p.bParsed = 1;
    prog = p;
}

}  // namespace qzsi
