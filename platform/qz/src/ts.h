// Transport-stream mechanics shared by the demultiplexer model, the broadcast player and the
// stream generator: packet header fields, CRC_32, section and PES reassembly, and the
// rewriting that lets a looped file play on without a visible break. Pure code over bytes:
// no threads, no I/O, no model state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qzts {

constexpr size_t kPacket = 188;
constexpr uint8_t kSync = 0x47;
constexpr uint16_t kNullPid = 0x1FFF;

// Header fields of one 188-byte packet (the caller checks the sync byte).
inline uint16_t pid(const uint8_t* p) { return static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]); }
inline bool pusi(const uint8_t* p) { return (p[1] & 0x40) != 0; }
inline bool tei(const uint8_t* p) { return (p[1] & 0x80) != 0; }
inline uint8_t scrambling(const uint8_t* p) { return static_cast<uint8_t>(p[3] >> 6); }
inline uint8_t afc(const uint8_t* p) { return static_cast<uint8_t>((p[3] >> 4) & 3); }
inline uint8_t cc(const uint8_t* p) { return static_cast<uint8_t>(p[3] & 0x0F); }
inline bool has_payload(const uint8_t* p) { return (afc(p) & 1) != 0; }

// Offset of the payload in the packet, or 0 when there is none or the adaptation field
// claims more than the packet holds.
inline size_t payload_offset(const uint8_t* p) {
    uint8_t a = afc(p);
    if (!(a & 1)) return 0;
    if (!(a & 2)) return 4;
    size_t off = 5 + static_cast<size_t>(p[4]);
    return off < kPacket ? off : 0;
}

// The PCR of the packet's adaptation field (base * 300 + extension), if it carries one.
inline bool pcr(const uint8_t* p, uint64_t* pcr_27mhz) {
    if (!(afc(p) & 2) || p[4] < 7 || !(p[5] & 0x10)) return false;
    uint64_t base = (static_cast<uint64_t>(p[6]) << 25) | (static_cast<uint64_t>(p[7]) << 17) |
                    (static_cast<uint64_t>(p[8]) << 9) | (static_cast<uint64_t>(p[9]) << 1) | (p[10] >> 7);
    uint64_t ext = (static_cast<uint64_t>(p[10] & 1) << 8) | p[11];
    *pcr_27mhz = base * 300 + ext;
    return true;
}

// Whether the packet's adaptation field holds stuffing bytes beside its payload: a packet of a
// PES is stuffed only when the PES has too little data left to fill it, so its PES ends here.
inline bool stuffed(const uint8_t* p) {
    if (afc(p) != 3) return false;
    const size_t len = p[4];
    if (len == 0) return true;  // the length byte alone: one byte short of a full payload
    if (len > kPacket - 5) return false;
    const uint8_t flags = p[5];
    size_t used = 1 + (flags & 0x10 ? 6 : 0) + (flags & 0x08 ? 6 : 0) + (flags & 0x04 ? 1 : 0);
    if ((flags & 0x02) && used < len) used += 1 + p[5 + used];  // transport private data
    if ((flags & 0x01) && used < len) used += 1 + p[5 + used];  // adaptation field extension
    return used < len;
}

// MPEG-2 CRC_32 (polynomial 0x04C11DB7, initial all ones, no reflection). A whole section
// including its CRC_32 gives 0.
uint32_t crc32(const uint8_t* data, size_t len);
inline bool section_crc_ok(const uint8_t* sec, size_t len) { return len >= 4 && crc32(sec, len) == 0; }

// section_length + 3 of a section that starts at `sec` (at least 3 bytes).
inline size_t section_total(const uint8_t* sec) { return (static_cast<size_t>(sec[1] & 0x0F) << 8 | sec[2]) + 3; }

// Reassembles the sections of one PID from its packets: pointer_field, several sections in one
// packet, sections spanning packets, 0xFF stuffing. A continuity-counter jump, a packet with
// the error indicator or a section that would run past 4096 bytes drops the section being
// assembled; the next payload_unit_start picks up again.
class SectionAssembler {
public:
    using Sink = std::function<void(const uint8_t* sec, size_t len)>;
    // Feeds one packet (sync byte checked by the caller); complete sections go to `sink`.
    void feed(const uint8_t* pkt, const Sink& sink);
    void reset();
    uint64_t dropped() const { return dropped_; }

private:
    void take(const uint8_t* data, size_t len, const Sink& sink);
    std::vector<uint8_t> buf_;
    bool active_ = false;  // inside a section (or waiting for its header bytes)
    int last_cc_ = -1;
    uint64_t dropped_ = 0;
};

// Reassembles PES packets of one PID: from one payload_unit_start to the next, or complete as
// soon as a non-zero PES_packet_length is reached, or, without a length, as soon as a packet
// stuffed before its payload shows that the PES ends there (a decoder need not wait for the
// next PES to begin). Only whole packets starting 00 00 01 are delivered; a continuity jump
// drops the one in progress.
class PesAssembler {
public:
    using Sink = std::function<void(const uint8_t* pes, size_t len)>;
    explicit PesAssembler(size_t max_len = 1u << 20) : max_(max_len) {}
    void feed(const uint8_t* pkt, const Sink& sink);
    // The stream ended: the packet in progress is complete as it stands.
    void flush(const Sink& sink) { finish(sink); }
    void reset();
    uint64_t dropped() const { return dropped_; }

private:
    void finish(const Sink& sink);
    std::vector<uint8_t> buf_;
    size_t want_ = 0;  // total length from PES_packet_length, 0 = unbounded
    bool active_ = false;
    int last_cc_ = -1;
    size_t max_;
    uint64_t dropped_ = 0;
};

// What a file holds for playing it looped: its rate from the PCR and, per PID, the first
// continuity counter, so that each pass can shift PCR/PTS/DTS by the file's duration and
// carry the counters on across the seam.
struct LoopInfo {
    uint64_t bytes = 0;             // whole packets in the file
    uint64_t duration_27mhz = 0;    // play time of one pass
    double bytes_per_second = 0;    // from the PCR; 0 when the file has fewer than two PCRs
    std::array<int8_t, 8192> first_cc{};  // -1: PID absent
};

// Scans whole packets (`len` a multiple of 188, every one starting 0x47) for their PCRs and
// counters. A file without two PCRs on one PID gets `fallback_bps`. `total_bytes`, when
// larger than `len`, is the whole file's size in whole packets, of which `data` is the head:
// the rate and first counters come from the head, the duration from the whole.
LoopInfo analyse(const uint8_t* data, size_t len, double fallback_bps, uint64_t total_bytes = 0);

// The running state of a looped play-out.
struct LoopState {
    uint64_t pass = 0;
    std::array<int8_t, 8192> last_out;   // last counter sent per PID, -1 before the first
    std::array<uint8_t, 8192> offset{};  // added to the file's counters in this pass
    LoopState() { last_out.fill(-1); }
};
// Starts the next pass: counters continue from what the previous pass sent last.
void begin_pass(LoopState& st, const LoopInfo& info);
// Rewrites one packet in place for the current pass: PCR, PTS and DTS move by
// pass * duration and the continuity counter by the pass's offset.
void rewrite(uint8_t* pkt, LoopState& st, const LoopInfo& info);

// ---------------------------------------------------------------- writing
// A long-form section: the 8-byte header, `body`, and its CRC_32.
std::vector<uint8_t> make_section(uint8_t table_id, uint16_t extension, uint8_t number, uint8_t last,
                                  const std::vector<uint8_t>& body);
// Appends the packets of one unit of `pid` to `out`: a section starts a packet (pointer_field
// 0) and ends in 0xFF stuffing; a PES packet's last piece is padded by adaptation-field
// stuffing. `cc` carries the continuity counter from one call to the next.
void packetize(uint16_t pid, const uint8_t* unit, size_t len, bool section, uint8_t& cc, std::vector<uint8_t>& out);

}  // namespace qzts
