/*
 * Takes transport-stream packets apart, builds new ones, and rewrites a recorded stream so that it
 * can loop with its clocks and counters running on. For reading, both assemblers send each packet
 * through front, then collect payload until a section or PES packet is whole and goes to the sink.
 * For looping, analyse measures the stream once, begin_pass comes before each repeat, and rewrite
 * must see the packets of every pass, the first included, since it records the counters that the
 * next pass continues. For writing, make_section builds a section and packetize cuts it, or a PES
 * packet, into packets.
 */
#include "ts.h"

#include <cstring>

namespace qzts {

namespace {

struct CrcTable {
    uint32_t t[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
    }
};
// Filled during static initialisation, so crc32 must not be called from another file's static
// initialisers, which may run earlier.
const CrcTable kCrc;

void put_pcr(uint8_t* p, uint64_t v) {
    // Splits the 27 MHz value into a 33-bit base and a 9-bit extension: 27,000,123 gives 90,000
    // and 123. The 0x7E below sets the six reserved bits between them.
    uint64_t base = (v / 300) & ((1ull << 33) - 1), ext = v % 300;
    p[6] = static_cast<uint8_t>(base >> 25);
    p[7] = static_cast<uint8_t>(base >> 17);
    p[8] = static_cast<uint8_t>(base >> 9);
    p[9] = static_cast<uint8_t>(base >> 1);
    p[10] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | ((ext >> 8) & 1));
    p[11] = static_cast<uint8_t>(ext);
}

// Shifts a 5-byte PTS/DTS field in place, keeping its prefix nibble and marker bits.
void shift_ts(uint8_t* f, uint64_t add90k) {
    // The 33 bits lie 3, 8, 7, 8 and 7 to a byte, around the marker bits. The sum wraps at 2^33,
    // as the timestamps do.
    uint64_t v = (static_cast<uint64_t>((f[0] >> 1) & 7) << 30) | (static_cast<uint64_t>(f[1]) << 22) |
                 (static_cast<uint64_t>(f[2] >> 1) << 15) | (static_cast<uint64_t>(f[3]) << 7) | (f[4] >> 1);
    v = (v + add90k) & ((1ull << 33) - 1);
    f[0] = static_cast<uint8_t>((f[0] & 0xF0) | ((v >> 29) & 0x0E) | 1);
    f[1] = static_cast<uint8_t>(v >> 22);
    f[2] = static_cast<uint8_t>(((v >> 14) & 0xFE) | 1);
    f[3] = static_cast<uint8_t>(v >> 7);
    f[4] = static_cast<uint8_t>(((v << 1) & 0xFE) | 1);
}

// The ids listed here have payload right after the length field; shifting a PTS there would damage
// that payload.
bool pes_has_header(uint8_t sid) {
    return sid != 0xBC && sid != 0xBE && sid != 0xBF && sid != 0xF0 && sid != 0xF1 && sid != 0xFF &&
           sid != 0xF2 && sid != 0xF8;
}

// Continuity check shared by both assemblers: -1 duplicate (skip), 0 in order, 1 jump.
int cc_step(int& last, uint8_t c) {
    // last is -1 before the first packet, which therefore counts as in order. 15 followed by 0 is
    // in order too, while 7 followed by 9 is a jump.
    int r = 0;
    if (last >= 0) {
        if (c == last) r = -1;
        else if (c != ((last + 1) & 15)) r = 1;
    }
    last = c;
    return r;
}

// The checks both assemblers make first. Returns the payload offset, or 0 when the packet
// brings nothing; an error or a continuity jump drops the unit in progress.
size_t front(const uint8_t* pkt, bool& active, std::vector<uint8_t>& buf, int& last_cc, uint64_t& dropped) {
    // The damaged packet's counter is not taken over. The next good packet may then show a jump,
    // but with active false the same loss is not counted twice.
    if (tei(pkt)) {
        if (active) ++dropped;
        buf.clear();
        active = false;
        return 0;
    }
    // Must come before cc_step: a packet without payload does not advance the counter and would
    // pass for a duplicate.
    if (!has_payload(pkt)) return 0;
    int step = cc_step(last_cc, cc(pkt));
    if (step < 0) return 0;
    if (step > 0 && active) {
        ++dropped;
        buf.clear();
        active = false;
    }
    return payload_offset(pkt);
}

}  // namespace

// Starts from all ones and has no final inversion, so running it over a section together with its
// CRC gives 0.
uint32_t crc32(const uint8_t* data, size_t len) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i) c = (c << 8) ^ kCrc.t[((c >> 24) ^ data[i]) & 0xFF];
    return c;
}

// ---------------------------------------------------------------- sections

void SectionAssembler::reset() {
    buf_.clear();
    active_ = false;
    last_cc_ = -1;
}

// Gathers the 3 header bytes first, as the total length is known only from them, then fills up to
// that total. The loop goes on after a whole section because several may share a packet. The
// sink's pointer leads into buf_ and is good only during the call.
void SectionAssembler::take(const uint8_t* data, size_t len, const Sink& sink) {
    while (len > 0 && active_) {
        if (buf_.empty() && data[0] == 0xFF) break;  // stuffing to the end of the packet
        if (buf_.size() < 3) {
            size_t n = std::min(3 - buf_.size(), len);
            buf_.insert(buf_.end(), data, data + n);
            data += n;
            len -= n;
            continue;
        }
        size_t total = section_total(buf_.data());
        if (total > 4096) {  // no section is longer; the header is garbage
            ++dropped_;
            buf_.clear();
            break;
        }
        size_t n = std::min(total - buf_.size(), len);
        buf_.insert(buf_.end(), data, data + n);
        data += n;
        len -= n;
        if (buf_.size() == total) {
            sink(buf_.data(), total);
            buf_.clear();
        }
    }
    // A section that ended here lets the next begin only after a new payload_unit_start.
    if (buf_.empty()) active_ = false;
}

void SectionAssembler::feed(const uint8_t* pkt, const Sink& sink) {
    size_t off = front(pkt, active_, buf_, last_cc_, dropped_);
    if (off == 0) return;
    const uint8_t* d = pkt + off;
    size_t len = kPacket - off;
    if (pusi(pkt)) {
        // The pointer_field: with 10, d[1] to d[10] end the previous section and the next one
        // starts at d[11].
        size_t pf = d[0];
        if (pf + 1 > len) {  // pointer past the packet: nothing here can be trusted
            if (active_) ++dropped_;
            buf_.clear();
            active_ = false;
            return;
        }
        if (active_) {
            take(d + 1, pf, sink);
            if (active_) {  // the tail did not complete it
                ++dropped_;
                buf_.clear();
            }
        }
        active_ = true;
        buf_.clear();
        take(d + 1 + pf, len - 1 - pf, sink);
    } else if (active_) {
        take(d, len, sink);
    }
}

// ---------------------------------------------------------------- PES

void PesAssembler::reset() {
    buf_.clear();
    want_ = 0;
    active_ = false;
    last_cc_ = -1;
}

// A want_ of 0 means that no length is known, so whatever was collected counts as whole. With a
// length, a short unit is dropped and bytes past want_ are cut off.
void PesAssembler::finish(const Sink& sink) {
    if (active_ && buf_.size() >= 6 && buf_[0] == 0 && buf_[1] == 0 && buf_[2] == 1 &&
        (want_ == 0 || buf_.size() >= want_)) {
        sink(buf_.data(), want_ ? want_ : buf_.size());
    } else if (active_) {
        ++dropped_;
    }
    buf_.clear();
    active_ = false;
    want_ = 0;
}

void PesAssembler::feed(const uint8_t* pkt, const Sink& sink) {
    size_t off = front(pkt, active_, buf_, last_cc_, dropped_);
    if (off == 0) return;
    if (pusi(pkt)) {
        // The next start ends a unit of unknown length; one still short of its known length is
        // counted as dropped.
        if (active_) finish(sink);
        active_ = true;
        want_ = 0;
    } else if (!active_) {
        return;
    }
    buf_.insert(buf_.end(), pkt + off, pkt + kPacket);
    if (buf_.size() >= 3 && !(buf_[0] == 0 && buf_[1] == 0 && buf_[2] == 1)) {
        ++dropped_;
        buf_.clear();
        active_ = false;
        return;
    }
    if (want_ == 0 && buf_.size() >= 6) {
        // The field counts the bytes after itself, and 6 come before: 500 gives a want_ of 506. A
        // 0 leaves the length unknown.
        size_t l = (static_cast<size_t>(buf_[4]) << 8) | buf_[5];
        if (l) want_ = l + 6;
    }
    // Without a length, a stuffed packet is taken as the unit's last, which saves waiting for the
    // next start.
    if ((want_ && buf_.size() >= want_) || (!want_ && buf_.size() >= 6 && stuffed(pkt))) {
        finish(sink);
    } else if (buf_.size() > max_) {
        // Gives up a unit that outgrows max_, or buf_ would keep growing when no end comes.
        ++dropped_;
        buf_.clear();
        active_ = false;
    }
}

// ---------------------------------------------------------------- looping

LoopInfo analyse(const uint8_t* data, size_t len, double fallback_bps, uint64_t total_bytes) {
    LoopInfo info;
    info.first_cc.fill(-1);
    info.bytes = len / kPacket * kPacket;
    struct Seen {
        uint64_t n = 0, first_pos = 0, first = 0, last_pos = 0, last = 0;
    };
    std::vector<Seen> seen(8192);
    for (uint64_t pos = 0; pos + kPacket <= info.bytes; pos += kPacket) {
        const uint8_t* p = data + pos;
        if (p[0] != kSync) continue;
        uint16_t id = pid(p);
        if (has_payload(p) && info.first_cc[id] < 0) info.first_cc[id] = static_cast<int8_t>(cc(p));
        uint64_t v;
        if (pcr(p, &v)) {
            Seen& s = seen[id];
            if (s.n == 0) {
                s.first_pos = pos;
                s.first = v;
            }
            // Only a higher PCR moves the end point, so a wrap or a step back cannot make the time
            // span negative.
            if (s.n == 0 || v > s.last) {
                s.last_pos = pos;
                s.last = v;
            }
            ++s.n;
        }
    }
    const Seen* best = nullptr;
    // The PID with the most PCRs sets the rate, provided that both time and position advance
    // between its end points.
    for (const Seen& s : seen)
        if (s.n >= 2 && s.last > s.first && s.last_pos > s.first_pos && (!best || s.n > best->n)) best = &s;
    if (best) {
        // PCRs 27,000,000 ticks and 1,880,000 bytes apart give 1,880,000 bytes per second.
        info.bytes_per_second = static_cast<double>(best->last_pos - best->first_pos) * 27e6 /
                                static_cast<double>(best->last - best->first);
    } else {
        info.bytes_per_second = fallback_bps;
    }
    // data may be just the head of a longer stream: the rate is measured on it, while the length
    // comes from total_bytes. At the rate above, 18,800,000 bytes last 270,000,000 ticks, or 10 s.
    if (total_bytes > info.bytes) info.bytes = total_bytes / kPacket * kPacket;
    if (info.bytes_per_second > 0)
        info.duration_27mhz = static_cast<uint64_t>(static_cast<double>(info.bytes) / info.bytes_per_second * 27e6);
    return info;
}

void begin_pass(LoopState& st, const LoopInfo& info) {
    ++st.pass;
    // Makes each PID's first counter follow the last one sent: after 9, a stream starting at 4
    // gets offset 6, and 4 + 6 = 10. PIDs without payload so far keep their offset.
    for (size_t id = 0; id < 8192; ++id)
        if (info.first_cc[id] >= 0 && st.last_out[id] >= 0)
            st.offset[id] = static_cast<uint8_t>((st.last_out[id] + 1 - info.first_cc[id]) & 15);
}

void rewrite(uint8_t* p, LoopState& st, const LoopInfo& info) {
    uint16_t id = pid(p);
    if (st.pass && id != kNullPid) {
        uint64_t shift = st.pass * info.duration_27mhz;
        uint64_t v;
        if (pcr(p, &v)) put_pcr(p, (v + shift) % ((1ull << 33) * 300));
        size_t off = payload_offset(p);
        // 19 bytes are the 9 fixed ones of the PES header plus a PTS and a DTS of 5 each, so both
        // lie inside this packet.
        if (off && pusi(p) && off + 19 <= kPacket) {
            uint8_t* e = p + off;
            if (e[0] == 0 && e[1] == 0 && e[2] == 1 && pes_has_header(e[3]) && (e[6] & 0xC0) == 0x80) {
                uint8_t flags = e[7] >> 6;
                // Flags 2 mean a PTS alone, 3 a PTS and a DTS. Both count at 90 kHz, hence the
                // shift divided by 300.
                if (flags & 2) shift_ts(e + 9, shift / 300);
                if (flags == 3) shift_ts(e + 14, shift / 300);
            }
        }
        // One offset for the whole pass keeps duplicates as duplicates.
        if (has_payload(p)) p[3] = static_cast<uint8_t>((p[3] & 0xF0) | ((cc(p) + st.offset[id]) & 15));
    }
    // Read after the change above, so it is the counter really sent that begin_pass continues
    // from.
    if (has_payload(p)) st.last_out[id] = static_cast<int8_t>(cc(p));
}

// ---------------------------------------------------------------- writing

std::vector<uint8_t> make_section(uint8_t table, uint16_t ext, uint8_t num, uint8_t last, const std::vector<uint8_t>& body) {
    // Counts what follows the length field: 5 header bytes, the body and the CRC, so a 4-byte body
    // gives 13 and a section of 16 bytes. The field has 12 bits, which limits the body to 4086
    // bytes.
    size_t slen = 5 + body.size() + 4;
    std::vector<uint8_t> s;
    s.reserve(slen + 3);
    for (uint8_t b : {table, static_cast<uint8_t>(0xB0 | ((slen >> 8) & 0x0F)), static_cast<uint8_t>(slen),
                      static_cast<uint8_t>(ext >> 8), static_cast<uint8_t>(ext), uint8_t{0xC1}, num, last})
        s.push_back(b);
    for (uint8_t b : body) s.push_back(b);
    uint32_t c = crc32(s.data(), s.size());
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(c >> (8 * i)));
    return s;
}

void packetize(uint16_t pid, const uint8_t* unit, size_t len, bool section, uint8_t& cc, std::vector<uint8_t>& out) {
    size_t at = 0;
    bool first = true;
    while (at < len || first) {
        size_t base = out.size();
        // The 0xFF fill stays behind the end of a section, where take reads it as stuffing, and
        // also fills the adaptation field of a PES packet.
        out.resize(base + kPacket, 0xFF);
        uint8_t* p = out.data() + base;
        p[0] = kSync;
        p[1] = static_cast<uint8_t>((first ? 0x40 : 0) | ((pid >> 8) & 0x1F));
        p[2] = static_cast<uint8_t>(pid);
        size_t off = 4;
        size_t room = kPacket - 4 - (first && section ? 1 : 0);
        size_t n = std::min(room, len - at);
        p[3] = 0x10;
        if (!section && n < room) {
            // A short PES payload is pushed to the packet's end: with 100 bytes left, af is 84,
            // p[4] is 83 and the payload starts at 88. When af is 1, the length byte 0 stands
            // alone, without a flags byte.
            size_t af = room - n;  // adaptation field bytes, its length byte included
            p[3] = 0x30;
            p[4] = static_cast<uint8_t>(af - 1);
            if (af > 1) p[5] = 0x00;
            off = 4 + af;
        }
        // cc is ORed in, so it must come in as 0 to 15; the caller keeps it for the PID's next
        // unit.
        p[3] = static_cast<uint8_t>(p[3] | cc);
        cc = (cc + 1) & 15;
        if (first && section) p[off++] = 0;  // pointer_field
        std::memcpy(p + off, unit + at, n);
        at += n;
        first = false;
    }
}

}  // namespace qzts
